// The removal engine: logged files first, then the logged folders left without files, the
// uninstall registry key, and the batch file that deletes the uninstaller once it has ended.
#include <windows.h>

#include <shlwapi.h>

#include <cstdlib>

#include "handles.h"
#include "module_resources.h"
#include "registered_uninstaller.h"
#include "resource_names.h"
#include "self_delete_batch.h"
#include "text.h"
#include "uninstall.h"
#include "utilities.h"

namespace {

// "ds1" and five hexadecimal digits: an 8.3 name already, so no short name is needed.
const char kBatchNameFormat[] = "ds%lx.bat";
const DWORD kBatchNameAttempts = 4096;

// The uninstaller's own full file name; false when it does not fit MAX_PATH.
bool GetOwnFileName(char* path) {
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH;
}

bool GetOwnFolder(char* folder) {
    if (!GetOwnFileName(folder)) return false;
    PathRemoveFileSpecA(folder);
    return true;
}

// Lines for the dialog's list, appended in blocks: under Wine every EM_REPLACESEL costs about
// 2 ms (measured over 1,000 files), more than deleting the file. Same text, same order.
class ListLines {
public:
    explicit ListLines(HWND list) : list(list), used(0) { text[0] = '\0'; }
    ~ListLines() { Flush(); }
    ListLines(const ListLines&) = delete;
    ListLines& operator=(const ListLines&) = delete;

    void Add(const char* line) {
        int length = lstrlenA(line);
        if (used + length >= static_cast<int>(sizeof text)) Flush();
        if (CopyText(text + used, sizeof text - used, line)) used += length;
    }
    void Flush() {
        if (used) AppendEditText(list, text);
        used = 0;
        text[0] = '\0';
    }

private:
    HWND list;
    int used;
    char text[16384];
};

enum FileOutcome { FileAbsent, FileDeleted, FileKept };

// Deletes a file that exists, resetting its attributes when they refuse the deletion.
// Deleting first spares two file-system calls per file (the existence test and the
// attribute reset); what is left on disk is the same either way.
FileOutcome DeleteExistingFile(const char* path) {
    if (DeleteFileA(path)) return FileDeleted;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return FileAbsent;
    // A folder in the file's place is the user's: not a file, and its attributes stay.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FileAbsent;
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);  // read-only, hidden, system
    return DeleteFileA(path) ? FileDeleted : FileKept;
}

// Deletes every logged file that exists, one line per file in the dialog's list; returns
// how many deletions failed (0 when every file that was there is gone).
unsigned RemoveLoggedFiles(const CUninstall& uninstall, HWND list) {
    ListLines lines(list);
    unsigned failed = 0;
    for (auto* node = uninstall.Items.First(); node; node = uninstall.Items.Next(node)) {
        const InstalledItem& item = node->value;
        FileOutcome outcome = item.isFolder ? FileAbsent : DeleteExistingFile(item.path);
        if (outcome == FileAbsent) continue;
        if (outcome == FileKept) {  // not in the list of deleted files: it is still there
            ++failed;
            continue;
        }
        char line[kPathSize + 2];  // a whole path and CR LF: never cut
        FormatText(line, sizeof line, "%s\r\n", item.path);
        lines.Add(line);
    }
    return failed;
}

// Runs after every file is gone, so a folder goes once nothing is left below it.
void RemoveLoggedFolders(const CUninstall& uninstall) {
    for (auto* node = uninstall.Items.First(); node; node = uninstall.Items.Next(node)) {
        const InstalledItem& item = node->value;
        if (item.isFolder && PathIsDirectoryA(item.path)) RemoveEmptyFolderTree(item.path);
    }
}

// True when the log has a folder row for `folder`: the installation created it.
bool IsLoggedFolder(const CUninstall& uninstall, const char* folder) {
    for (auto* node = uninstall.Items.First(); node; node = uninstall.Items.Next(node))
        if (node->value.isFolder && SamePath(node->value.path, folder)) return true;
    return false;
}

// 2 when at most the uninstaller itself is left in its folder tree and the installation
// created that folder, 1 otherwise: a folder that was there before stays, even empty.
int UninstallerFolderResult(const CUninstall& uninstall) {
    char folder[MAX_PATH];
    if (!GetOwnFolder(folder) || !IsLoggedFolder(uninstall, folder)) return RemovalDone;
    return CountFolderFiles(folder, 1) <= 1 ? RemovalDoneAlone : RemovalDone;
}

// True when `path` lies strictly below `folder`.
bool IsBelow(const char* path, const char* folder) {
    int length = lstrlenA(folder);
    if (length == 0 || lstrlenA(path) <= length + 1 || path[length] != '\\') return false;
    char head[MAX_PATH];
    CopySlot(head, sizeof head, path, static_cast<size_t>(length));
    return lstrcmpiA(head, folder) == 0;
}

int CompareLongestFirst(const void* a, const void* b) {
    return lstrlenA(*static_cast<const char* const*>(b)) -
           lstrlenA(*static_cast<const char* const*>(a));
}

enum { kMaxParents = 32 };

// The logged folders that hold the uninstaller's folder, innermost first: created with it,
// they go after it once empty. At most kMaxParents.
size_t LoggedParentsOf(const CUninstall& uninstall, const char* folder, const char** parents) {
    size_t count = 0;
    for (auto* node = uninstall.Items.First(); node && count < kMaxParents;
         node = uninstall.Items.Next(node))
        if (node->value.isFolder && IsBelow(folder, node->value.path))
            parents[count++] = node->value.path;
    std::qsort(parents, count, sizeof *parents, CompareLongestFirst);
    return count;
}

bool IsExistingFile(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int ComparePaths(const void* a, const void* b) {
    return lstrcmpiA(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

// Distinct paths among `paths` (letter case ignored): a log may name a file twice when an
// installation was attempted twice in one run. Sorts the array.
unsigned CountDistinctPaths(const char** paths, unsigned count) {
    if (count == 0) return 0;
    std::qsort(paths, count, sizeof *paths, ComparePaths);
    unsigned distinct = 1;
    for (unsigned i = 1; i < count; ++i)
        if (lstrcmpiA(paths[i - 1], paths[i]) != 0) ++distinct;
    return distinct;
}

// The logged files the passes could not delete: how many (each path once) and the first
// in log order. 0 when every logged file is gone.
unsigned FindFilesLeft(const CUninstall& uninstall, char* first) {
    const int items = uninstall.Items.Count();
    // Without memory for the list, files named twice are counted twice: a count, not a cut.
    const char** paths = static_cast<const char**>(
        items ? HeapAlloc(GetProcessHeap(), 0, items * sizeof(const char*)) : nullptr);
    unsigned left = 0;
    first[0] = '\0';
    for (auto* node = uninstall.Items.First(); node; node = uninstall.Items.Next(node)) {
        const InstalledItem& item = node->value;
        if (item.isFolder || !IsExistingFile(item.path)) continue;
        if (!first[0]) CopyText(first, kPathSize, item.path);
        if (paths) paths[left] = item.path;
        ++left;
    }
    if (!paths) return left;
    unsigned distinct = CountDistinctPaths(paths, left);
    HeapFree(GetProcessHeap(), 0, paths);
    return distinct;
}

// The path as the batch file names it: short where the volume has short names, the long
// path otherwise (never stale text when the conversion fails).
void ShortFormOf(const char* path, char* result) {
    DWORD length = GetShortPathNameA(path, result, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) CopyText(result, MAX_PATH, path);
}

// The batch file's text for this uninstaller; 0 when it cannot be composed.
size_t ComposeBatchFor(const char* batchPath, int removeFolder, char* text, size_t size) {
    char self[MAX_PATH], folder[MAX_PATH];
    if (!GetOwnFileName(self)) return 0;
    CopyText(folder, sizeof folder, self);
    PathRemoveFileSpecA(folder);

    char shortSelf[MAX_PATH], shortFolder[MAX_PATH], shortBatch[MAX_PATH];
    ShortFormOf(self, shortSelf);
    ShortFormOf(folder, shortFolder);
    ShortFormOf(batchPath, shortBatch);
    const char* logged[kMaxParents];
    char shortParents[kMaxParents][MAX_PATH];
    const char* parents[kMaxParents];
    size_t count = removeFolder ? LoggedParentsOf(g_uninstall, folder, logged) : 0;
    for (size_t i = 0; i < count; ++i) {
        ShortFormOf(logged[i], shortParents[i]);
        parents[i] = shortParents[i];
    }
    size_t length = ComposeSelfDeleteBatch(text, size, shortSelf, removeFolder ? shortFolder : nullptr,
                                           shortBatch, parents, count);
    // Parents that do not fit are left behind rather than the uninstaller itself.
    if (length == 0 && count > 0)
        length = ComposeSelfDeleteBatch(text, size, shortSelf, shortFolder, shortBatch);
    return length;
}

}  // namespace

int RemoveInstalledItems(CUninstall* uninstall, HWND dialog) {
    if (uninstall->NotLoaded) return RemovalNotLoaded;
    unsigned failed = RemoveLoggedFiles(*uninstall, GetDlgItem(dialog, IDC_DELETEDFILES));
    RemoveLoggedFolders(*uninstall);
    // A file left behind (in use, refused) keeps the key and uninst.exe, so that a second
    // run, once the file is free, can still remove it; without them nothing ever would.
    // Looked for only after a failed deletion: a sound removal costs no extra call per file.
    uninstall->FilesLeft = failed ? FindFilesLeft(*uninstall, uninstall->FirstFileLeft) : 0;
    if (uninstall->FilesLeft) return RemovalFilesLeft;
    DeleteUninstallKey(uninstall);
    return UninstallerFolderResult(*uninstall);
}

namespace {

// True when the application's key registers this very uninst.exe: a key that names another
// (the same application installed again elsewhere) belongs to that installation.
bool RegistersThisUninstaller(const char* appName) {
    char registered[MAX_PATH], self[MAX_PATH];
    return ReadRegisteredUninstaller(appName, registered) && GetOwnFileName(self) &&
           SamePath(registered, self);
}

}  // namespace

int DeleteUninstallKey(const CUninstall* uninstall) {
    if (!RegistersThisUninstaller(uninstall->AppName)) return 1;
    // An empty name would name the Uninstall key itself.
    // Deleted below the Uninstall key: Wine's ANSI registry calls refuse a path above 260
    // characters, which the Uninstall key and a long AppName make together.
    HKEY opened = nullptr;
    if (!uninstall->AppName[0] ||
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKeyPath, 0, KEY_WRITE, &opened) != ERROR_SUCCESS)
        return 1;
    RegKey parent(opened);
    RegDeleteKeyA(parent.Get(), uninstall->AppName);
    return 1;
}

namespace {

// A batch file of its own in the temporary folder, created new: never a file that is
// already there (a user's, or that of another uninstaller ending at the same moment).
HANDLE CreateOwnBatchFile(const char* tempFolder, char* batchPath) {
    DWORD seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
    for (DWORD attempt = 0; attempt < kBatchNameAttempts; ++attempt) {
        char name[16];
        FormatText(name, sizeof name, kBatchNameFormat,
                   static_cast<unsigned long>(0x100000 | ((seed + attempt) & 0xFFFFF)));
        if (!CopyText(batchPath, MAX_PATH, tempFolder) || !PathAppendA(batchPath, name))
            return INVALID_HANDLE_VALUE;
        HANDLE file = CreateFileA(batchPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD error = GetLastError();
        if (file != INVALID_HANDLE_VALUE ||
            (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS))
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

// The command interpreter: %COMSPEC%, or cmd.exe of the system folder without it.
bool GetCommandInterpreter(char* path) {
    DWORD length = GetEnvironmentVariableA("COMSPEC", path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return true;
    char system[MAX_PATH];
    length = GetSystemDirectoryA(system, sizeof system);
    return length > 0 && length < sizeof system &&
           FormatPath(path, MAX_PATH, "%s\\cmd.exe", system);
}

// Runs the batch file hidden through the command interpreter itself, not through whatever
// program the ".bat" association names, with the temporary folder as working folder:
// on Windows no process's current folder can be removed, and started without one the
// interpreter would inherit the uninstaller's, the folder its "rmdir" removes.
bool RunBatchFile(const char* batchPath, const char* tempFolder) {
    char interpreter[MAX_PATH];
    char commandLine[3 * MAX_PATH];
    // After /c the interpreter drops the first and the last quotation mark of the line:
    // the outer pair goes, the inner pair keeps a path with blanks whole.
    if (!GetCommandInterpreter(interpreter) ||
        !FormatPath(commandLine, sizeof commandLine, "\"%s\" /c \"\"%s\"\"", interpreter,
                    batchPath))
        return false;
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info;
    if (!CreateProcessA(interpreter, commandLine, nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, tempFolder, &startup, &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

}  // namespace

void ScheduleSelfDelete(int removeFolder) {
    char tempFolder[MAX_PATH];
    char batchPath[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, tempFolder);
    if (length == 0 || length >= MAX_PATH) return;
    // The file is created first so that its short name exists when the text names it.
    FileHandle file(CreateOwnBatchFile(tempFolder, batchPath));
    if (!file.Valid()) return;
    char text[kSelfDeleteBatchSize];
    size_t size = ComposeBatchFor(batchPath, removeFolder, text, sizeof text);
    bool complete = size > 0 && WriteWhole(file.Get(), text, static_cast<DWORD>(size));
    file.Reset();
    // Half a script is never run, and a script that cannot be started would stay forever.
    if (!complete || !RunBatchFile(batchPath, tempFolder)) DeleteFileA(batchPath);
}
