// The removal engine: logged files first, then the logged folders left without files, the
// uninstall registry key, and the batch file that deletes the uninstaller once it has ended.
#include <windows.h>

#include <shlwapi.h>

#include <cstdlib>

#include "checked_files.h"
#include "folder_security.h"
#include "handles.h"
#include "little_endian.h"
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

// The logged items a pass could not delete, kept to be counted once each (a log may name a
// path twice when an installation was attempted twice in one run) and the first named.
class ItemsLeft {
public:
    explicit ItemsLeft(int capacity)
        : paths(capacity > 0 ? static_cast<const char**>(
                                   HeapAlloc(GetProcessHeap(), 0, capacity * sizeof(const char*)))
                             : nullptr),
          capacity(capacity > 0 ? static_cast<unsigned>(capacity) : 0), count(0), first(nullptr) {}
    ~ItemsLeft() {
        if (paths) HeapFree(GetProcessHeap(), 0, paths);
    }
    ItemsLeft(const ItemsLeft&) = delete;
    ItemsLeft& operator=(const ItemsLeft&) = delete;

    void Add(const char* path) {
        if (!first) first = path;
        if (paths && count < capacity) paths[count] = path;
        ++count;
    }
    // Each path once; without memory for the list, a path named twice counts twice: a
    // count, not a cut.
    unsigned Distinct() { return paths ? CountDistinctPaths(paths, count) : count; }
    // Keeps only the paths `keep` accepts (the first is looked for again among them).
    template <typename Keep>
    void Filter(Keep keep) {
        if (!paths) return;
        unsigned kept = 0;
        first = nullptr;
        for (unsigned i = 0; i < count; ++i)
            if (keep(paths[i])) {
                if (!first) first = paths[i];
                paths[kept++] = paths[i];
            }
        count = kept;
    }
    const char* First() const { return first; }

private:
    const char** paths;
    unsigned capacity;
    unsigned count;
    const char* first;
};

// Deletes every logged file that exists, one line per file in the dialog's list. Each goes
// through a handle opened without following a link (see DeleteLoggedItem): one reached
// through a link, or a link in its place, is set aside and left alone; one the system
// refuses (in use) is left for a second run.
void RemoveLoggedFiles(const CUninstall& uninstall, HWND list, ItemsLeft* refused, ItemsLeft* aside) {
    ListLines lines(list);
    FolderForms forms;  // the log lists a folder's files together
    for (auto* node = uninstall.Items.First(); node; node = uninstall.Items.Next(node)) {
        const InstalledItem& item = node->value;
        if (item.isFolder) continue;
        CheckedOutcome outcome = DeleteLoggedItem(item.path, false, &forms);
        if (outcome == CheckedAbsent) continue;
        if (outcome == CheckedChanged) aside->Add(item.path);
        if (outcome == CheckedFailed) refused->Add(item.path);
        if (outcome != CheckedDone) continue;  // not in the list of deleted files: still there
        char line[kPathSize + 2];  // a whole path and CR LF: never cut
        FormatText(line, sizeof line, "%s\r\n", item.path);
        lines.Add(line);
    }
}

int CompareLongestFirst(const void* a, const void* b) {
    return lstrlenA(*static_cast<const char* const*>(b)) -
           lstrlenA(*static_cast<const char* const*>(a));
}

// Runs after every file is gone. Only the logged folders go, innermost first (a folder's
// path is longer than its parent's), each once empty: a folder the user made inside stays,
// and with it the folders around it. A link in a logged folder's place is set aside.
void RemoveLoggedFolders(const CUninstall& uninstall, ItemsLeft* aside) {
    const int items = uninstall.Items.Count();
    const char** folders = static_cast<const char**>(
        items ? HeapAlloc(GetProcessHeap(), 0, items * sizeof(const char*)) : nullptr);
    if (!folders) return;  // nothing deleted: every folder stays, which loses nothing
    size_t count = 0;
    for (auto* node = uninstall.Items.First(); node; node = uninstall.Items.Next(node))
        if (node->value.isFolder) folders[count++] = node->value.path;
    std::qsort(folders, count, sizeof *folders, CompareLongestFirst);
    for (size_t i = 0; i < count; ++i)
        if (DeleteLoggedItem(folders[i], true) == CheckedChanged) aside->Add(folders[i]);
    HeapFree(GetProcessHeap(), 0, folders);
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

// The batch file's text for the uninstaller's copy running it: it names that copy and its
// own folder, nothing else; 0 when it cannot be composed. `unreadable` receives the path
// that has no form the interpreter can read, when that is the reason.
size_t ComposeBatchFor(const char* batchFolder, const char* batchName, char* text, size_t size,
                       char* unreadable) {
    unreadable[0] = '\0';
    char self[MAX_PATH], system[MAX_PATH];
    UINT systemLength = GetSystemDirectoryA(system, sizeof system);
    if (!GetProgramPath(self) || systemLength == 0 || systemLength >= sizeof system) return 0;
    char oemSelf[MAX_PATH], oemSystem[MAX_PATH], oemBatchFolder[MAX_PATH];
    const char* paths[] = {self, system, batchFolder};
    char* forms[] = {oemSelf, oemSystem, oemBatchFolder};
    for (size_t i = 0; i < sizeof paths / sizeof *paths; ++i) {
        if (!BatchFormOf(paths[i], forms[i])) {
            CopyText(unreadable, MAX_PATH, paths[i]);
            return 0;
        }
    }
    SelfDeleteBatchPaths batch{oemSelf, nullptr, oemSystem, oemBatchFolder, batchName};
    return ComposeSelfDeleteBatch(text, size, batch);
}

}  // namespace

int RemoveInstalledItems(CUninstall* uninstall, HWND dialog) {
    if (uninstall->NotLoaded) return RemovalNotLoaded;
    const int items = uninstall->Items.Count();
    ItemsLeft refused(items), aside(items);
    RemoveLoggedFiles(*uninstall, GetDlgItem(dialog, IDC_DELETEDFILES), &refused, &aside);
    RemoveLoggedFolders(*uninstall, &aside);
    uninstall->ItemsAside = aside.Distinct();
    CopyText(uninstall->FirstItemAside, kPathSize, aside.First() ? aside.First() : "");
    // A file named twice may have gone at its second row: only what is still there is left.
    FileIdentity present;
    refused.Filter([&present](const char* path) { return IdentityAt(path, &present); });
    // A file left behind (in use, refused) keeps the key and uninst.exe, so that a second
    // run, once the file is free, can still remove it; without them nothing ever would.
    // An item set aside is not such a file: a second run would find the same link.
    uninstall->FilesLeft = refused.Distinct();
    CopyText(uninstall->FirstFileLeft, kPathSize, refused.First() ? refused.First() : "");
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
    FolderSecurity security(AdministratorsOnlyAccess);
    // Never a folder that is already there: it might be a user's, with a user's rights.
    return security.Attributes() &&
           CreateUnderNewName(temp, kBatchFolderPattern, folder, CreateAdministratorsFolder, security.Attributes());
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

namespace {

// The uninstaller's own removal. The installed uninst.exe cannot delete itself while it
// runs, and a batch file naming it would follow whatever a user puts at its path once it
// has ended (its folder moved aside and a junction to a system folder put in its place).
// So it copies itself into the administrators-only folder made for the batch and starts the
// copy as a finisher: the copy waits for it to end, deletes it through a handle opened
// without following a link, while it is still the file that ran, then the installation's
// folders it made once empty, each checked the same way; and last a batch file naming only
// the copy and that folder deletes them.

const char kFinisherSwitch[] = "/finish ";
// The finisher waits this long for the uninstaller to end, then goes on (a deletion it
// refuses leaves the file, nothing else).
const DWORD kFinisherWaitMs = 5 * 60 * 1000;
const DWORD kCopyChunk = 64 * 1024;

void ToHex(const unsigned char* bytes, size_t count, char* text) {
    const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < count; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 15];
    }
    text[2 * count] = '\0';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads `count` bytes written by ToHex; advances `text` past them.
bool FromHex(const char** text, unsigned char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        int high = HexDigit((*text)[2 * i]), low = high < 0 ? -1 : HexDigit((*text)[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<unsigned char>(high << 4 | low);
    }
    *text += 2 * count;
    return true;
}

// What the uninstaller hands its finisher, on the finisher's command line.
struct FinisherOrders {
    HANDLE uninstallerProcess;  // inherited, SYNCHRONIZE: signalled when it has ended
    bool removeFolder;          // its folder (and the logged ones around it) go once empty
    FileIdentity uninstaller;   // the file that ran
    char path[MAX_PATH];        // where it ran from
};

// "/finish <handle> <0|1> <identity> <path>": handle and identity in hexadecimal digits,
// the path as the rest of the line (it holds no quotation mark).
bool FormatFinisherCommand(char* line, size_t size, const char* finisher, const FinisherOrders& orders) {
    unsigned char bytes[kFileIdentityBytes];
    WriteFileIdentity(bytes, orders.uninstaller);
    char identity[2 * kFileIdentityBytes + 1];
    ToHex(bytes, sizeof bytes, identity);
    uint32_t handleValue = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(orders.uninstallerProcess));
    unsigned char handleBytes[4];
    WriteLittleEndian32(handleBytes, handleValue);
    char handle[9];
    ToHex(handleBytes, sizeof handleBytes, handle);
    return FormatPath(line, size, "\"%s\" %s%s %d %s %s", finisher, kFinisherSwitch, handle,
                      orders.removeFolder ? 1 : 0, identity, orders.path);
}

bool ParseFinisherCommand(const char* arguments, FinisherOrders* orders) {
    const int switchLength = lstrlenA(kFinisherSwitch);
    if (!arguments || StrCmpNA(arguments, kFinisherSwitch, switchLength) != 0) return false;
    const char* p = arguments + switchLength;
    unsigned char handleBytes[4], bytes[kFileIdentityBytes];
    if (!FromHex(&p, handleBytes, sizeof handleBytes) || *p++ != ' ' || (*p != '0' && *p != '1'))
        return false;
    orders->removeFolder = *p++ == '1';
    if (*p++ != ' ' || !FromHex(&p, bytes, sizeof bytes) || *p++ != ' ') return false;
    orders->uninstallerProcess =
        reinterpret_cast<HANDLE>(static_cast<uintptr_t>(ReadLittleEndian32(handleBytes)));
    orders->uninstaller = ReadFileIdentity(bytes);
    return *p && CopyText(orders->path, sizeof orders->path, p);
}

// Copies the running uninstaller into `folder`, read through a handle that reached it by its
// own path and is still the file that started (`started`): a file put at its path since
// then, or a link to one, is never copied into the administrators' folder to run there.
bool CopySelfInto(const char* folder, const FileIdentity& started, char* copy, FileIdentity* copied) {
    char self[MAX_PATH];
    if (!GetProgramPath(self) ||
        !FormatPath(copy, MAX_PATH, "%s\\%s.exe", folder, PathFindFileNameA(folder)))
        return false;
    FileHandle source(OpenWithoutFollowing(self, GENERIC_READ | FILE_READ_ATTRIBUTES));
    if (!source.Valid() || IsLinkHandle(source.Get()) || !ReadIdentity(source.Get(), copied) ||
        !SameIdentity(*copied, started))
        return false;
    FileHandle target(CreateFileA(copy, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    void* buffer = HeapAlloc(GetProcessHeap(), 0, kCopyChunk);
    bool whole = target.Valid() && buffer;
    for (DWORD read = 0; whole; ) {
        whole = ReadFile(source.Get(), buffer, kCopyChunk, &read, nullptr) != FALSE;
        if (!whole || read == 0) break;
        whole = WriteWhole(target.Get(), buffer, read);
    }
    if (buffer) HeapFree(GetProcessHeap(), 0, buffer);
    return whole;
}

// Starts the copy as finisher, handing it a handle to this process to wait on.
bool StartFinisher(const char* finisher, const char* folder, FinisherOrders* orders) {
    HANDLE self = GetCurrentProcess();
    if (!DuplicateHandle(self, self, self, &orders->uninstallerProcess, SYNCHRONIZE, TRUE, 0)) return false;
    char line[3 * MAX_PATH];
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    bool started = FormatFinisherCommand(line, sizeof line, finisher, *orders) &&
                   CreateProcessA(finisher, line, nullptr, nullptr, TRUE, 0, nullptr, folder, &startup, &info);
    CloseHandle(orders->uninstallerProcess);
    if (!started) return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

// The finisher's own end: the batch file, in the finisher's folder, deletes the finisher
// and that folder once it has ended.
void ScheduleFinisherRemoval() {
    char self[MAX_PATH], folder[MAX_PATH], batchName[kBatchNameSize];
    char batchPath[MAX_PATH] = "", unreadable[MAX_PATH] = "";
    if (!GetOwnFolder(folder) || !GetProgramPath(self)) return;
    char text[kSelfDeleteBatchSize];
    size_t size = 0;
    bool written = FormatText(batchName, sizeof batchName, "%s.bat", PathFindFileNameA(folder)) &&
                   FormatPath(batchPath, sizeof batchPath, "%s\\%s", folder, batchName) &&
                   (size = ComposeBatchFor(folder, batchName, text, sizeof text, unreadable)) > 0 &&
                   WriteBatchFile(batchPath, text, size);
    // Half a script is never run, and one that cannot be started would stay forever.
    if (written && RunBatchFile(folder, batchName)) return;
    DeleteFileA(batchPath);
    if (unreadable[0]) ReportSelfDeleteImpossible(unreadable);
}

// The installed uninstaller, once it has ended: still held for a moment after its end (the
// system releases its file), so tried again a second apart, a bounded number of times.
CheckedOutcome DeleteEndedUninstaller(const FinisherOrders& orders) {
    WaitForSingleObject(orders.uninstallerProcess, kFinisherWaitMs);
    CloseHandle(orders.uninstallerProcess);
    CheckedOutcome outcome = CheckedFailed;
    for (int attempt = 0; attempt < kSelfDeleteAttempts; ++attempt) {
        if (attempt) Sleep(1000);
        outcome = DeleteIfUnchanged(orders.path, orders.uninstaller);
        if (outcome != CheckedFailed) break;
    }
    return outcome;
}

// Its folder, when the installation made it, and the logged folders around it, innermost
// first: each only while it is a real folder reached by its own path, and empty.
void RemoveUninstallerFolders(const char* uninstaller) {
    char folder[MAX_PATH];
    CopyText(folder, sizeof folder, uninstaller);
    PathRemoveFileSpecA(folder);
    if (!IsLoggedFolder(g_uninstall, folder) || DeleteLoggedItem(folder, true) != CheckedDone) return;
    const char* parents[kMaxParents];
    size_t count = LoggedParentsOf(g_uninstall, folder, parents);
    for (size_t i = 0; i < count; ++i) DeleteLoggedItem(parents[i], true);
}

}  // namespace

void ScheduleSelfDelete(int removeFolder) {
    char folder[MAX_PATH], finisher[MAX_PATH] = "";
    if (!g_uninstall.OwnFileKnown || !CreateBatchFolder(folder)) return;
    FinisherOrders orders;
    orders.removeFolder = removeFolder != 0;
    if (GetProgramPath(orders.path) &&
        CopySelfInto(folder, g_uninstall.OwnFile, finisher, &orders.uninstaller) &&
        StartFinisher(finisher, folder, &orders))
        return;
    if (finisher[0]) DeleteFileA(finisher);
    RemoveDirectoryA(folder);
}

bool RunAsFinisher(const char* arguments) {
    FinisherOrders orders;
    if (!ParseFinisherCommand(arguments, &orders)) return false;
    LoadUninstallLog(&g_uninstall);  // the copy's own log: the same bytes as the uninstaller's
    if (DeleteEndedUninstaller(orders) == CheckedDone && orders.removeFolder)
        RemoveUninstallerFolders(orders.path);
    ScheduleFinisherRemoval();
    return true;
}

void RecordOwnFile(CUninstall* uninstall) {
    char self[MAX_PATH];
    uninstall->OwnFileKnown = GetProgramPath(self) && IdentityAt(self, &uninstall->OwnFile);
}
