// Writing the installation journal: one segment per step, each flushed once before the
// step begins, and a record of each thing made as it is made.
#include "journal.h"

#include <shlwapi.h>

#include <cstring>
#include <new>

#include "../common/file_digest.h"
#include "../common/handles.h"
#include "../common/install_journal.h"
#include "../common/checked_files.h"
#include "../common/journal_replay.h"
#include "../common/module_resources.h"
#include "../common/resource_names.h"
#include "../common/text.h"
#include "../common/uninstall_key.h"
#include "../model/setup_object.h"
#include "installed_items.h"
#include "kept_files.h"
#include "shortcuts.h"
#include "uninstaller_deployment.h"

namespace {

const int kTagTries = 8;
// Kept names announced apart from a plan are numbered from here, past any file index.
const unsigned long kAnnouncedNumbers = 0x80000000ul;

struct PlannedKept {
    char path[MAX_PATH];
    char keptName[kKeptNameSize];
};

// What this process has written: the open journal, and the names its plans chose.
struct JournalState {
    HANDLE file = INVALID_HANDLE_VALUE;
    char appName[kPathSize] = "";
    char path[MAX_PATH] = "";
    unsigned long copyTag = 0;
    unsigned char* copyKept = nullptr;  // one byte per file of the copy: 1 when kept aside
    size_t copyCount = 0;
    char staged[MAX_PATH] = "";
    TList<PlannedKept> finishKept;
    bool written = false;  // the journal holds a segment: its first names the application
    bool broken = false;   // a write failed and could not be cut off: no more writes
    unsigned long announced = 0;
};
JournalState g_journal;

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

bool OpenJournal(const CSetup* setup) {
    const char* appName = setup->SetupStrings.AppName;
    if (g_journal.file != INVALID_HANDLE_VALUE && lstrcmpiA(g_journal.appName, appName) == 0)
        return true;
    CloseJournal(false);
    if (!JournalPathFor(appName, g_journal.path, true)) return false;
    // Created new, never opened: no run appends to a journal it did not create. One left
    // by a dead run is taken back first (the start did so already, with its message; this
    // is for a run that died since).
    // No sharing: while this run lives, no other start takes its journal for a dead one.
    HANDLE file = CreateFileA(g_journal.path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
        ReplayReport report;
        ReplayJournal(g_journal.path, appName, &report);
        file = CreateFileA(g_journal.path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) return false;
    g_journal.file = file;
    g_journal.written = false;
    g_journal.broken = false;
    CopyText(g_journal.appName, sizeof g_journal.appName, appName);
    return true;
}

void StartSegment(const CSetup* setup, JournalSegment* segment) {
    segment->AddPair(JournalApplication, setup->SetupStrings.AppName, setup->SetupStrings.DisplayName);
}

// A segment whose write failed is cut off again: nothing is ever appended after a segment
// that fails its digest (the replay would not read past it). Where it cannot be cut off,
// the journal takes no more writes.
bool CutBack(LONG end, DWORD error) {
    if (SetFilePointer(g_journal.file, end, nullptr, FILE_BEGIN) != static_cast<DWORD>(end) ||
        !SetEndOfFile(g_journal.file))
        g_journal.broken = true;
    SetLastError(error ? error : ERROR_WRITE_FAULT);
    return false;
}

bool WriteFinished(JournalSegment* segment, bool flush) {
    size_t size = 0;
    const unsigned char* bytes = segment->Finish(&size);
    if (!bytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (g_journal.broken) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    LONG end = static_cast<LONG>(SetFilePointer(g_journal.file, 0, nullptr, FILE_CURRENT));
    if (!WriteWhole(g_journal.file, bytes, static_cast<DWORD>(size))) return CutBack(end, GetLastError());
    if (flush && !FlushFileBuffers(g_journal.file)) return false;
    g_journal.written = true;
    return true;
}

// A plan's segment (its first record names the application): it reaches the disk before
// the step it announces changes anything.
bool AppendSegment(const CSetup* setup, JournalSegment* segment) {
    return OpenJournal(setup) && WriteFinished(segment, true);
}

// The segment `fill` makes: an announcement, flushed, after the application's name; or a
// record of a thing made, not flushed, named only when it is the journal's first.
bool WriteSegment(const CSetup* setup, bool flush, void (*fill)(JournalSegment*, const void*),
                  const void* context) {
    if (!OpenJournal(setup)) return false;
    JournalSegment segment;
    if (flush || !g_journal.written) StartSegment(setup, &segment);
    fill(&segment, context);
    return WriteFinished(&segment, flush);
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

// A file about to be written: new, or kept aside under `keptName` (false when that name
// is taken, so that the caller tries another tag). In a folder the run makes, a file is
// new without a look.
bool AddFile(JournalSegment* segment, const char* path, const char* keptName, bool* kept,
             bool folderIsNew = false) {
    *kept = !folderIsNew && IsFile(path);
    if (!*kept) {
        segment->AddText(JournalNewFile, path);
        return true;
    }
    char keptPath[MAX_PATH];
    if (!KeptPathOf(path, keptName, keptPath) || Exists(keptPath)) return false;
    segment->AddKeptFile(path, keptName);
    return true;
}

// One plan of the copy with `tag`; false when a kept name of that tag is taken.
bool PlanCopyWith(const CSetup* setup, unsigned long tag, JournalSegment* segment) {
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
        if (!folder[0]) {
            folderIsNew = installDirIsNew;
        } else if (lstrcmpiA(path, lastFolder) != 0) {
            folderIsNew = AddMissingFolders(segment, path);
            CopyText(lastFolder, sizeof lastFolder, path);
        }
        char keptName[kKeptNameSize];
        bool kept = false;
        if (!AppendPath(path, name) || !FormKeptName(tag, index, keptName)) break;
        if (!AddFile(segment, path, keptName, &kept, folderIsNew)) return false;
        g_journal.copyKept[index] = kept ? 1 : 0;
    }
    return true;
}

bool PlanFinishFile(JournalSegment* segment, const char* path, unsigned long tag) {
    PlannedKept planned;
    bool kept = false;
    if (!FormKeptName(tag, static_cast<unsigned long>(g_journal.finishKept.Count()), planned.keptName) ||
        !CopyText(planned.path, sizeof planned.path, path) || !AddFile(segment, path, planned.keptName, &kept))
        return false;
    if (kept && !g_journal.finishKept.Append(&planned)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

// The same choices as the installation's own shortcut step.
bool ShortcutChosen(const CSetup* setup, int kind) {
    if (setup->SetupOptions.NoShortcuts) return false;
    if (kind == LinkDesktop) return setup->SetupOptions.DesktopShortcut != 0;
    return kind == LinkStartMenu ? setup->StartMenuShortcut != 0 : setup->ProgramsShortcut != 0;
}

bool PlanShortcuts(const CSetup* setup, JournalSegment* segment, unsigned long tag) {
    for (int kind = LinkDesktop; kind <= LinkPrograms; ++kind) {
        char folder[MAX_PATH];
        char path[MAX_PATH];
        if (!ShortcutChosen(setup, kind) || !ShortcutPlace(setup, kind, folder, path)) continue;
        AddMissingFolders(segment, folder);
        if (!PlanFinishFile(segment, path, tag)) return false;
    }
    return true;
}

// The staged uninstaller's name, free now, and uninst.exe as new or kept aside.
bool PlanUninstaller(const CSetup* setup, JournalSegment* segment, unsigned long tag) {
    const char* installDir = setup->SetupStrings.InstallDir;
    AddMissingFolders(segment, installDir);
    char uninstaller[MAX_PATH];
    if (!FormatPath(g_journal.staged, MAX_PATH, kStagedUninstallerFormat, installDir, tag) ||
        Exists(g_journal.staged) || !UninstallerPath(setup, uninstaller))
        return false;
    segment->AddText(JournalNewFile, g_journal.staged);
    return PlanFinishFile(segment, uninstaller, tag);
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

bool PlanFinishWith(const CSetup* setup, unsigned long tag, JournalSegment* segment) {
    g_journal.finishKept.Clear();
    StartSegment(setup, segment);
    if (!PlanShortcuts(setup, segment, tag) || !PlanUninstaller(setup, segment, tag)) return false;
    PlanKey(setup, segment);
    return true;
}

}  // namespace

bool OwnsJournal(const char* appName) {
    return g_journal.file != INVALID_HANDLE_VALUE && lstrcmpiA(g_journal.appName, appName) == 0;
}

bool JournalPlanCopy(CSetup* setup) {
    delete[] g_journal.copyKept;
    g_journal.copyCount = static_cast<size_t>(setup->FileList.Count());
    g_journal.copyKept = new (std::nothrow) unsigned char[g_journal.copyCount + 1]();
    if (!g_journal.copyKept) {
        g_journal.copyCount = 0;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    for (int attempt = 0; attempt < kTagTries; ++attempt) {
        JournalSegment segment;
        g_journal.copyTag = NewTag();
        std::memset(g_journal.copyKept, 0, g_journal.copyCount);
        if (PlanCopyWith(setup, g_journal.copyTag, &segment)) return AppendSegment(setup, &segment);
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

const char* PlannedCopyKeptName(size_t index, char* name) {
    if (index >= g_journal.copyCount || !g_journal.copyKept[index]) return nullptr;
    return FormKeptName(g_journal.copyTag, index, name) ? name : nullptr;
}

bool PlannedAsNew(size_t index) {
    return index < g_journal.copyCount && !g_journal.copyKept[index];
}

bool JournalPlanFinish(CSetup* setup) {
    for (int attempt = 0; attempt < kTagTries; ++attempt) {
        JournalSegment segment;
        if (PlanFinishWith(setup, NewTag(), &segment)) return AppendSegment(setup, &segment);
    }
    g_journal.staged[0] = '\0';
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

const char* PlannedStagedUninstaller() {
    return g_journal.staged;
}

const char* PlannedKeptName(const char* path) {
    for (auto* node = g_journal.finishKept.First(); node; node = node->next)
        if (lstrcmpiA(node->value.path, path) == 0) return node->value.keptName;
    return nullptr;
}

namespace {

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

// No flush: a killed process loses no written byte; see install_journal.h for the power.
bool WriteIdentified(const CSetup* setup, const IdentifiedRecord& record) {
    return WriteSegment(setup, false, AddIdentifiedRecord, &record);
}

bool WriteIdentityOf(const CSetup* setup, uint32_t kind, const char* path, HANDLE file) {
    FileHandle opened;
    if (!file) {
        opened.Reset(OpenWithoutFollowing(path, FILE_READ_ATTRIBUTES));
        file = opened.Get();
    }
    FileIdentity identity;
    if (file == INVALID_HANDLE_VALUE || !ReadIdentity(file, &identity)) return false;
    return WriteIdentified(setup, IdentifiedRecord{kind, &identity, path, nullptr});
}

void AddAnnouncedKept(JournalSegment* segment, const void* context) {
    const PlannedKept* kept = static_cast<const PlannedKept*>(context);
    segment->AddKeptFile(kept->path, kept->keptName);
}

}  // namespace

bool AnnounceKeptName(const CSetup* setup, const char* path, char* keptName) {
    PlannedKept kept;
    char keptPath[MAX_PATH];
    if (!CopyText(kept.path, sizeof kept.path, path)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    for (int attempt = 0; attempt < kTagTries; ++attempt) {
        if (!FormKeptName(NewTag(), kAnnouncedNumbers + g_journal.announced++, kept.keptName) ||
            !KeptPathOf(path, kept.keptName, keptPath)) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        if (Exists(keptPath)) continue;
        if (!WriteSegment(setup, true, AddAnnouncedKept, &kept)) return false;
        return CopyText(keptName, kKeptNameSize, kept.keptName);
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

bool JournalKeptAside(const CSetup* setup, const char* path, const char* keptName, const FileIdentity& identity) {
    return WriteIdentified(setup, IdentifiedRecord{JournalKeptAs, &identity, path, keptName});
}

bool JournalMaking(const CSetup* setup, const char* path, HANDLE file) {
    return WriteIdentityOf(setup, JournalMakingFile, path, file);
}

bool JournalMade(const CSetup* setup, const char* path, HANDLE file) {
    return WriteIdentityOf(setup, JournalMadeFile, path, file);
}

void AddCommitted(JournalSegment* segment, const void*) {
    segment->AddEmpty(JournalCommitted);
}

bool JournalCommit(CSetup* setup) {
    // Flushed first, so that a death among the deletions leaves a journal that only
    // finishes them.
    if (!WriteSegment(setup, true, AddCommitted, nullptr)) return false;
    char path[MAX_PATH];
    ReleaseJournal(path);
    // The same replay as every undo: after a commit it only deletes the kept files, each
    // while it is still the file kept, and the journal once none is left.
    ReplayReport report;
    ReplayJournal(path, setup->SetupStrings.AppName, &report);
    return true;
}

void CloseJournal(bool remove) {
    if (g_journal.file != INVALID_HANDLE_VALUE) CloseHandle(g_journal.file);
    g_journal.file = INVALID_HANDLE_VALUE;
    if (remove && g_journal.path[0]) DeleteFileA(g_journal.path);
    g_journal.path[0] = '\0';
    g_journal.appName[0] = '\0';
    g_journal.staged[0] = '\0';
    g_journal.finishKept.Clear();
    g_journal.written = false;
    g_journal.broken = false;
}

bool ReleaseJournal(char* path) {
    bool open = g_journal.file != INVALID_HANDLE_VALUE;
    if (open) CopyText(path, MAX_PATH, g_journal.path);
    CloseJournal(false);
    return open;
}
