// Temporary folders and file helpers for the tests.
#include "temp_folder.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

// Names are "fst_", the process id and a counter shared by every TempFolder of the process.
// GetTempPathA ends with a backslash, so the name is appended directly. A leftover fst_1234_1 from
// an earlier process with the same id makes the loop try fst_1234_2, and so on.
TempFolder::TempFolder() {
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    static unsigned counter = 0;
    for (;;) {
        std::ostringstream name;
        name << base << "fst_" << GetCurrentProcessId() << "_" << ++counter;
        if (CreateDirectoryA(name.str().c_str(), nullptr)) {
            path = name.str();
            return;
        }
        // Any error other than an existing name means there is nowhere to work, so the test
        // process stops.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {  // no temporary folder to work in
            std::fprintf(stderr, "cannot create a folder in %s (error %lu)\n", base, GetLastError());
            std::abort();
        }
    }
}

TempFolder::~TempFolder() { DeleteTree(path); }

// Depth first: children are removed before their folder, since RemoveDirectoryA fails on a folder
// that is not empty. Every failure is ignored, so a file held open leaves its folder behind
// without a report.
void DeleteTree(const std::string& path) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = entry.cFileName;
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            // Clearing the attributes lets DeleteFileA remove read-only files, which it refuses
            // otherwise.
            SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) DeleteTree(child);
            else DeleteFileA(child.c_str());
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryA(path.c_str());
}

// Binary mode writes '\n' as is, with no '\r' added, as a shell script read by /bin/sh needs. An
// existing file is truncated. The result reflects the write, not the close at the end of scope.
bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// `bytes` is replaced, not appended to. False only when the file cannot be opened.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A missing path gives INVALID_FILE_ATTRIBUTES, and so false, in this check and the next.
bool FolderExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A null module means the running executable. The returned length makes the string exact, and a
// path longer than MAX_PATH comes back cut short.
std::string ModulePath() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, length);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    // Sorting by byte value makes the order independent of how the file system enumerates, with
    // uppercase before lowercase: "B" before "a".
    std::sort(names.begin(), names.end());
    return names;
}
