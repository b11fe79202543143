// Expanding "File" and "Folder" lines into the file table, with every check a setup
// program cannot make for itself at installation time.
#include "file_collection.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <set>

#include "destination_rules.h"
#include "handles.h"

namespace {

bool IsAbsolute(const std::string& path) {
    return (!path.empty() && path[0] == '\\') || (path.size() >= 2 && path[1] == ':');
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "\\" + name;
}

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Entries of a folder by name, so the same tree always packs in the same order.
void ListFolder(const std::string& path, std::vector<std::string>* files,
                std::vector<std::string>* folders) {
    WIN32_FIND_DATAA found;
    FindHandle find(FindFirstFileA((path + "\\*").c_str(), &found));
    if (!find.Valid()) throw PackError("cannot read the folder " + Quoted(path));
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? folders : files)->push_back(name);
    } while (FindNextFileA(find.Get(), &found));
    auto byName = [](const std::string& a, const std::string& b) {
        std::string foldedA = FoldCase(a), foldedB = FoldCase(b);
        return foldedA != foldedB ? foldedA < foldedB : a < b;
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
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExA(source.c_str(), GetFileExInfoStandard, &attributes))
        throw PackError(where + ": the source file " + Quoted(source) + " is missing");
    if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw PackError(where + ": " + Quoted(source) + " is a folder; use \"Folder =\"");
    if (attributes.nFileSizeHigh != 0)
        throw PackError(where + ": " + Quoted(source) + " is 4 GiB or larger; a setup holds smaller files only");
    FileHandle readable(CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    if (!readable.Valid()) throw PackError(where + ": cannot read the source file " + Quoted(source));
    PackedFile file{source, FileNameOf(source), folder, attributes.nFileSizeLow};
    CheckDestination("file name", file.name, false, where + ": " + Quoted(source));
    CheckDestination("sub-folder", file.folder, true, where + ": " + Quoted(source));
    files->push_back(file);
}

void Collector::AddFolder(const std::string& source, const std::string& folder,
                          const std::string& where) {
    DWORD attributes = GetFileAttributesA(source.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw PackError(where + ": the source folder " + Quoted(source) + " is missing");
    std::vector<std::string> names, subfolders;
    ListFolder(source, &names, &subfolders);
    for (const std::string& name : names) AddFile(source + "\\" + name, folder, where);
    for (const std::string& name : subfolders)
        AddFolder(source + "\\" + name, JoinPath(folder, name), where);
}

// Two files with one destination, or a file where another needs a folder, cannot both be
// installed: the later one would overwrite or fail.
void CheckDestinationsDistinct(const std::vector<PackedFile>& files) {
    std::map<std::string, const PackedFile*> byPath;
    std::set<std::string> folders;
    for (const PackedFile& file : files) {
        std::string path = FoldCase(JoinPath(file.folder, file.name));
        auto earlier = byPath.emplace(path, &file);
        if (!earlier.second)
            throw PackError(Quoted(file.source) + " and " + Quoted(earlier.first->second->source) +
                            " both install as " + Quoted(JoinPath(file.folder, file.name)));
        for (size_t cut = path.find('\\'); cut != std::string::npos; cut = path.find('\\', cut + 1))
            folders.insert(path.substr(0, cut));
    }
    for (const auto& entry : byPath)
        if (folders.count(entry.first))
            throw PackError(Quoted(entry.second->source) + " installs as " +
                            Quoted(JoinPath(entry.second->folder, entry.second->name)) +
                            ", where other files need a folder");
}

void CheckPayloadSize(const std::vector<PackedFile>& files) {
    uint64_t total = 0;
    for (const PackedFile& file : files) total += file.size;
    // The platform refuses an empty resource, and a setup without payload bytes extracts nothing.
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
        std::string source = IsAbsolute(line.source) ? line.source : JoinPath(projectFolder, line.source);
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

// Measured under Wine 8.0: the packer (large-address-aware) still adds a payload of
// 1000 MiB, and the setup program (2 GiB of address space) still loads that image; at
// 1100 MiB the resource update runs out of address space. A round figure below both.
const uint64_t kPayloadCeiling = 1000000000;
