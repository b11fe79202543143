// The packer's file functions on Windows: the ANSI functions, whose names are the
// Windows-1252 names the setup program installs.
#include "file_system.h"

#include <windows.h>

#include "text_encoding.h"

namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
// Classes keep handles as intptr_t; both -1 and this value are taken as no open handle.
const intptr_t kNoHandle = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);

// The temporary output being written, for the console's control handler, which runs on a
// thread of its own: a fixed buffer, and a flag raised only while the buffer is whole.
char g_unfinishedOutput[MAX_PATH];
// Read and written only through Interlocked calls: 0 while the buffer is empty or being rewritten,
// 1 once it holds a whole NUL-terminated path.
volatile LONG g_hasUnfinishedOutput = 0;

// Ctrl-C, Ctrl-Break, a closed console, a log-off or a shutdown end the process after this
// handler returns FALSE. The file was opened with FILE_SHARE_DELETE, so deleting it here
// succeeds while the main thread still writes; it goes when the process's handle closes.
BOOL WINAPI RemoveUnfinishedOutput(DWORD) {
    if (InterlockedCompareExchange(&g_hasUnfinishedOutput, 0, 0)) DeleteFileA(g_unfinishedOutput);
    return FALSE;
}

// Registers the handler on first use, and retries on later calls if registration failed. The flag
// is lowered before the buffer changes, so the handler never reads a half-copied path. An empty
// path, or one that cannot fit with its NUL (a 260-character path needs 261 bytes), leaves the
// flag down.
void SetUnfinishedOutput(const std::string& path) {
    static bool watching = false;
    if (!watching) watching = SetConsoleCtrlHandler(RemoveUnfinishedOutput, TRUE) != 0;
    InterlockedExchange(&g_hasUnfinishedOutput, 0);
    if (path.empty() || path.size() >= sizeof g_unfinishedOutput) return;
    path.copy(g_unfinishedOutput, path.size());
    g_unfinishedOutput[path.size()] = '\0';
    InterlockedExchange(&g_hasUnfinishedOutput, 1);
}

}  // namespace

PathInfo InspectPath(const std::string& path) {
    PathInfo info;
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes)) {
        // A failed lookup returns the default info; only an unresolvable name is marked as a link
        // loop.
        info.isLinkLoop = GetLastError() == ERROR_CANT_RESOLVE_FILENAME;
        return info;
    }
    info.exists = true;
    info.isFolder = (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.size = (static_cast<uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    return info;
}

// The volume serial and file index together name one file however its path is spelt, so two paths
// to the same file compare equal; a path that cannot be opened leaves the identity unknown.
FileIdentity IdentifyPath(const std::string& path) {
    FileIdentity identity;
    // No access asked: reading the identity of a file another program holds open works too.
    const DWORD anyUse = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE file = CreateFileA(path.c_str(), 0, anyUse, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return identity;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(file, &information)) {
        identity.known = true;
        identity.volume = information.dwVolumeSerialNumber;
        identity.index =
            (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    }
    CloseHandle(file);
    return identity;
}

std::string LastSystemError() {
    DWORD error = GetLastError();
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    // Empty when there was no error, no message, or the message did not fit.
    if (error == 0 || length == 0 || length >= sizeof text) return "";
    // Trailing line breaks, spaces and full stops go so the text fits inside a sentence:
    // "Text.\r\n" becomes "Text".
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                          text[length - 1] == ' ' || text[length - 1] == '.'))
        --length;
    return std::string(text, length);
}

// The packer's own text is in the ANSI code page, which Windows-1252 names are written in.
std::string ShownText(const std::string& windows1252) { return windows1252; }

SourceFile::~SourceFile() {
    if (handle != -1 && handle != kNoHandle) CloseHandle(AsHandle(handle));
}

bool SourceFile::Open(const std::string& path) {
    // Other programs may read the source while it is packed but not write it; GetFileType then
    // turns away pipes, consoles and devices, so only disk files are read.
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
    // Returns -1 on failure, otherwise the bytes read, with 0 at the end of the file.
    if (!ReadFile(AsHandle(handle), buffer, static_cast<DWORD>(size), &read, nullptr)) return -1;
    return read;
}

TemporaryOutput::~TemporaryOutput() { Discard(); }

// A second call finds handle -1 and an empty path and only resets the handler's flag.
void TemporaryOutput::Discard() {
    if (handle != -1 && handle != kNoHandle) CloseHandle(AsHandle(handle));
    handle = -1;
    if (!path.empty()) DeleteFileA(path.c_str());
    path.clear();
    SetUnfinishedOutput("");
}

bool TemporaryOutput::Create(const std::string& output) {
    char full[MAX_PATH];
    char* namePart = nullptr;
    // The temporary file goes into the output's own folder, so MoveTo renames within one volume.
    DWORD length = GetFullPathNameA(output.c_str(), sizeof full, full, &namePart);
    // namePart is null when the path ends in a separator, as in "out\"; a length of sizeof full or
    // more means the buffer was too small.
    if (length == 0 || length >= sizeof full || !namePart) return false;
    std::string folder(full, namePart - full);
    char temporary[MAX_PATH];
    if (!GetTempFileNameA(folder.c_str(), "pak", 0, temporary)) return false;
    path = temporary;
    // Watched before it is opened: GetTempFileNameA has already created the file, so an interrupt
    // from here on still removes it.
    SetUnfinishedOutput(path);
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // path stays set, so Discard deletes the name already created.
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
    // The file pointer stays after these bytes, so a later Write continues there, not at the end.
    return SetFilePointerEx(AsHandle(handle), position, nullptr, FILE_BEGIN) && Write(bytes, size);
}

bool TemporaryOutput::MoveTo(const std::string& output) {
    HANDLE file = AsHandle(handle);
    // Reset first, so the destructor never closes the handle a second time even when CloseHandle
    // fails.
    handle = -1;
    if (!CloseHandle(file) || !MoveFileExA(path.c_str(), output.c_str(), MOVEFILE_REPLACE_EXISTING))
        return false;
    path.clear();
    SetUnfinishedOutput("");
    return true;
}

bool ListFolderEntries(const std::string& path, std::vector<std::string>* files,
                       std::vector<std::string>* folders) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
        std::string name = found.cFileName;
        // The folder's own entry and its parent's are skipped; folders and files go to separate
        // lists.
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
    // UTF-8 text is turned into Windows-1252 for the ANSI calls; text with no such form keeps its
    // bytes as written.
    if (textIsUtf8 && !Utf8ToWindows1252(written, &path)) path = written;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// The ANSI code page is taken as Windows-1252 here as everywhere in this file.
std::string ProjectTextFromCommandLine(const std::string& argument) {
    return Windows1252ToUtf8(argument);
}

bool InstalledNameOf(const std::string& systemName, std::string* windows1252) {
    *windows1252 = systemName;
    return true;
}
