// The removal engine: logged files first, then the logged folders left without files, the
// uninstall registry key, and the batch file that deletes the uninstaller once it has ended.
#include <windows.h>

#include <sddl.h>
#include <shlwapi.h>

#include <cstdlib>

#include "handles.h"
#include "module_resources.h"
#include "registered_uninstaller.h"
#include "resource_names.h"
#include "self_delete_batch.h"
#include "text.h"
#include "uninstall.h"
#include "uninstall_key.h"
#include "unique_names.h"
#include "utilities.h"

namespace {

// The batch file's folder and name: "ds1" and five hexadecimal digits, with ".bat" for the
// file; both 8.3 names already, plain ASCII in every code page.
const NewNamePattern kBatchFolderPattern = {"%s\\ds%lx", 0x100000, 0x100000};
const size_t kBatchNameSize = 16;
// Full access for SYSTEM and the administrators, inherited by the file; nothing else.
const char kAdministratorsOnly[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
const char kSelfDeleteImpossible[] =
    "Le chemin %s contient des caractères que l'interpréteur de commandes ne sait pas lire : "
    "le programme de désinstallation ne peut pas se supprimer lui-même.\n\n"
    "Vous pouvez supprimer vous-même le fichier %s et son dossier.";

bool GetOwnFolder(char* folder) {
    if (!GetProgramPath(folder)) return false;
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

// Distinct paths among `paths` (letter case ignored): a log may name a file twice when an
// installation was attempted twice in one run. Sorts the array.
unsigned CountDistinctPaths(const char** paths, unsigned count) {
    if (count == 0) return 0;
    std::qsort(paths, count, sizeof *paths, ComparePathsIgnoringCase);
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

// The ANSI path in the OEM code page, in which the command interpreter reads a batch file;
// false when a character has no OEM form (no best-fit stand-in: it would name another file).
bool ToOemCodePage(const char* path, char* result, int size) {
    wchar_t wide[MAX_PATH];
    int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, wide, MAX_PATH);
    if (length == 0) return false;
    BOOL defaulted = FALSE;
    int written = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide, length, result, size,
                                      nullptr, &defaulted);
    return written > 0 && !defaulted;
}

// The path as the command interpreter reads it from the batch file: in the OEM code page.
// A character without an OEM form takes the short form, where the volume has one and it
// is itself OEM-readable; false otherwise (the line would name another file).
bool BatchFormOf(const char* path, char* result) {
    if (ToOemCodePage(path, result, MAX_PATH)) return true;
    char shortForm[MAX_PATH];
    DWORD length = GetShortPathNameA(path, shortForm, sizeof shortForm);
    return length > 0 && length < sizeof shortForm && ToOemCodePage(shortForm, result, MAX_PATH);
}

// The batch file's text for this uninstaller; 0 when it cannot be composed. `unreadable`
// receives the path that has no form the interpreter can read, when that is the reason.
size_t ComposeBatchFor(const char* batchFolder, const char* batchName, int removeFolder,
                       char* text, size_t size, char* unreadable) {
    unreadable[0] = '\0';
    char self[MAX_PATH], folder[MAX_PATH], system[MAX_PATH];
    UINT systemLength = GetSystemDirectoryA(system, sizeof system);
    if (!GetProgramPath(self) || systemLength == 0 || systemLength >= sizeof system) return 0;
    CopyText(folder, sizeof folder, self);
    PathRemoveFileSpecA(folder);

    char oemSelf[MAX_PATH], oemFolder[MAX_PATH], oemSystem[MAX_PATH], oemBatchFolder[MAX_PATH];
    const char* paths[] = {self, folder, system, batchFolder};
    char* forms[] = {oemSelf, oemFolder, oemSystem, oemBatchFolder};
    for (size_t i = 0; i < sizeof paths / sizeof *paths; ++i) {
        if (!BatchFormOf(paths[i], forms[i])) {
            CopyText(unreadable, MAX_PATH, paths[i]);
            return 0;
        }
    }
    SelfDeleteBatchPaths batch{oemSelf, removeFolder ? oemFolder : nullptr, oemSystem,
                               oemBatchFolder, batchName};
    // The folders around it that the installation made; one without a form the interpreter
    // can read stays behind, as do all of them when they do not fit the text.
    const char* logged[kMaxParents];
    char oemParents[kMaxParents][MAX_PATH];
    const char* parents[kMaxParents];
    size_t found = removeFolder ? LoggedParentsOf(g_uninstall, folder, logged) : 0;
    size_t count = 0;
    for (size_t i = 0; i < found; ++i)
        if (BatchFormOf(logged[i], oemParents[count])) parents[count] = oemParents[count], ++count;
    batch.parents = parents;
    batch.parentCount = count;
    size_t length = ComposeSelfDeleteBatch(text, size, batch);
    if (length == 0 && count > 0) {
        batch.parentCount = 0;
        length = ComposeSelfDeleteBatch(text, size, batch);
    }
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
    return ReadRegisteredUninstaller(appName, registered) && GetProgramPath(self) &&
           SamePath(registered, self);
}

}  // namespace

int DeleteUninstallKey(const CUninstall* uninstall) {
    if (RegistersThisUninstaller(uninstall->AppName)) DeleteUninstallEntry(uninstall->AppName);
    return 1;
}

namespace {

// A folder of its own for the batch file, that only administrators and SYSTEM can write:
// the interpreter reads the file line by line while it runs, and whoever could write it
// could choose what runs next, elevated. Created new in the Windows folder's Temp, whose
// users may add folders but not rename or delete those of others (the user's temporary
// folder would let its owner move ours away and put another in its place).
bool CreateAdministratorsFolder(const char* folder, void* security) {
    return CreateDirectoryA(folder, static_cast<SECURITY_ATTRIBUTES*>(security)) != FALSE;
}

bool CreateBatchFolder(char* folder) {
    char temp[MAX_PATH];
    UINT length = GetWindowsDirectoryA(temp, sizeof temp);
    if (length == 0 || length >= sizeof temp || !PathAppendA(temp, "Temp")) return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kAdministratorsOnly, SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return false;
    SECURITY_ATTRIBUTES security = {sizeof security, descriptor, FALSE};
    // Never a folder that is already there: it might be a user's, with a user's rights.
    bool created =
        CreateUnderNewName(temp, kBatchFolderPattern, folder, CreateAdministratorsFolder, &security);
    LocalFree(descriptor);
    return created;
}

// Runs the batch file hidden through the system folder's command interpreter, by full
// path: COMSPEC comes from the environment, which a standard user sets for their own
// account, elevated processes included. /D skips the registry's AutoRun commands, /V:OFF
// keeps a '!' in a path from being expanded. The file is named bare, from its own folder
// as working folder: a '%' in a path on the command line would be expanded, and there it
// cannot be escaped.
bool RunBatchFile(const char* batchFolder, const char* batchFile) {
    char system[MAX_PATH], interpreter[MAX_PATH], commandLine[2 * MAX_PATH];
    UINT length = GetSystemDirectoryA(system, sizeof system);
    if (length == 0 || length >= sizeof system ||
        !FormatPath(interpreter, sizeof interpreter, "%s\\cmd.exe", system) ||
        !FormatPath(commandLine, sizeof commandLine, "\"%s\" /D /V:OFF /Q /C %s", interpreter,
                    batchFile))
        return false;
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info;
    if (!CreateProcessA(interpreter, commandLine, nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, batchFolder, &startup, &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

// The batch file cannot name a path: the uninstaller says what is left for the user to
// delete, instead of leaving a script that would fail or name another file.
void ReportSelfDeleteImpossible(const char* unreadable) {
    char self[MAX_PATH];
    if (!GetProgramPath(self)) return;
    char text[3 * MAX_PATH];
    FormatText(text, sizeof text, kSelfDeleteImpossible, unreadable, self);
    MessageBoxA(nullptr, text, g_uninstallTitle, MB_OK | MB_ICONINFORMATION);
}

bool WriteBatchFile(const char* path, const char* text, size_t size) {
    FileHandle file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.Valid() && WriteWhole(file.Get(), text, static_cast<DWORD>(size));
}

}  // namespace

void ScheduleSelfDelete(int removeFolder) {
    char folder[MAX_PATH], batchName[kBatchNameSize];
    char batchPath[MAX_PATH] = "", unreadable[MAX_PATH] = "";
    if (!CreateBatchFolder(folder)) return;
    char text[kSelfDeleteBatchSize];
    size_t size = 0;
    bool written = FormatText(batchName, sizeof batchName, "%s.bat", PathFindFileNameA(folder)) &&
                   FormatPath(batchPath, sizeof batchPath, "%s\\%s", folder, batchName) &&
                   (size = ComposeBatchFor(folder, batchName, removeFolder, text, sizeof text,
                                           unreadable)) > 0 &&
                   WriteBatchFile(batchPath, text, size);
    // Half a script is never run, and one that cannot be started would stay forever.
    if (written && RunBatchFile(folder, batchName)) return;
    DeleteFileA(batchPath);
    RemoveDirectoryA(folder);
    if (unreadable[0]) ReportSelfDeleteImpossible(unreadable);
}
