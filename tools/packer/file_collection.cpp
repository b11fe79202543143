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
        throw PackError(where + ": the " + what + " " + Quoted(value) + " is longer than 259 characters");
    std::string problem = isFolder ? CheckRelativeFolder(value) : CheckWindowsName(value);
    if (!problem.empty())
        throw PackError(where + ": the " + what + " " + Quoted(value) + " has " + problem);
}

class Collector {
public:
    explicit Collector(std::vector<PackedFile>* files) : files(files) {}
    void AddFile(const std::string& source, const std::string& folder, const std::string& where);
    void AddFolder(const std::string& source, const std::string& folder, const std::string& where);

private:
    std::vector<PackedFile>* files;
};

void Collector::AddFile(const std::string& source, const std::string& folder,
                        const std::string& where) {
    PathInfo info = InspectPath(source);
    if (!info.exists) throw PackError(where + ": the source file " + Quoted(source) + " is missing");
    if (info.isFolder) throw PackError(where + ": " + Quoted(source) + " is a folder; use \"Folder =\"");
    if (info.size > 0xFFFFFFFFu)
        throw PackError(where + ": " + Quoted(source) + " is 4 GiB or larger; a setup holds smaller files only");
    SourceFile readable;
    if (!readable.Open(source)) throw PackError(where + ": cannot read the source file " + Quoted(source));
    PackedFile file{source, "", folder, static_cast<uint32_t>(info.size)};
    if (!InstalledNameOf(LastPathPart(source), &file.name))
        throw PackError(where + ": the file name of " + Quoted(source) + " has a character with no Windows-1252 form");
    CheckDestination("file name", file.name, false, where + ": " + Quoted(source));
    CheckDestination("sub-folder", file.folder, true, where + ": " + Quoted(source));
    if (file.folder.empty() && FoldCase(file.name) == FoldCase(kUninstallerFileName))
        throw PackError(where + ": " + Quoted(source) + " would install as " + Quoted(file.name) +
                        " in the installation folder, where the setup writes its uninstaller; "
                        "rename it or put it in a sub-folder");
    files->push_back(file);
}

void Collector::AddFolder(const std::string& source, const std::string& folder,
                          const std::string& where) {
    PathInfo info = InspectPath(source);
    if (!info.exists || !info.isFolder)
        throw PackError(where + ": the source folder " + Quoted(source) + " is missing");
    std::vector<std::string> names, subfolders;
    ListFolder(source, &names, &subfolders, where);
    for (const std::string& name : names) AddFile(JoinSourcePath(source, name), folder, where);
    for (const std::string& name : subfolders) {
        std::string installed;
        if (!InstalledNameOf(name, &installed))
            throw PackError(where + ": the folder name of " + Quoted(JoinSourcePath(source, name)) +
                            " has a character with no Windows-1252 form");
        AddFolder(JoinSourcePath(source, name), JoinDestination(folder, installed), where);
    }
}

// Two files with one destination, or a file where another needs a folder, cannot both be
// installed: the later one would overwrite or fail.
void CheckDestinationsDistinct(const std::vector<PackedFile>& files) {
    std::map<std::string, const PackedFile*> byPath;
    std::set<std::string> folders;
    for (const PackedFile& file : files) {
        std::string path = FoldCase(JoinDestination(file.folder, file.name));
        auto earlier = byPath.emplace(path, &file);
        if (!earlier.second)
            throw PackError(Quoted(file.source) + " and " + Quoted(earlier.first->second->source) +
                            " both install as " + Quoted(JoinDestination(file.folder, file.name)));
        for (size_t cut = path.find('\\'); cut != std::string::npos; cut = path.find('\\', cut + 1))
            folders.insert(path.substr(0, cut));
    }
    for (const auto& entry : byPath)
        if (folders.count(entry.first))
            throw PackError(Quoted(entry.second->source) + " installs as " +
                            Quoted(JoinDestination(entry.second->folder, entry.second->name)) +
                            ", where other files need a folder");
}

void CheckPayloadSize(const std::vector<PackedFile>& files) {
    uint64_t total = 0;
    for (const PackedFile& file : files) total += file.size;
    // A setup without payload bytes extracts nothing.
    if (total == 0) throw PackError("every file is empty: a setup needs at least one byte to install");
    if (total > kPayloadCeiling)
        throw PackError("the files add up to " + std::to_string(total) +
                        " bytes; a 32-bit setup program can load at most " +
                        std::to_string(kPayloadCeiling));
}

}  // namespace

std::vector<PackedFile> CollectFiles(const PackProject& project, const std::string& projectFolder) {
    std::vector<PackedFile> files;
    Collector collector(&files);
    for (const SourceLine& line : project.sources) {
        std::string source = IsAbsolutePath(line.source) ? line.source : JoinSourcePath(projectFolder, line.source);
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
                        ", installs into the sub-folder " + Quoted(files[0].folder) +
                        "; shortcuts point at a file of the installation folder itself");
    CheckPayloadSize(files);
    return files;
}
