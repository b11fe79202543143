// Applying an installation journal backwards. Every step is safe to repeat, so a start
// that dies while taking a run back is followed by one that finishes the job.
#include "rollback.h"

#include <cstdlib>

#include "../common/handles.h"
#include "../common/install_journal.h"
#include "../common/resource_names.h"
#include "../common/text.h"
#include "../common/uninstall_key.h"
#include "../model/globals.h"
#include "../model/setup_object.h"
#include "journal.h"
#include "kept_files.h"

namespace {

const char kRolledBack[] =
    "Une installation de %s a été interrompue avant la fin. Elle a été annulée : les fichiers "
    "et les réglages qu'elle avait modifiés sont revenus à leur état d'avant.";
const DWORD kLargestJournal = 256u << 20;

using Record = TList<JournalRecord>::Node;

struct Journal {
    unsigned char* bytes = nullptr;
    TList<JournalRecord> records;
    ~Journal() { std::free(bytes); }
};

// The whole file, read through a handle opened without sharing: a live run holds its
// journal open, so this fails for it (ERROR_SHARING_VIOLATION) and succeeds after a death.
bool ReadJournal(HANDLE file, Journal* journal) {
    DWORD size = GetFileSize(file, nullptr);
    if (size == INVALID_FILE_SIZE || size > kLargestJournal) return false;
    journal->bytes = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    DWORD read = 0;
    if (!journal->bytes || !ReadFile(file, journal->bytes, size, &read, nullptr) || read != size)
        return false;
    return ParseJournal(journal->bytes, size, &journal->records);
}

bool Text(const JournalRecord& record, char* buffer) {
    return JournalText(record.text, record.textSize, buffer, MAX_PATH);
}

bool InSnapshot(const Record* present, const char* name) {
    for (const Record* node = present->next; node && node->value.kind == JournalKeyValue; node = node->next) {
        char recorded[16384];
        if (JournalText(node->value.second, node->value.secondSize, recorded, sizeof recorded) &&
            lstrcmpiA(recorded, name) == 0)
            return true;
    }
    return false;
}

// Values the run added go; every value of the snapshot is set as it was.
void RestoreValues(HKEY key, const Record* present) {
    for (DWORD index = 0;;) {
        char name[16384];
        DWORD nameSize = sizeof name;
        if (RegEnumValueA(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (!InSnapshot(present, name) && RegDeleteValueA(key, name) == ERROR_SUCCESS) continue;
        ++index;
    }
    for (const Record* node = present->next; node && node->value.kind == JournalKeyValue; node = node->next) {
        char name[16384];
        if (!JournalText(node->value.second, node->value.secondSize, name, sizeof name)) continue;
        RegSetValueExA(key, name, 0, node->value.valueType, node->value.data,
                       static_cast<DWORD>(node->value.dataSize));
    }
}

void RestoreKey(const Record* present) {
    char appName[MAX_PATH];
    RegKey root(OpenUninstallRoot(KEY_READ | KEY_WRITE, true));
    HKEY opened = nullptr;
    if (!root.Valid() || !Text(present->value, appName) || !appName[0] ||
        RegCreateKeyExA(root.Get(), appName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, &opened, nullptr) != ERROR_SUCCESS)
        return;
    RegKey key(opened);
    RestoreValues(key.Get(), present);
}

void DeleteKey(const JournalRecord& record) {
    char appName[MAX_PATH];
    if (Text(record, appName)) DeleteUninstallEntry(appName);
}

void RestoreKeptFile(const JournalRecord& record, UnrestoredFiles* unrestored) {
    char path[MAX_PATH];
    char keptName[kKeptNameSize];
    if (!Text(record, path) ||
        !JournalText(record.second, record.secondSize, keptName, sizeof keptName))
        return;
    if (!RestoreKept(path, keptName)) unrestored->Add(path, keptName);
}

void Undo(const Record* node, UnrestoredFiles* unrestored) {
    char path[MAX_PATH];
    const JournalRecord& record = node->value;
    switch (record.kind) {
        case JournalNewFile: if (Text(record, path)) DeleteFileA(path); break;
        case JournalNewFolder: if (Text(record, path)) RemoveDirectoryA(path); break;  // only an empty one
        case JournalKeptFile: RestoreKeptFile(record, unrestored); break;
        case JournalKeyAbsent: DeleteKey(record); break;
        case JournalKeyPresent: RestoreKey(node); break;
        default: break;
    }
}

// A finished run leaves only its kept files to delete (a death among those deletions).
void DeleteKeptOf(const JournalRecord& record) {
    char path[MAX_PATH];
    char keptName[kKeptNameSize];
    char keptPath[MAX_PATH];
    if (record.kind == JournalKeptFile && Text(record, path) &&
        JournalText(record.second, record.secondSize, keptName, sizeof keptName) &&
        KeptPathOf(path, keptName, keptPath) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        DeleteFileA(keptPath);
}

// Newest first down to the last commit; the records before it belong to a finished run.
// True when anything had been begun and was taken back.
bool ApplyBackwards(const TList<JournalRecord>& records, UnrestoredFiles* unrestored) {
    const Record* committed = nullptr;
    for (const Record* node = records.tail; node && !committed; node = node->prev)
        if (node->value.kind == JournalCommitted) committed = node;
    bool undone = false;
    for (const Record* node = records.tail; node != committed; node = node->prev) {
        Undo(node, unrestored);
        undone = undone || node->value.kind != JournalApplication;
    }
    for (const Record* node = committed; node; node = node->prev) DeleteKeptOf(node->value);
    return undone;
}

// The journal's name is a digest of AppName: its first record says whose it really is.
bool BelongsTo(const TList<JournalRecord>& records, const char* appName) {
    char named[MAX_PATH];
    const Record* first = records.First();
    return first && first->value.kind == JournalApplication && Text(first->value, named) &&
           lstrcmpiA(named, appName) == 0;
}

void ShowRolledBack(const CSetup* setup, HWND owner, const UnrestoredFiles& unrestored) {
    char text[3072];
    char more[2560];
    FormatText(text, sizeof text, kRolledBack, setup->SetupStrings.DisplayName);
    if (FormatUnrestored(unrestored, more, sizeof more)) {
        size_t length = lstrlenA(text);
        FormatText(text + length, sizeof text - length, "\n\n%s", more);
    }
    MessageBoxA(owner, text, g_wizardTitle, MB_OK | MB_ICONINFORMATION);
}

}  // namespace

bool RollBackInterruptedInstallation(CSetup* setup, HWND owner) {
    char path[MAX_PATH];
    if (!JournalPathFor(setup->SetupStrings.AppName, path, false)) return false;
    FileHandle file(CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!file.Valid()) return false;  // none, or a run that is still going
    Journal journal;
    UnrestoredFiles unrestored;
    bool read = ReadJournal(file.Get(), &journal);
    if (read && !BelongsTo(journal.records, setup->SetupStrings.AppName)) return false;
    // A journal without one whole segment announced nothing: nothing was begun.
    bool undone = read && ApplyBackwards(journal.records, &unrestored);
    file.Reset();
    DeleteFileA(path);
    if (undone) ShowRolledBack(setup, owner, unrestored);
    return undone;
}

void RestoreKeyAndDeleteJournal(const char* path) {
    {
        FileHandle file(CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        Journal journal;
        if (file.Valid() && ReadJournal(file.Get(), &journal)) {
            for (const Record* node = journal.records.tail; node; node = node->prev)
                if (node->value.kind == JournalKeyPresent) RestoreKey(node);
        }
    }
    DeleteFileA(path);
}
