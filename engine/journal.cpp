// Writing the installation journal: one segment per step, each flushed once before the
// step begins, and a record of each thing made as it is made.
#include "journal.h"

#include <shlwapi.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "../common/file_digest.h"
#include "../common/install_journal.h"
#include "../common/checked_files.h"
#include "../common/journal_replay.h"
#include "../common/module_resources.h"
#include "../common/text.h"
#include "../common/uninstall_key.h"
#include "../model/setup_object.h"
#include "installed_items.h"
#include "shortcuts.h"
#include "uninstaller_deployment.h"

namespace {

const int kTagTries = 8;
// Kept names announced apart from a plan are numbered from here, past any file index.
const unsigned long kAnnouncedNumbers = 0x80000000ul;

bool Exists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsFile(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

unsigned long NewTag() {
    static unsigned long runs = 0;
    return (GetTickCount() ^ (GetCurrentProcessId() << 4) ^ (++runs * 0x9E37)) & 0xFFFF;
}

void StartSegment(const CSetup* setup, JournalSegment* segment) {
    segment->AddPair(JournalApplication, setup->SetupStrings.AppName, setup->SetupStrings.DisplayName);
}

// The folders of `folder`'s chain that do not exist yet, outermost first; true when
// `folder` itself is one of them.
bool AddMissingFolders(JournalSegment* segment, const char* folder) {
    char path[MAX_PATH];
    int lengths[MAX_PATH / 2];
    int count = 0;
    if (!CopyText(path, sizeof path, folder)) return false;
    PathRemoveBackslashA(path);
    while (count < MAX_PATH / 2 && !Exists(path)) {
        lengths[count++] = lstrlenA(path);
        if (!CutToParent(path)) break;
    }
    const bool missing = count > 0;
    while (count > 0) {
        CopyText(path, sizeof path, folder);
        path[lengths[--count]] = '\0';
        segment->AddText(JournalNewFolder, path);
    }
    return missing;
}

// A file about to be written: new (`keptName` emptied), or kept aside under `keptName`
// (false when that name is taken, so that the caller tries another tag). In a folder the
// run makes, a file is new without a look.
bool AddFile(JournalSegment* segment, const char* path, char* keptName, bool folderIsNew = false) {
    if (folderIsNew || !IsFile(path)) {
        keptName[0] = '\0';
        segment->AddText(JournalNewFile, path);
        return true;
    }
    char keptPath[MAX_PATH];
    if (!KeptPathOf(path, keptName, keptPath) || Exists(keptPath)) return false;
    segment->AddKeptFile(path, keptName);
    return true;
}

// The table's paths laid end to end, each with its terminator: the plan's text at most.
size_t CopyTextBound(const CSetup* setup) {
    const size_t installDir = std::strlen(setup->SetupStrings.InstallDir);
    size_t bound = 0;
    for (auto* node = setup->FileList.First(); node; node = node->next) {
        char slot[kPathSize];
        size_t row = installDir + 3;  // two separators and the terminator
        CopySlot(slot, sizeof slot, node->value.folder, kPathSize);
        row += std::strlen(slot);
        CopySlot(slot, sizeof slot, node->value.name, kPathSize);
        row += std::strlen(slot);
        bound += row < MAX_PATH ? row : MAX_PATH;
    }
    return bound;
}

// One plan of the copy with `tag`; false when a kept name of that tag is taken.
bool PlanCopyWith(const CSetup* setup, unsigned long tag, JournalSegment* segment, CopyPlan* plan) {
    const char* installDir = setup->SetupStrings.InstallDir;
    StartSegment(setup, segment);
    const bool installDirIsNew = AddMissingFolders(segment, installDir);
    bool folderIsNew = installDirIsNew;
    char lastFolder[MAX_PATH] = "";
    size_t index = 0;
    for (auto* node = setup->FileList.First(); node; node = node->next, ++index) {
        char folder[kPathSize];
        char name[kPathSize];
        char path[MAX_PATH];
        CopySlot(folder, sizeof folder, node->value.folder, kPathSize);
        CopySlot(name, sizeof name, node->value.name, kPathSize);
        CopyText(path, sizeof path, installDir);
        if (folder[0] && !AppendPath(path, folder)) break;  // the copy stops here too
        const size_t folderLength = folder[0] ? static_cast<size_t>(lstrlenA(path)) : 0;
        if (!folder[0]) {
            folderIsNew = installDirIsNew;
        } else if (lstrcmpiA(path, lastFolder) != 0) {
            folderIsNew = AddMissingFolders(segment, path);
            CopyText(lastFolder, sizeof lastFolder, path);
        }
        char keptName[kKeptNameSize];
        if (!AppendPath(path, name) || !FormKeptName(tag, index, keptName)) break;
        if (!AddFile(segment, path, keptName, folderIsNew)) return false;
        if (!plan->Add(path, folderLength, keptName)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
    }
    return true;
}

bool PlanFinishFile(JournalSegment* segment, const char* path, unsigned long tag, unsigned long* number,
                    PlannedPath* planned) {
    return FormKeptName(tag, (*number)++, planned->keptName) && CopyText(planned->path, sizeof planned->path, path) &&
           AddFile(segment, path, planned->keptName);
}

// The shortcuts the user chose, in the log's order: desktop, Start menu, Programs menu.
bool ShortcutChosen(const CSetup* setup, int kind) {
    if (setup->SetupOptions.NoShortcuts) return false;
    if (kind == LinkDesktop) return setup->SetupOptions.DesktopShortcut != 0;
    return kind == LinkStartMenu ? setup->StartMenuShortcut != 0 : setup->ProgramsShortcut != 0;
}

bool PlanShortcuts(const CSetup* setup, JournalSegment* segment, unsigned long tag, unsigned long* number,
                   FinishPlan* plan) {
    for (int kind = LinkDesktop; kind <= LinkPrograms; ++kind) {
        PlannedShortcut& shortcut = plan->shortcuts[plan->shortcutCount];
        char path[MAX_PATH];
        if (!ShortcutChosen(setup, kind) || !ShortcutPlace(setup, kind, shortcut.folder, path)) continue;
        shortcut.kind = kind;
        AddMissingFolders(segment, shortcut.folder);
        if (!PlanFinishFile(segment, path, tag, number, &shortcut.file)) return false;
        ++plan->shortcutCount;
    }
    return true;
}

// The staged uninstaller's name, free now, and uninst.exe as new or kept aside.
bool PlanUninstaller(const CSetup* setup, JournalSegment* segment, unsigned long tag, unsigned long* number,
                     FinishPlan* plan) {
    const char* installDir = setup->SetupStrings.InstallDir;
    AddMissingFolders(segment, installDir);
    char uninstaller[MAX_PATH];
    if (!FormatPath(plan->staged, MAX_PATH, kStagedUninstallerFormat, installDir, tag) || Exists(plan->staged) ||
        !UninstallerPath(setup, uninstaller))
        return false;
    segment->AddText(JournalNewFile, plan->staged);
    return PlanFinishFile(segment, uninstaller, tag, number, &plan->uninstaller);
}

void AddKeyValues(HKEY key, JournalSegment* segment) {
    for (DWORD index = 0;; ++index) {
        char name[16384];
        DWORD nameSize = sizeof name;
        DWORD type = 0;
        DWORD dataSize = 0;
        if (RegEnumValueA(key, index, name, &nameSize, nullptr, &type, nullptr, &dataSize) != ERROR_SUCCESS)
            return;
        unsigned char* data = new (std::nothrow) unsigned char[dataSize ? dataSize : 1];
        if (!data) return;
        nameSize = sizeof name;
        if (RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize) == ERROR_SUCCESS)
            segment->AddKeyValue(type, name, data, dataSize);
        delete[] data;
    }
}

// The uninstall key as it is before the run: absent, or present with its values.
void PlanKey(const CSetup* setup, JournalSegment* segment) {
    const char* appName = setup->SetupStrings.AppName;
    HKEY opened = OpenUninstallEntry(appName, KEY_READ);
    if (!opened) {
        segment->AddText(JournalKeyAbsent, appName);
        return;
    }
    RegKey key(opened);
    segment->AddText(JournalKeyPresent, appName);
    AddKeyValues(key.Get(), segment);
}

bool PlanFinishWith(const CSetup* setup, unsigned long tag, JournalSegment* segment, FinishPlan* plan) {
    std::memset(plan, 0, sizeof *plan);
    unsigned long number = 0;
    StartSegment(setup, segment);
    if (!PlanShortcuts(setup, segment, tag, &number, plan) || !PlanUninstaller(setup, segment, tag, &number, plan))
        return false;
    PlanKey(setup, segment);
    return true;
}

struct IdentifiedRecord {
    uint32_t kind;
    const FileIdentity* identity;
    const char* path;
    const char* second;
};

void AddIdentifiedRecord(JournalSegment* segment, const void* context) {
    const IdentifiedRecord* record = static_cast<const IdentifiedRecord*>(context);
    segment->AddIdentified(record->kind, *record->identity, record->path, record->second);
}

struct WrittenValue {
    const char* name;
    uint32_t type;
    const void* data;
    size_t size;
};

void AddWrittenValue(JournalSegment* segment, const void* context) {
    const WrittenValue* value = static_cast<const WrittenValue*>(context);
    segment->AddKeyWritten(value->type, value->name, value->data, value->size);
}

void AddAnnouncedKept(JournalSegment* segment, const void* context) {
    const PlannedPath* kept = static_cast<const PlannedPath*>(context);
    segment->AddKeptFile(kept->path, kept->keptName);
}

void AddCommitted(JournalSegment* segment, const void*) {
    segment->AddEmpty(JournalCommitted);
}

}  // namespace

// ---- The copy's plan.

CopyPlan::~CopyPlan() {
    Clear();
}

void CopyPlan::Clear() {
    std::free(rows);
    std::free(text);
    rows = nullptr;
    text = nullptr;
    count = capacity = textUsed = textSize = 0;
}

bool CopyPlan::Reserve(size_t rowCount, size_t bytes) {
    Clear();
    rows = static_cast<PlannedCopy*>(std::malloc((rowCount ? rowCount : 1) * sizeof *rows));
    text = static_cast<char*>(std::malloc(bytes ? bytes : 1));
    if (!rows || !text) {
        Clear();
        return false;
    }
    capacity = rowCount;
    textSize = bytes ? bytes : 1;
    return true;
}

bool CopyPlan::Add(const char* path, size_t folderLength, const char* keptName) {
    const size_t length = std::strlen(path) + 1;
    if (count >= capacity || length > textSize - textUsed) return false;
    PlannedCopy& row = rows[count++];
    row.path = text + textUsed;
    std::memcpy(text + textUsed, path, length);
    textUsed += length;
    row.folderLength = folderLength;
    CopyText(row.keptName, sizeof row.keptName, keptName);
    return true;
}

// ---- The run's journal.

bool RunJournal::Owns(const char* name) const {
    return file.Valid() && lstrcmpiA(appName, name) == 0;
}

bool RunJournal::Open(const CSetup* setup) {
    const char* name = setup->SetupStrings.AppName;
    if (Owns(name)) {
        CopyText(displayName, sizeof displayName, setup->SetupStrings.DisplayName);
        return true;
    }
    Close(false);
    if (!JournalPathFor(name, path, true)) return false;
    // Created new, never opened: no run appends to a journal it did not create. One left
    // by a dead run is taken back first (the start did so already, with its message; this
    // is for a run that died since).
    // No sharing: while this run lives, no other start takes its journal for a dead one.
    HANDLE opened = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
        ReplayReport report;
        ReplayJournal(path, name, &report);
        opened = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    }
    if (opened == INVALID_HANDLE_VALUE) return false;
    file.Reset(opened);
    length = 0;
    written = false;
    broken = false;
    identities = IdentityReader();
    CopyText(appName, sizeof appName, name);
    CopyText(displayName, sizeof displayName, setup->SetupStrings.DisplayName);
    return true;
}

// A segment whose write failed is cut off again: nothing is ever appended after a segment
// that fails its digest (the replay would not read past it). Where it cannot be cut off,
// the journal takes no more writes.
bool RunJournal::CutBack(LONG end, DWORD error) {
    if (SetFilePointer(file.Get(), end, nullptr, FILE_BEGIN) != static_cast<DWORD>(end) || !SetEndOfFile(file.Get()))
        broken = true;
    SetLastError(error ? error : ERROR_WRITE_FAULT);
    return false;
}

bool RunJournal::WriteFinished(JournalSegment* segment, bool flush) {
    size_t size = 0;
    const unsigned char* bytes = segment->Finish(&size);
    if (!bytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (!file.Valid() || broken) {
        SetLastError(file.Valid() ? ERROR_WRITE_FAULT : ERROR_INVALID_HANDLE);
        return false;
    }
    // The journal's end is known (it is only ever appended to, through this object): asking
    // the system for it would cost a call per record.
    const LONG end = length;
    if (!WriteWhole(file.Get(), bytes, static_cast<DWORD>(size))) return CutBack(end, GetLastError());
    length = end + static_cast<LONG>(size);
    if (flush && !FlushFileBuffers(file.Get())) return false;
    written = true;
    return true;
}

// The segment `fill` makes: an announcement, flushed, after the application's name; or a
// record of a thing made, not flushed, named only when it is the journal's first.
bool RunJournal::WriteSegment(bool flush, void (*fill)(JournalSegment*, const void*), const void* context) {
    JournalSegment segment;
    if (flush || !written) segment.AddPair(JournalApplication, appName, displayName);
    fill(&segment, context);
    return WriteFinished(&segment, flush);
}

bool RunJournal::PlanCopy(const CSetup* setup, CopyPlan* plan) {
    const size_t rows = static_cast<size_t>(setup->FileList.Count());
    if (!plan->Reserve(rows, CopyTextBound(setup))) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    bool memoryShort = false;
    for (int attempt = 0; attempt < kTagTries && !memoryShort; ++attempt) {
        JournalSegment segment;
        plan->Restart();
        if (PlanCopyWith(setup, NewTag(), &segment, plan)) return Open(setup) && WriteFinished(&segment, true);
        memoryShort = GetLastError() == ERROR_NOT_ENOUGH_MEMORY;
    }
    plan->Clear();
    SetLastError(memoryShort ? ERROR_NOT_ENOUGH_MEMORY : ERROR_FILE_EXISTS);
    return false;
}

bool RunJournal::PlanFinish(const CSetup* setup, FinishPlan* plan) {
    for (int attempt = 0; attempt < kTagTries; ++attempt) {
        JournalSegment segment;
        if (PlanFinishWith(setup, NewTag(), &segment, plan)) return Open(setup) && WriteFinished(&segment, true);
    }
    std::memset(plan, 0, sizeof *plan);
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

bool RunJournal::AnnounceKeptName(const char* filePath, char* keptName) {
    PlannedPath kept;
    char keptPath[MAX_PATH];
    if (!CopyText(kept.path, sizeof kept.path, filePath)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    for (int attempt = 0; attempt < kTagTries; ++attempt) {
        if (!FormKeptName(NewTag(), kAnnouncedNumbers + announced++, kept.keptName) ||
            !KeptPathOf(filePath, kept.keptName, keptPath)) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        if (Exists(keptPath)) continue;
        if (!WriteSegment(true, AddAnnouncedKept, &kept)) return false;
        return CopyText(keptName, kKeptNameSize, kept.keptName);
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

// No flush: a killed process loses no written byte; see install_journal.h for the power.
bool RunJournal::KeptAside(const char* filePath, const char* keptName, const FileIdentity& identity) {
    IdentifiedRecord record{JournalKeptAs, &identity, filePath, keptName};
    return WriteSegment(false, AddIdentifiedRecord, &record);
}

bool RunJournal::WriteIdentity(uint32_t kind, const char* filePath, const FileIdentity& identity) {
    IdentifiedRecord record{kind, &identity, filePath, nullptr};
    return WriteSegment(false, AddIdentifiedRecord, &record);
}

bool RunJournal::Making(const char* filePath, HANDLE made, FileIdentity* recorded) {
    FileIdentity identity;
    if (!identities.ReadNew(made, filePath, &identity) || !WriteIdentity(JournalMakingFile, filePath, identity))
        return false;
    if (recorded) *recorded = identity;
    return true;
}

bool RunJournal::Made(const char* filePath, HANDLE made) {
    FileHandle opened;
    if (!made) {
        opened.Reset(OpenWithoutFollowing(filePath, FILE_READ_ATTRIBUTES));
        made = opened.Get();
    }
    FileIdentity identity;
    return made != INVALID_HANDLE_VALUE && identities.Read(made, filePath, &identity) &&
           WriteIdentity(JournalMadeFile, filePath, identity);
}

bool RunJournal::Made(const char* filePath, HANDLE made, const FileIdentity& making) {
    FileIdentity identity;
    return ReadWrittenIdentity(made, making, &identity) && WriteIdentity(JournalMadeFile, filePath, identity);
}

bool RunJournal::KeyWriting(const char* name, uint32_t type, const void* data, size_t size) {
    WrittenValue value{name, type, data, size};
    return WriteSegment(false, AddWrittenValue, &value);
}

void RunJournal::NotePlacedUninstaller(const FileIdentity& identity) {
    placed = true;
    placedUninstaller = identity;
}

bool RunJournal::PlacedUninstallerAt(const char* filePath) const {
    FileIdentity present;
    return placed && IdentityAt(filePath, &present) && SameIdentity(present, placedUninstaller);
}

bool RunJournal::Commit() {
    // Flushed first, so that a death among the deletions leaves a journal that only
    // finishes them.
    if (!WriteSegment(true, AddCommitted, nullptr)) return false;
    char name[kPathSize];
    char journal[MAX_PATH];
    CopyText(name, sizeof name, appName);
    Release(journal);
    // The same replay as every undo: after a commit it only deletes the kept files, each
    // while it is still the file kept, and the journal once none is left.
    ReplayReport report;
    ReplayJournal(journal, name, &report);
    return true;
}

void RunJournal::Close(bool remove) {
    file.Reset();
    if (remove && path[0]) DeleteFileA(path);
    path[0] = '\0';
    appName[0] = '\0';
    written = false;
    broken = false;
    placed = false;
}

bool RunJournal::Release(char* journal) {
    bool open = file.Valid();
    if (open) CopyText(journal, MAX_PATH, path);
    Close(false);
    return open;
}
