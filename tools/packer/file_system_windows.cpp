// The packer's file functions on Windows: the ANSI functions, whose names are the
// Windows-1252 names the setup program installs.
#include "file_system.h"

#include <windows.h>

#include "text_encoding.h"

namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
const intptr_t kNoHandle = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);

}  // namespace

PathInfo InspectPath(const std::string& path) {
    PathInfo info;
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes)) return info;
    info.exists = true;
    info.isFolder = (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.size = (static_cast<uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    return info;
}

SourceFile::~SourceFile() {
    if (handle != -1 && handle != kNoHandle) CloseHandle(AsHandle(handle));
}

bool SourceFile::Open(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return false;
    }
    handle = reinterpret_cast<intptr_t>(file);
    return true;
}

long long SourceFile::Read(void* buffer, size_t size) {
    DWORD read = 0;
    if (!ReadFile(AsHandle(handle), buffer, static_cast<DWORD>(size), &read, nullptr)) return -1;
    return read;
}

TemporaryOutput::~TemporaryOutput() { Discard(); }

void TemporaryOutput::Discard() {
    if (handle != -1 && handle != kNoHandle) CloseHandle(AsHandle(handle));
    handle = -1;
    if (!path.empty()) DeleteFileA(path.c_str());
    path.clear();
}

bool TemporaryOutput::Create(const std::string& output) {
    char full[MAX_PATH];
    char* namePart = nullptr;
    DWORD length = GetFullPathNameA(output.c_str(), sizeof full, full, &namePart);
    if (length == 0 || length >= sizeof full || !namePart) return false;
    std::string folder(full, namePart - full);
    char temporary[MAX_PATH];
    if (!GetTempFileNameA(folder.c_str(), "pak", 0, temporary)) return false;
    path = temporary;
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    handle = reinterpret_cast<intptr_t>(file);
    return true;
}

bool TemporaryOutput::Write(const void* bytes, size_t size) {
    DWORD written = 0;
    return WriteFile(AsHandle(handle), bytes, static_cast<DWORD>(size), &written, nullptr) &&
           written == size;
}

bool TemporaryOutput::WriteAt(uint64_t offset, const void* bytes, size_t size) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(AsHandle(handle), position, nullptr, FILE_BEGIN) && Write(bytes, size);
}

bool TemporaryOutput::MoveTo(const std::string& output) {
    HANDLE file = AsHandle(handle);
    handle = -1;
    if (!CloseHandle(file) || !MoveFileExA(path.c_str(), output.c_str(), MOVEFILE_REPLACE_EXISTING))
        return false;
    path.clear();
    return true;
}

bool ListFolderEntries(const std::string& path, std::vector<std::string>* files,
                       std::vector<std::string>* folders) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? folders : files)->push_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return true;
}

std::string FolderOfFile(const std::string& file) {
    char full[MAX_PATH];
    char* namePart = nullptr;
    DWORD length = GetFullPathNameA(file.c_str(), sizeof full, full, &namePart);
    if (length == 0 || length >= sizeof full || !namePart) return "";
    std::string folder(full, namePart - full);
    if (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
    return folder;
}

bool IsAbsolutePath(const std::string& path) {
    return (!path.empty() && path[0] == '\\') || (path.size() >= 2 && path[1] == ':');
}

std::string JoinSourcePath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

std::string LastPathPart(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SourcePathFromProject(const std::string& written, bool textIsUtf8) {
    std::string path = written;
    if (textIsUtf8 && !Utf8ToWindows1252(written, &path)) path = written;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

bool InstalledNameOf(const std::string& systemName, std::string* windows1252) {
    *windows1252 = systemName;
    return true;
}
