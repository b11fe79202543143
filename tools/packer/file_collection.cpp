// Expanding "File" and "Folder" lines into the file table, with every check a setup
// program cannot make for itself at installation time.
#include "file_collection.h"

#include <algorithm>
#include <map>
#include <set>

#include "destination_rules.h"
#include "exclusions.h"
#include "file_system.h"
#include "resource_names.h"

namespace {

// Destinations use '\', the Windows form; below-paths for exclusions use '/'.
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
    // Orders by folded installed name, then by exact installed name, then by raw system name, so
    // the order is total and does not depend on how the system lists the folder. A name with no
    // Windows-1252 form sorts by its raw name. For "b.txt", "a.txt" and "A.txt", the last two fold
    // alike and are ordered by their bytes, so the order is "A.txt", "a.txt", "b.txt".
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
    // The length must stay below kPathSize.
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
    // The first part of the sub-folder; with no '\', find gives npos and substr takes the whole
    // folder.
    const std::string top = file.folder.substr(0, file.folder.find('\\'));
    const bool asFile = file.folder.empty() && IsUninstallerName(file.name);
    // Refuses a file with the uninstaller's name directly in the installation folder, and any file
    // whose sub-folder's first part has that name.
    if (!asFile && !(!file.folder.empty() && IsUninstallerName(top))) return;
    throw PackError(where + ": " + Quoted(file.source) + " would install as " +
                    QuotedDestination(DestinationOf(file)) +
                    " in the installation folder, where the setup writes its uninstaller as " +
                    Quoted(kUninstallerFileName) + "; rename it or put it in another sub-folder");
}

class Collector {
public:
    Collector(const PackProject& project, std::vector<PackedFile>* files,
              const std::string& output, CollectionNotes* notes)
        : sources(project.sources), files(files), output(IdentifyPath(output)), notes(notes),
          exclusions(project.excludes) {}
    void AddLine(uint32_t index, const std::string& projectFolder);
    void WarnOfUnusedPatterns();

private:
    // Depends on `line`, which AddLine sets before expanding.
    const std::string& Where() const { return sources[line].where; }
    void AddFile(const std::string& source, const std::string& folder);
    void AddFolder(const std::string& source, const std::string& folder, const std::string& below);
    void AddFolderFiles(const std::string& source, const std::vector<std::string>& names,
                        const std::string& folder, const std::string& below);
    void AddSubFolders(const std::string& source, const std::vector<std::string>& names,
                       const std::string& folder, const std::string& below);
    void WarnOfLeftover(const std::string& source, const std::string& name);

    const std::vector<SourceLine>& sources;
    std::vector<PackedFile>* files;
    FileIdentity output;
    CollectionNotes* notes;
    Exclusions exclusions;
    uint32_t line = 0;                      // the line being expanded
    std::vector<FileIdentity> openFolders;  // the folder being listed and those above it
};

// The line's destination is checked even for a "Folder" line. A relative source is resolved
// against the project's folder; an absolute one is used as written.
void Collector::AddLine(uint32_t index, const std::string& projectFolder) {
    line = index;
    const SourceLine& source = sources[index];
    const std::string path = IsAbsolutePath(source.source)
                                 ? source.source
                                 : JoinSourcePath(projectFolder, source.source);
    CheckDestination("sub-folder", source.destination, true, Where());
    if (source.wholeFolder)
        AddFolder(path, source.destination, "");
    else
        AddFile(path, source.destination);
}

void Collector::AddFile(const std::string& source, const std::string& folder) {
    const std::string& where = Where();
    PathInfo info = InspectPath(source);
    // Tested before `exists`, because InspectPath reports a loop with `exists` false.
    if (info.isLinkLoop)
        throw PackError(where + ": the source file " + Quoted(source) + " is a loop of links");
    if (!info.exists)
        throw PackError(where + ": the source file " + Quoted(source) + " is missing");
    if (info.isFolder)
        throw PackError(where + ": " + Quoted(source) + " is a folder; use \"Folder =\"");
    if (IdentifyPath(source) == output)
        throw PackError(where + ": " + Quoted(source) + " is the output; name another output");
    // This bound makes the uint32_t cast below lossless.
    if (info.size > 0xFFFFFFFFu)
        throw PackError(where + ": " + Quoted(source) +
                        " is 4 GiB or larger; a setup holds smaller files only");
    // Opening now refuses unreadable sources at pack time. The file closes when `readable` leaves
    // scope.
    SourceFile readable;
    if (!readable.Open(source))
        throw PackError(where + ": cannot read the source file " + Quoted(source));
    PackedFile file{source, "", folder, static_cast<uint32_t>(info.size), line};
    if (!InstalledNameOf(LastPathPart(source), &file.name))
        throw PackError(where + ": the file name of " + Quoted(source) +
                        " has a character with no Windows-1252 form");
    CheckDestination("file name", file.name, false, where + ": " + Quoted(source));
    CheckDestination("sub-folder", file.folder, true, where + ": " + Quoted(source));
    // Checks folder and name together after each has passed alone.
    std::string tooLong = CheckDestinationLength(file.folder, file.name);
    if (!tooLong.empty())
        throw PackError(where + ": " + Quoted(source) + " would install as " +
                        QuotedDestination(DestinationOf(file)) + ", " + tooLong);
    CheckUninstallerPlace(file, where);
    files->push_back(file);
}

// `below` is the folder's path below the "Folder" line's own, in installed names.
void Collector::AddFolder(const std::string& source, const std::string& folder,
                          const std::string& below) {
    const std::string& where = Where();
    PathInfo info = InspectPath(source);
    if (info.isLinkLoop)
        throw PackError(where + ": the source folder " + Quoted(source) + " is a loop of links");
    if (!info.exists || !info.isFolder)
        throw PackError(where + ": the source folder " + Quoted(source) + " is missing");
    // A link to a folder above it would be listed without end.
    FileIdentity identity = IdentifyPath(source);
    // Identities see through links: if a/b/link leads to a, then a and a/b are open and the link's
    // identity equals a's, so it is refused instead of listed without end.
    if (std::find(openFolders.begin(), openFolders.end(), identity) != openFolders.end())
        throw PackError(where + ": the folder " + Quoted(source) +
                        " leads back to a folder that contains it: a loop of links");
    openFolders.push_back(identity);
    std::vector<std::string> names, subfolders;
    ListFolder(source, &names, &subfolders, where);
    // Files come before sub-folders, as the table order requires.
    AddFolderFiles(source, names, folder, below);
    AddSubFolders(source, subfolders, folder, below);
    openFolders.pop_back();
}

std::string JoinBelow(const std::string& below, const std::string& name) {
    return below.empty() ? name : below + "/" + name;
}

// The output of an earlier run, found among the files, is not packed into the next one.
void Collector::AddFolderFiles(const std::string& source, const std::vector<std::string>& names,
                               const std::string& folder, const std::string& below) {
    for (const std::string& name : names) {
        std::string installed;
        // A name with no Windows-1252 form skips the exclusion test and reaches AddFile, which
        // refuses it, unless it is the output.
        const bool named = InstalledNameOf(name, &installed);
        // Empty is tested first, so Excludes, which splits and folds the path, is not called when
        // there are no patterns.
        if (named && !exclusions.Empty() &&
            exclusions.Excludes(JoinBelow(below, installed), installed))
            continue;
        const std::string path = JoinSourcePath(source, name);
        // `known` short-circuits IdentifyPath while the output does not exist.
        if (output.known && IdentifyPath(path) == output) continue;
        if (named) WarnOfLeftover(path, installed);
        AddFile(path, folder);
    }
}

void Collector::AddSubFolders(const std::string& source, const std::vector<std::string>& names,
                              const std::string& folder, const std::string& below) {
    for (const std::string& name : names) {
        std::string installed;
        // Folder names are refused here before any exclusion test, so no pattern can leave out
        // such a folder.
        if (!InstalledNameOf(name, &installed))
            throw PackError(Where() + ": the folder name of " +
                            Quoted(JoinSourcePath(source, name)) +
                            " has a character with no Windows-1252 form");
        const std::string path = JoinBelow(below, installed);
        // The exclusion test comes first, so a pattern matching ".git" is marked used and the
        // folder is not counted in versionControlFolders.
        if (!exclusions.Empty() && exclusions.Excludes(path, installed)) continue;
        // A repository's history is no part of the application.
        if (IsVersionControlFolder(installed)) {
            ++notes->versionControlFolders;
            continue;
        }
        // The below-path grows with '/', the destination with '\'.
        AddFolder(JoinSourcePath(source, name), JoinDestination(folder, installed), path);
    }
}

void Collector::WarnOfLeftover(const std::string& source, const std::string& name) {
    const std::string pattern = LeftoverPattern(name);
    // Only files listed from folders and not excluded reach this; a file a "File" line names gets
    // no warning.
    if (pattern.empty()) return;
    notes->warnings.push_back(
        {Where(), Quoted(source) + " is a file that systems or editors leave behind; it is "
                  "packed unless \"Exclude = " + ShownText(pattern) + "\" leaves it out"});
}

void Collector::WarnOfUnusedPatterns() {
    // Runs after every line, so a pattern any line used is not reported.
    for (const ExcludeLine* unused : exclusions.Unused())
        notes->warnings.push_back(
            {unused->where, "Exclude " + QuotedDestination(unused->pattern) + " leaves nothing out"});
}

// The one of two files with one destination that stays: a file a "File" line names, found
// again by a "Folder" line, is the same file, installed once where "File" puts it. Any other
// pair cannot both be installed: the later one would overwrite the earlier.
size_t KeptOfTwo(const std::vector<PackedFile>& files, const std::vector<SourceLine>& lines,
                 size_t earlier, size_t later) {
    const PackedFile& a = files[earlier];
    const PackedFile& b = files[later];
    // "Listed" means the file came from a "File" line.
    const bool aListed = !lines[a.line].wholeFolder, bListed = !lines[b.line].wholeFolder;
    // Two "File" lines naming one file, or two different files, fall through to the refusal.
    if (aListed != bListed && IdentifyPath(a.source) == IdentifyPath(b.source))
        return aListed ? earlier : later;
    throw PackError(lines[b.line].where + ": " + Quoted(b.source) + " and " + Quoted(a.source) +
                    " (" + lines[a.line].where + ") both install as " +
                    QuotedDestination(DestinationOf(b)));
}

// Each destination once, and no file where another needs a folder; names compare as
// Windows compares them. Returns the files without the repeats KeptOfTwo lets go.
std::vector<PackedFile> DistinctDestinations(std::vector<PackedFile> files,
                                             const std::vector<SourceLine>& lines) {
    // Keyed by folded destination, so names that differ only in letter case collide.
    std::map<std::string, size_t> byPath;
    std::map<std::string, size_t> folders;  // each with the first file that needs it
    std::vector<bool> repeated(files.size(), false);
    for (size_t i = 0; i < files.size(); ++i) {
        std::string path = FoldCase(DestinationOf(files[i]));
        auto entry = byPath.emplace(path, i);
        if (!entry.second) {
            size_t kept = KeptOfTwo(files, lines, entry.first->second, i);
            // Marks whichever was not kept. If files 0 (from a "Folder" line) and 3 (from a "File"
            // line) share a destination, KeptOfTwo returns 3, so repeated[0] is set and the map
            // now holds 3.
            repeated[kept == i ? entry.first->second : i] = true;
            entry.first->second = kept;
        }
        // Records each prefix ending before a '\' as a needed folder: "DOC\IMG\A.PNG" records
        // "DOC" and "DOC\IMG". emplace keeps the first file that needs it.
        for (size_t cut = path.find('\\'); cut != std::string::npos; cut = path.find('\\', cut + 1))
            folders.emplace(path.substr(0, cut), i);
    }
    // A kept file whose whole destination is also a needed folder is refused; the first such file
    // in folded order is named.
    for (const auto& entry : byPath) {
        auto folder = folders.find(entry.first);
        if (folder == folders.end()) continue;
        const PackedFile& file = files[entry.second];
        const PackedFile& inside = files[folder->second];
        throw PackError(lines[file.line].where + ": " + Quoted(file.source) + " installs as " +
                        QuotedDestination(DestinationOf(file)) +
                        ", where other files need a folder, such as " + Quoted(inside.source) +
                        " (" + lines[inside.line].where + ")");
    }
    std::vector<PackedFile> distinct;
    distinct.reserve(files.size());
    // Keeps the table order.
    for (size_t i = 0; i < files.size(); ++i)
        if (!repeated[i]) distinct.push_back(std::move(files[i]));
    return distinct;
}

void CheckPayloadSize(const std::vector<PackedFile>& files) {
    uint64_t total = 0;
    // Summed in uint64_t, because each size may be close to 4 GiB.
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
                                     const std::string& output, CollectionNotes* notes) {
    std::vector<PackedFile> listed;
    Collector collector(project, &listed, output, notes);
    for (uint32_t line = 0; line < project.sources.size(); ++line)
        collector.AddLine(line, projectFolder);
    collector.WarnOfUnusedPatterns();
    // Checked before deduplication. Each destination keeps one file, so `files` is non-empty below
    // and files[0] is valid.
    if (listed.empty())
        throw PackError("no file to pack: the listed folders are empty, or all they hold is left out");
    std::vector<PackedFile> files = DistinctDestinations(std::move(listed), project.sources);
    // A zero in this option means shortcuts are made.
    const bool shortcuts = project.description.Options[kOptionNoShortcuts] == 0;
    if (shortcuts && !files[0].folder.empty())
        throw PackError(project.sources[files[0].line].where +
                        ": shortcuts are enabled but the first file, " + Quoted(files[0].source) +
                        ", installs into the sub-folder " + QuotedDestination(files[0].folder) +
                        "; shortcuts point at a file of the installation folder itself");
    // Checked after deduplication, so a repeated file is counted once.
    CheckPayloadSize(files);
    return files;
}

std::string DestinationOf(const PackedFile& file) { return JoinDestination(file.folder, file.name); }
