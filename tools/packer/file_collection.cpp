// Expanding "File" and "Folder" lines into the file table, with every check a setup
// program cannot make for itself at installation time.
#include "file_collection.h"

#include <algorithm>
#include <map>
#include <set>

#include "destination_rules.h"
#include "file_system.h"
#include "resource_names.h"

namespace {

std::string JoinDestination(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "\\" + name;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A destination (Windows-1252) quoted in the terminal's encoding.
std::string QuotedDestination(const std::string& text) { return Quoted(ShownText(text)); }

// Entries of a folder by installed name, so the same tree always packs in the same order,
// whichever system packs it.
void ListFolder(const std::string& path, std::vector<std::string>* files,
                std::vector<std::string>* folders, const std::string& where) {
    if (!ListFolderEntries(path, files, folders))
        throw PackError(where + ": cannot read the folder " + Quoted(path));
    auto byName = [](const std::string& a, const std::string& b) {
        std::string nameA, nameB;
        if (!InstalledNameOf(a, &nameA)) nameA = a;
        if (!InstalledNameOf(b, &nameB)) nameB = b;
        std::string foldedA = FoldCase(nameA), foldedB = FoldCase(nameB);
        return foldedA != foldedB ? foldedA < foldedB : nameA != nameB ? nameA < nameB : a < b;
    };
    std::sort(files->begin(), files->end(), byName);
    std::sort(folders->begin(), folders->end(), byName);
}

void CheckDestination(const std::string& what, const std::string& value, bool isFolder,
                      const std::string& where) {
    if (value.size() >= kPathSize)
        throw PackError(where + ": the " + what + " " + QuotedDestination(value) +
                        " is longer than 259 characters");
    std::string problem = isFolder ? CheckRelativeFolder(value) : CheckWindowsName(value);
    if (!problem.empty())
        throw PackError(where + ": the " + what + " " + QuotedDestination(value) + " has " +
                        ShownText(problem));
}

bool IsUninstallerName(const std::string& name) {
    return FoldCase(name) == FoldCase(kUninstallerFileName);
}

// The setup writes its uninstaller as uninst.exe in the installation folder itself: no
// file and no folder may take that name there, in any letter case.
void CheckUninstallerPlace(const PackedFile& file, const std::string& where) {
    const std::string top = file.folder.substr(0, file.folder.find('\\'));
    const bool asFile = file.folder.empty() && IsUninstallerName(file.name);
    if (!asFile && !(!file.folder.empty() && IsUninstallerName(top))) return;
    throw PackError(where + ": " + Quoted(file.source) + " would install as " +
                    QuotedDestination(JoinDestination(file.folder, file.name)) +
                    " in the installation folder, where the setup writes its uninstaller as " +
                    Quoted(kUninstallerFileName) + "; rename it or put it in another sub-folder");
}

class Collector {
public:
    Collector(std::vector<PackedFile>* files, const std::string& output)
        : files(files), output(IdentifyPath(output)) {}
    void AddFile(const std::string& source, const std::string& folder, const std::string& where);
    void AddFolder(const std::string& source, const std::string& folder, const std::string& where);

private:
    void AddFolderEntries(const std::string& source, const std::string& folder,
                          const std::string& where);
    std::vector<PackedFile>* files;
    FileIdentity output;
    std::vector<FileIdentity> openFolders;  // the folder being listed and those above it
};

void Collector::AddFile(const std::string& source, const std::string& folder,
                        const std::string& where) {
    PathInfo info = InspectPath(source);
    if (info.isLinkLoop)
        throw PackError(where + ": the source file " + Quoted(source) + " is a loop of links");
    if (!info.exists)
        throw PackError(where + ": the source file " + Quoted(source) + " is missing");
    if (info.isFolder)
        throw PackError(where + ": " + Quoted(source) + " is a folder; use \"Folder =\"");
    if (IdentifyPath(source) == output)
        throw PackError(where + ": " + Quoted(source) + " is the output; name another output");
    if (info.size > 0xFFFFFFFFu)
        throw PackError(where + ": " + Quoted(source) +
                        " is 4 GiB or larger; a setup holds smaller files only");
    SourceFile readable;
    if (!readable.Open(source))
        throw PackError(where + ": cannot read the source file " + Quoted(source));
    PackedFile file{source, "", folder, static_cast<uint32_t>(info.size)};
    if (!InstalledNameOf(LastPathPart(source), &file.name))
        throw PackError(where + ": the file name of " + Quoted(source) +
                        " has a character with no Windows-1252 form");
    CheckDestination("file name", file.name, false, where + ": " + Quoted(source));
    CheckDestination("sub-folder", file.folder, true, where + ": " + Quoted(source));
    std::string tooLong = CheckDestinationLength(file.folder, file.name);
    if (!tooLong.empty())
        throw PackError(where + ": " + Quoted(source) + " would install as " +
                        QuotedDestination(JoinDestination(file.folder, file.name)) + ", " +
                        tooLong);
    CheckUninstallerPlace(file, where);
    files->push_back(file);
}

void Collector::AddFolder(const std::string& source, const std::string& folder,
                          const std::string& where) {
    PathInfo info = InspectPath(source);
    if (info.isLinkLoop)
        throw PackError(where + ": the source folder " + Quoted(source) + " is a loop of links");
    if (!info.exists || !info.isFolder)
        throw PackError(where + ": the source folder " + Quoted(source) + " is missing");
    // A link to a folder above it would be listed without end.
    FileIdentity identity = IdentifyPath(source);
    if (std::find(openFolders.begin(), openFolders.end(), identity) != openFolders.end())
        throw PackError(where + ": the folder " + Quoted(source) +
                        " leads back to a folder that contains it: a loop of links");
    openFolders.push_back(identity);
    AddFolderEntries(source, folder, where);
    openFolders.pop_back();
}

// The output of an earlier run, found among the files, is not packed into the next one.
void Collector::AddFolderEntries(const std::string& source, const std::string& folder,
                                 const std::string& where) {
    std::vector<std::string> names, subfolders;
    ListFolder(source, &names, &subfolders, where);
    for (const std::string& name : names) {
        const std::string path = JoinSourcePath(source, name);
        if (output.known && IdentifyPath(path) == output) continue;
        AddFile(path, folder, where);
    }
    for (const std::string& name : subfolders) {
        std::string installed;
        if (!InstalledNameOf(name, &installed))
            throw PackError(where + ": the folder name of " + Quoted(JoinSourcePath(source, name)) +
                            " has a character with no Windows-1252 form");
        AddFolder(JoinSourcePath(source, name), JoinDestination(folder, installed), where);
    }
}

// Two files with one destination, or a file where another needs a folder, cannot both be
// installed: the later one would overwrite or fail. Names compare as Windows compares them.
void CheckDestinationsDistinct(const std::vector<PackedFile>& files) {
    std::map<std::string, const PackedFile*> byPath;
    std::set<std::string> folders;
    for (const PackedFile& file : files) {
        std::string path = FoldCase(JoinDestination(file.folder, file.name));
        auto earlier = byPath.emplace(path, &file);
        if (!earlier.second)
            throw PackError(Quoted(file.source) + " and " + Quoted(earlier.first->second->source) +
                            " both install as " +
                            QuotedDestination(JoinDestination(file.folder, file.name)));
        for (size_t cut = path.find('\\'); cut != std::string::npos; cut = path.find('\\', cut + 1))
            folders.insert(path.substr(0, cut));
    }
    for (const auto& entry : byPath)
        if (folders.count(entry.first))
            throw PackError(Quoted(entry.second->source) + " installs as " +
                            QuotedDestination(JoinDestination(entry.second->folder,
                                                              entry.second->name)) +
                            ", where other files need a folder");
}

void CheckPayloadSize(const std::vector<PackedFile>& files) {
    uint64_t total = 0;
    for (const PackedFile& file : files) total += file.size;
    // A setup without payload bytes extracts nothing.
    if (total == 0)
        throw PackError("every file is empty: a setup needs at least one byte to install");
    if (total > kPayloadCeiling)
        throw PackError("the files add up to " + std::to_string(total) +
                        " bytes; a 32-bit setup program can load at most " +
                        std::to_string(kPayloadCeiling));
}

}  // namespace

std::vector<PackedFile> CollectFiles(const PackProject& project, const std::string& projectFolder,
                                     const std::string& output) {
    std::vector<PackedFile> files;
    Collector collector(&files, output);
    for (const SourceLine& line : project.sources) {
        const std::string source =
            IsAbsolutePath(line.source) ? line.source : JoinSourcePath(projectFolder, line.source);
        CheckDestination("sub-folder", line.destination, true, line.where);
        if (line.wholeFolder)
            collector.AddFolder(source, line.destination, line.where);
        else
            collector.AddFile(source, line.destination, line.where);
    }
    if (files.empty()) throw PackError("no file to pack: the listed folders are empty");
    CheckDestinationsDistinct(files);
    const bool shortcuts = project.description.Options[kOptionNoShortcuts] == 0;
    if (shortcuts && !files[0].folder.empty())
        throw PackError("shortcuts are enabled but the first file, " + Quoted(files[0].source) +
                        ", installs into the sub-folder " + QuotedDestination(files[0].folder) +
                        "; shortcuts point at a file of the installation folder itself");
    CheckPayloadSize(files);
    return files;
}
