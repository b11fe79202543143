// The removal engine: logged files first, then the logged folders left without files, the
// uninstall registry key, and the batch file that deletes the uninstaller once it has ended.
#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>

#include "handles.h"
#include "self_delete_batch.h"
#include "text.h"
#include "uninstall.h"
#include "utilities.h"

namespace {

const char kUninstallRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kBatchName[] = "temp_001.bat";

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

// Deletes a file that exists, resetting its attributes when they refuse the deletion; false
// when there was no such file. Deleting first spares two file-system calls per file (the
// existence test and the attribute reset); what is left on disk is the same either way.
bool DeleteExistingFile(const char* path) {
    if (DeleteFileA(path)) return true;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || !PathFileExistsA(path))
        return false;
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);  // read-only, hidden, system
    DeleteFileA(path);
    return true;
}

// Deletes every logged file that exists, one line per file in the dialog's list.
void RemoveLoggedFiles(const CUninstall& uninstall, HWND list) {
    ListLines lines(list);
    for (auto* node = uninstall.Items.First(); node; node = uninstall.Items.Next(node)) {
        const InstalledItem& item = node->value;
        if (item.isFolder || !DeleteExistingFile(item.path)) continue;
        char line[kPathSize + 2];  // a whole path and CR LF: never cut
        FormatText(line, sizeof line, "%s\r\n", item.path);
        lines.Add(line);
    }
}

// Runs after every file is gone, so a folder goes once nothing is left below it.
void RemoveLoggedFolders(const CUninstall& uninstall) {
    for (auto* node = uninstall.Items.First(); node; node = uninstall.Items.Next(node)) {
        const InstalledItem& item = node->value;
        if (item.isFolder && PathIsDirectoryA(item.path)) RemoveEmptyFolderTree(item.path);
    }
}

// 2 when at most the uninstaller itself is left in its folder tree, 1 otherwise.
int UninstallerFolderResult() {
    char folder[MAX_PATH];
    if (!GetOwnFolder(folder)) return 1;
    return CountFolderFiles(folder, 1) <= 1 ? 2 : 1;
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
    return ComposeSelfDeleteBatch(text, size, shortSelf, removeFolder ? shortFolder : nullptr,
                                  shortBatch);
}

}  // namespace

int RemoveInstalledItems(CUninstall* uninstall, HWND dialog) {
    if (uninstall->NotLoaded) return 0;
    RemoveLoggedFiles(*uninstall, GetDlgItem(dialog, IDC_DELETEDFILES));
    RemoveLoggedFolders(*uninstall);
    DeleteUninstallKey(uninstall);
    return UninstallerFolderResult();
}

int DeleteUninstallKey(const CUninstall* uninstall) {
    // An empty name would name the Uninstall key itself.
    // Deleted below the Uninstall key: Wine's ANSI registry calls refuse a path above 260
    // characters, which the Uninstall key and a long AppName make together.
    HKEY opened = nullptr;
    if (!uninstall->AppName[0] ||
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallRoot, 0, KEY_WRITE, &opened) != ERROR_SUCCESS)
        return 1;
    RegKey parent(opened);
    RegDeleteKeyA(parent.Get(), uninstall->AppName);
    return 1;
}

void ScheduleSelfDelete(int removeFolder) {
    char batchPath[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, batchPath);
    if (length == 0 || length >= MAX_PATH || !PathAppendA(batchPath, kBatchName)) return;
    // The file is created first so that its short name exists when the text names it.
    FileHandle file(CreateFileA(batchPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return;
    char text[kSelfDeleteBatchSize];
    size_t size = ComposeBatchFor(batchPath, removeFolder, text, sizeof text);
    DWORD written = 0;
    bool complete = size > 0 && WriteFile(file.Get(), text, static_cast<DWORD>(size), &written,
                                          nullptr) && written == size;
    file.Reset();
    if (!complete) {
        DeleteFileA(batchPath);  // half a script is never run
        return;
    }
    ShellExecuteA(nullptr, "open", batchPath, nullptr, nullptr, SW_HIDE);
}
