// The raw-write limit of the benchmark: writes the payload's files straight from its own
// resource memory with one CreateFileA, WriteFile and CloseHandle per file, and nothing
// else; also the plain delete loop and the plain copy the other figures are set against.
//     bench_limit make <files.txt> <out.exe>   a copy of this program carrying the payload
//     bench_limit write <folder>               (a made copy) writes the files
//     bench_limit delete <folder>              (a made copy) deletes them and the folders
//     bench_limit concat <files.txt> <out>     copies the source bytes into one file
// Each prints the seconds of its own work: "seconds <s>".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "memory_state.h"

namespace {

// The made copy carries the list and the concatenated bytes as two resources of this type; Make
// writes them and OwnResource reads them back by these names.
const char kListName[] = "LIMITLIST";
const char kDataName[] = "LIMITDATA";
const char kType[] = "BENCH";

// One line of the list, whose size must equal the source file's length in bytes, or Make fails
// with 3.
struct Entry {
    std::string source, folder, name;  // folder relative to the target, may be empty
    DWORD size;
};

// Each line is split at its first three tabs into source, folder, name and size, and a trailing
// carriage return is dropped. For example, "a.dll\tbin\ta.dll\t1024" gives folder "bin" and size
// 1024. A line without three tabs is skipped, and a size that is not a number reads as 0.
std::vector<Entry> ParseList(const char* text, size_t size) {
    std::vector<Entry> entries;
    std::string all(text, size);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
        if (t3 == std::string::npos) continue;
        entries.push_back({line.substr(0, t1), line.substr(t1 + 1, t2 - t1 - 1),
                           line.substr(t2 + 1, t3 - t2 - 1),
                           static_cast<DWORD>(strtoul(line.c_str() + t3 + 1, nullptr, 10))});
    }
    return entries;
}

bool ReadWhole(const std::string& path, std::string* bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD size = GetFileSize(file, nullptr), read = 0;
    bytes->resize(size);
    // An empty file succeeds without any ReadFile call; a short read fails.
    bool ok = !size || (ReadFile(file, &(*bytes)[0], size, &read, nullptr) && read == size);
    CloseHandle(file);
    return ok;
}

double Seconds(LARGE_INTEGER from) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// The data resource is the sources' bytes back to back in list order. Write finds each file's
// bytes only through that order and a running offset. Exit codes are 2 for an unreadable list, 3
// for a missing or resized source, 4 when the copy fails and 5 when a resource cannot be written.
int Make(const char* listPath, const char* output) {
    std::string list;
    if (!ReadWhole(listPath, &list)) return 2;
    std::vector<Entry> entries = ParseList(list.data(), list.size());
    size_t total = 0;
    for (const Entry& e : entries) total += e.size;
    std::string data;
    data.reserve(total);
    for (const Entry& e : entries) {
        std::string bytes;
        if (!ReadWhole(e.source, &bytes) || bytes.size() != e.size) return 3;
        data += bytes;
    }
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    if (!CopyFileA(self, output, FALSE)) return 4;
    HANDLE update = BeginUpdateResourceA(output, FALSE);
    WORD neutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
    if (!update ||
        !UpdateResourceA(update, kType, kListName, neutral, &list[0], DWORD(list.size())) ||
        !UpdateResourceA(update, kType, kDataName, neutral, &data[0], DWORD(data.size())) ||
        !EndUpdateResourceA(update, FALSE))
        return 5;
    return 0;
}

// Looks in this program's own module, so only a copy made by Make has the resources.
const char* OwnResource(const char* name, DWORD* size) {
    HRSRC info = FindResourceA(nullptr, name, kType);
    if (!info) return nullptr;
    *size = SizeofResource(nullptr, info);
    return static_cast<const char*>(LockResource(LoadResource(nullptr, info)));
}

// Creates every missing level of `folder`; the root level exists.
void CreateFolders(const std::string& folder) {
    for (size_t at = folder.find('\\', 3); at != std::string::npos; at = folder.find('\\', at + 1))
        CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
}

// With root "C:\t", folder "bin" and name "x.dll" this gives "C:\t\bin\x.dll"; an empty folder
// gives "C:\t\x.dll".
std::string Target(const std::string& root, const Entry& e) {
    return root + (e.folder.empty() ? "" : "\\" + e.folder) + "\\" + e.name;
}

int Write(const std::string& root) {
    DWORD listSize = 0, dataSize = 0;
    const char* list = OwnResource(kListName, &listSize);
    const char* data = OwnResource(kDataName, &dataSize);
    if (!list || !data) return 2;
    std::vector<Entry> entries = ParseList(list, listSize);
    // Parsing and the memory warm-up run before the timer starts, so only folder creation and the
    // writes are timed.
    WarmFreeMemory();
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    CreateFolders(root);
    std::string made;
    DWORD offset = 0;
    for (const Entry& e : entries) {
        // Written as a subtraction so that offset plus size cannot wrap; offset never passes
        // dataSize, since each step is checked here first.
        if (e.size > dataSize - offset) return 3;
        // Folders are created only when the folder differs from the previous entry's, so a list
        // grouped by folder creates each one once.
        if (!e.folder.empty() && e.folder != made) CreateFolders(root + "\\" + e.folder);
        made = e.folder;
        HANDLE file = CreateFileA(Target(root, e).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 4;
        DWORD written = 0;
        WriteFile(file, data + offset, e.size, &written, nullptr);
        CloseHandle(file);
        offset += e.size;
    }
    std::printf("seconds %.4f\n", Seconds(start));
    return 0;
}

int Delete(const std::string& root) {
    DWORD listSize = 0;
    const char* list = OwnResource(kListName, &listSize);
    if (!list) return 2;
    std::vector<Entry> entries = ParseList(list, listSize);
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    std::vector<std::string> folders;
    for (const Entry& e : entries) {
        DeleteFileA(Target(root, e).c_str());
        // Only a change from the last recorded folder is pushed, so consecutive duplicates
        // collapse into one entry.
        if (!e.folder.empty() && (folders.empty() || folders.back() != e.folder))
            folders.push_back(e.folder);
    }
    // Deepest first, then the parents of nested ones, then the root.
    for (size_t i = folders.size(); i-- > 0;) {
        std::string folder = folders[i];
        for (;;) {
            // Removes the folder, then each parent by cutting the last part: "a\b\c" tries a\b\c,
            // then a\b, then a. A removal refused because the folder is not empty is ignored, and
            // a later pass may succeed.
            RemoveDirectoryA((root + "\\" + folder).c_str());
            size_t cut = folder.find_last_of('\\');
            if (cut == std::string::npos) break;
            folder.resize(cut);
        }
    }
    // The root goes last, once every file and subfolder has been tried.
    RemoveDirectoryA(root.c_str());
    std::printf("seconds %.4f\n", Seconds(start));
    return 0;
}

// The timer covers opening the output and reading and writing every source. Sizes in the list are
// not checked here.
int Concat(const char* listPath, const char* output) {
    std::string list;
    if (!ReadWhole(listPath, &list)) return 2;
    std::vector<Entry> entries = ParseList(list.data(), list.size());
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    HANDLE out = CreateFileA(output, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 3;
    std::string bytes;
    for (const Entry& e : entries) {
        DWORD written = 0;
        if (!ReadWhole(e.source, &bytes)) return 4;
        WriteFile(out, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    }
    CloseHandle(out);
    std::printf("seconds %.4f\n", Seconds(start));
    return 0;
}

}  // namespace

// Each mode needs its exact argument count; anything else prints the usage and exits with 1.
int main(int argc, char** argv) {
    if (argc == 4 && !strcmp(argv[1], "make")) return Make(argv[2], argv[3]);
    if (argc == 3 && !strcmp(argv[1], "write")) return Write(argv[2]);
    if (argc == 3 && !strcmp(argv[1], "delete")) return Delete(argv[2]);
    if (argc == 4 && !strcmp(argv[1], "concat")) return Concat(argv[2], argv[3]);
    std::fprintf(stderr, "usage: bench_limit make|write|delete|concat ...\n");
    return 1;
}
