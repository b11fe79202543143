// Making the installation removable: the carried uninstaller written as uninst.exe, the
// uninstall log composed in memory for embedding, and the entry in the system's uninstall
// list.
#include "uninstaller_deployment.h"

#include <shlwapi.h>

#include <cstring>

#include "../common/checked_files.h"
#include "../common/handles.h"
#include "../common/install_journal.h"
#include "../common/module_resources.h"
#include "../common/resource_names.h"
#include "../common/text.h"
#include "../common/uninstall_key.h"
#include "../common/uninstall_log.h"
#include "../common/unique_names.h"
#include "../model/globals.h"
#include "../model/setup_object.h"
#include "installed_items.h"
#include "journal.h"
#include "kept_files.h"
#include "reinstall.h"
#include "version_strings.h"

const char kStagedUninstallerFormat[] = "%s\\~u%lx.tmp";

namespace {

const NewNamePattern kStagedPattern = {kStagedUninstallerFormat, 0, 0x10000};
// A log past 1 GiB (four million items) is refused rather than allocated.
const uint64_t kLargestLog = 1ull << 30;

// Appends the log's pieces to a buffer of the log's exact size; refuses what would not fit.
struct LogBuffer {
    unsigned char* at;
    size_t left;
};

bool AppendToBuffer(void* context, const void* bytes, size_t size) {
    LogBuffer* buffer = static_cast<LogBuffer*>(context);
    if (size > buffer->left) return false;
    std::memcpy(buffer->at, bytes, size);
    buffer->at += size;
    buffer->left -= size;
    return true;
}

// A value of the entry, recorded as the run's in `journal` before it is set (deleted for
// kJournalValueDeleted): the undo puts back the value before only while this one is there.
// The registry's error, or the journal's when the record could not be written (nothing
// is set then).
LONG SetRecordedValue(RunJournal* journal, HKEY key, const char* name, DWORD type, const void* data, DWORD size) {
    if (!journal->KeyWriting(name, type, data, size)) {
        DWORD error = GetLastError();
        return static_cast<LONG>(error ? error : ERROR_WRITE_FAULT);
    }
    if (type == kJournalValueDeleted) return RegDeleteValueA(key, name);
    return RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
}

LONG SetStringValue(RunJournal* journal, HKEY key, const char* name, const char* text) {
    return SetRecordedValue(journal, key, name, REG_SZ, text, static_cast<DWORD>(lstrlenA(text) + 1));
}

void SetDwordValue(RunJournal* journal, HKEY key, const char* name, DWORD value) {
    SetRecordedValue(journal, key, name, REG_DWORD, &value, sizeof value);
}

// The icon of the list entry: the program the shortcuts start (InstallDir and the first
// file's name, as the shortcuts form it), or uninst.exe for a setup without shortcuts,
// whose first file need not be a program.
bool EntryIconPath(const CSetup* setup, const char* uninstaller, char* path) {
    auto* first = setup->FileList.First();
    if (setup->SetupOptions.NoShortcuts || !first) return CopyText(path, MAX_PATH, uninstaller);
    char name[kPathSize];
    CopySlot(name, sizeof name, first->value.name, kPathSize);
    return JoinPath(path, setup->SetupStrings.InstallDir, name);
}

// KiB of the installed files, rounded up; a sum past 4 GiB is shown as the largest value.
DWORD InstalledKibibytes(const CSetup* setup) {
    unsigned long long bytes = 0;
    for (auto* node = setup->FileList.First(); node; node = node->next) bytes += node->value.size;
    unsigned long long kibibytes = (bytes + 1023) / 1024;
    return kibibytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(kibibytes);
}

// A string of the setup program's own version resource, or no value at all: a value left
// by an earlier installation would show a version or publisher this setup does not have.
void SetVersionValue(RunJournal* journal, HKEY key, const char* valueName, const char* versionString) {
    char self[MAX_PATH];
    char text[kPathSize];
    if (GetProgramPath(self) && ReadVersionString(self, versionString, text, sizeof text))
        SetStringValue(journal, key, valueName, text);
    else
        SetRecordedValue(journal, key, valueName, kJournalValueDeleted, nullptr, 0);
}

// Everything the installed-programs list shows and offers beside the name and the command.
void DescribeEntry(const CSetup* setup, RunJournal* journal, HKEY key, const char* uninstaller) {
    char icon[MAX_PATH];
    if (EntryIconPath(setup, uninstaller, icon)) SetStringValue(journal, key, "DisplayIcon", icon);
    SetVersionValue(journal, key, "DisplayVersion", "ProductVersion");
    SetVersionValue(journal, key, "Publisher", "CompanyName");
    SetStringValue(journal, key, "InstallLocation", setup->SetupStrings.InstallDir);
    SetDwordValue(journal, key, "EstimatedSize", InstalledKibibytes(setup));
    // One setup installs one way: the list offers no Modify and no Repair command.
    SetDwordValue(journal, key, "NoModify", 1);
    SetDwordValue(journal, key, "NoRepair", 1);
}

// A file cut short is no file: closed, deleted, its name cleared; the write's error stays
// the thread's last error for the caller's message. Always 0.
int DiscardCutFile(FileHandle* file, char* path) {
    DWORD error = GetLastError();
    DeleteByHandle(file->Get());
    file->Reset();
    path[0] = '\0';
    SetLastError(error ? error : ERROR_WRITE_FAULT);
    return 0;
}

// The staged file at the name the journal planned, so that a run that dies leaves none
// behind (created new: never a file that exists), or at a new name of its own.
// Recorded as the run's before any byte is written.
HANDLE CreateStagedFile(const CSetup* setup, RunJournal* journal, const char* planned, char* stagedPath) {
    FileHandle file(planned[0] && CopyText(stagedPath, MAX_PATH, planned)
                        ? CreateNewWithoutFollowing(stagedPath, GENERIC_WRITE | FILE_READ_ATTRIBUTES)
                        : CreateFileOfNewName(setup->SetupStrings.InstallDir, kStagedPattern, stagedPath));
    if (!file.Valid()) return INVALID_HANDLE_VALUE;
    if (!journal->Making(stagedPath, file.Get())) {
        DiscardCutFile(&file, stagedPath);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE made = file.Get();
    file.Release();
    return made;
}

// The staged uninstaller, with its log, renamed to uninst.exe through a handle to it; both
// names are recorded with its identity first, so that the undo finds it under either.
bool MoveStagedInPlace(RunJournal* journal, const char* stagedPath, const char* path) {
    // Whatever took the name since uninst.exe was kept aside (a folder) stays, and this fails.
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    FileHandle staged(OpenWithoutFollowing(stagedPath, DELETE | FILE_READ_ATTRIBUTES));
    FileIdentity identity;
    if (!staged.Valid() || !journal->Made(stagedPath, staged.Get()) || !journal->Made(path, staged.Get()) ||
        !ReadIdentity(staged.Get(), &identity) || !RenameByHandle(staged.Get(), path))
        return false;
    journal->NotePlacedUninstaller(identity);
    return true;
}

}  // namespace

int DeployUninstaller(CSetup* setup, RunJournal* journal, const char* planned, char* stagedPath) {
    stagedPath[0] = '\0';
    ModuleResource image(g_hInstance, MAKEINTRESOURCEA(kUninstallerResourceId),
                         kUninstallerResourceType);
    if (image.status != ModuleResource::Ready) {
        SetLastError(image.error ? image.error : ERROR_RESOURCE_NOT_FOUND);
        return 0;
    }
    if (!CreateRecordedFolder(setup, setup->SetupStrings.InstallDir) && GetLastError() == kReachedThroughLink)
        return 0;
    FileHandle file(CreateStagedFile(setup, journal, planned, stagedPath));
    if (!file.Valid()) {
        stagedPath[0] = '\0';
        return 0;
    }
    // Its identity changes again with the log embedded: it is recorded once more before it is placed.
    if (WriteWhole(file.Get(), image.bytes, image.size)) return 1;
    return DiscardCutFile(&file, stagedPath);
}

int PlaceUninstaller(RunJournal* journal, const PlannedPath& uninstaller, const char* stagedPath) {
    const char* path = uninstaller.path;
    // An earlier uninst.exe is kept aside, to come back if the run does not succeed (a
    // folder of that name stays, and the move below fails on it).
    DWORD attributes = GetFileAttributesA(path);
    bool earlier = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (earlier && !KeepAside(journal, path, uninstaller.keptName)) {
        DWORD error = GetLastError();
        DeleteWithoutFollowing(stagedPath);
        SetLastError(error);
        return 0;
    }
    if (!MoveStagedInPlace(journal, stagedPath, path)) {
        DWORD error = GetLastError();
        DeleteWithoutFollowing(stagedPath);
        SetLastError(error);
        return 0;
    }
    return 1;
}

UninstallLogBytes::~UninstallLogBytes() {
    if (bytes) HeapFree(GetProcessHeap(), 0, bytes);
}

int ComposeUninstallLog(CSetup* setup, UninstallLogBytes* log) {
    TList<InstalledItem> items;
    if (!ComposeLogItems(setup, &items)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    uint64_t size = UninstallLogSize(static_cast<uint32_t>(items.Count()));
    if (size > kLargestLog) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    log->bytes = HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(size));
    if (!log->bytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    log->size = static_cast<DWORD>(size);
    UninstallLogNames names;
    std::memcpy(names.AppName, setup->SetupStrings.AppName, kPathSize);
    std::memcpy(names.DisplayName, setup->SetupStrings.DisplayName, kPathSize);
    std::memcpy(names.ExtraString, setup->SetupStrings.ExtraString, kPathSize);
    LogBuffer buffer{static_cast<unsigned char*>(log->bytes), log->size};
    if (WriteUninstallLogTo(names, items, AppendToBuffer, &buffer) && buffer.left == 0) return 1;
    SetLastError(ERROR_INVALID_DATA);  // the writer and the size disagree: no log at all
    return 0;
}

int RegisterUninstall(CSetup* setup, RunJournal* journal) {
    const SetupStringSlots& strings = setup->SetupStrings;
    char uninstaller[MAX_PATH];
    char quoted[MAX_PATH + 2];
    // An empty name would put the values on the Uninstall key itself.
    if (!strings.AppName[0] || !UninstallerPath(setup, uninstaller)) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    // Quoted, or the system would try "C:\Program.exe" for a path with blanks.
    FormatText(quoted, sizeof quoted, "\"%s\"", uninstaller);

    // The registry's error codes become the thread's last error for the caller's message.
    RegKey parent(OpenUninstallRoot(KEY_CREATE_SUB_KEY, true));
    if (!parent.Valid()) return 0;
    HKEY created = nullptr;
    LONG status = RegCreateKeyExA(parent.Get(), strings.AppName, 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_WRITE, nullptr, &created, nullptr);
    if (status != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(status));
        return 0;
    }
    RegKey key(created);
    // Without these two the entry can neither be shown nor start the removal.
    status = SetStringValue(journal, key.Get(), "DisplayName", strings.DisplayName);
    if (status == ERROR_SUCCESS) status = SetStringValue(journal, key.Get(), "UninstallString", quoted);
    if (status != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(status));
        return 0;
    }
    DescribeEntry(setup, journal, key.Get(), uninstaller);
    return 1;
}
