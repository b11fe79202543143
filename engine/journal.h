// The journal's writing part: the run's plans and its records of what it makes (the
// journal's byte format: common/install_journal.h; its replay, the one undo:
// common/journal_replay.h).
//
// A run owns its journal from its first write: it creates the file new, and a journal
// left by a dead run of the same application is taken back first. Each step's plan is one
// segment flushed once before the step begins, and is handed to the step as a value: the
// step follows the plan's entries (paths, new or kept aside and under which name, which
// shortcuts) and decides none of them again. What a step makes is recorded as it makes it,
// with the thing's identity, without a flush of its own. Three flushes a run (the copy's
// plan, the plan of the steps after it, the commit), whatever the number of files; one
// more only for each file that appears, after its plan, where a file is to be written.
#pragma once

#include <windows.h>

#include <cstddef>

#include "../common/checked_files.h"
#include "../common/file_identity.h"
#include "../common/handles.h"
#include "../common/records.h"
#include "kept_files.h"

class CSetup;
class JournalSegment;

// A file a plan decided: where it goes, and the name the file found there is kept aside
// under (empty when none was found: the file is created new).
struct PlannedPath {
    char path[MAX_PATH];
    char keptName[kKeptNameSize];
};

// One row of the copy's plan. Its path lies in the plan's own text.
struct PlannedCopy {
    const char* path;
    size_t folderLength;  // the sub-folder's part of `path`, made before the file; 0: none
    char keptName[kKeptNameSize];
};

// The copy's plan: a row for each row of the file table, in table order, up to the first
// whose path does not fit (the copy stops there).
class CopyPlan {
public:
    CopyPlan() = default;
    ~CopyPlan();
    CopyPlan(const CopyPlan&) = delete;
    CopyPlan& operator=(const CopyPlan&) = delete;

    size_t Count() const { return count; }
    // Null past the planned rows.
    const PlannedCopy* At(size_t index) const { return index < count ? &rows[index] : nullptr; }

    // Filled by RunJournal::PlanCopy: room for `rowCount` rows and `textSize` bytes of
    // paths, then the rows in table order (false when they would not fit).
    bool Reserve(size_t rowCount, size_t textSize);
    void Restart() { count = textUsed = 0; }
    bool Add(const char* path, size_t folderLength, const char* keptName);
    void Clear();

private:

    PlannedCopy* rows = nullptr;
    size_t count = 0;
    size_t capacity = 0;
    char* text = nullptr;
    size_t textUsed = 0;
    size_t textSize = 0;
};

enum { kShortcutKinds = 3 };

// A shortcut the plan chose: its kind (ShortcutKind), its folder (made first) and its file.
struct PlannedShortcut {
    int kind;
    char folder[MAX_PATH];
    PlannedPath file;
};

// The plan of the steps after the copy: the chosen shortcuts in the log's order, the
// staged uninstaller's name, uninst.exe; the uninstall key as it was is in the journal.
struct FinishPlan {
    PlannedShortcut shortcuts[kShortcutKinds];
    int shortcutCount;
    char staged[MAX_PATH];
    PlannedPath uninstaller;
};

// This run's journal, owned by the wizard (handed to each attempt of the installation and
// to the abandon): it lives across attempts, so that a failed attempt is taken back with
// the others when the user abandons. Its handle, held without sharing, tells other starts
// that the run is alive.
class RunJournal {
public:
    RunJournal() = default;
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // True when this journal is the one of `appName` (an earlier attempt of this run).
    bool Owns(const char* appName) const;

    // The plans, each written and flushed before its step begins. False, with the system's
    // error, when it could not be written: nothing may be changed then.
    bool PlanCopy(const CSetup* setup, CopyPlan* plan);
    bool PlanFinish(const CSetup* setup, FinishPlan* plan);

    // A kept name for a file no plan foresaw at `path` (it appeared since): chosen free,
    // announced and flushed before the caller renames anything to it.
    bool AnnounceKeptName(const char* path, char* keptName);

    // Records, written before the act they allow to undo: the file at `path`, about to be
    // renamed to `keptName` in its folder; a file just created at `path` (still empty), and
    // the same once its bytes are written (`file` open on it with FILE_READ_ATTRIBUTES, its
    // last write settled (SettleLastWrite), or null to open `path`). False, with the
    // system's error, when the record could not be written: the step stops.
    bool KeptAside(const char* path, const char* keptName, const FileIdentity& identity);
    bool Making(const char* path, HANDLE file, FileIdentity* recorded = nullptr);
    bool Made(const char* path, HANDLE file);
    // The same for the file `file` is still open on since Making recorded it as `making`:
    // its volume and index are known, only its size and last write are read.
    bool Made(const char* path, HANDLE file, const FileIdentity& making);
    // A value of the uninstall key about to be set to `data` (of `type`), or deleted
    // (type kJournalValueDeleted, no data).
    bool KeyWriting(const char* name, uint32_t type, const void* data, size_t size);

    // The uninst.exe this run placed, by its identity: a later attempt of the run finds it
    // as its own (and carries on what the first attempt carried into its log).
    void NotePlacedUninstaller(const FileIdentity& identity);
    bool PlacedUninstallerAt(const char* path) const;

    // The run succeeded: this is written and flushed, then the kept files go (those that
    // cannot yet stay in the journal, for a later start to finish). False, with the
    // system's error, when the commit could not be written: the run has not succeeded then.
    bool Commit();

    // Closes the journal, deleting it with `remove`.
    void Close(bool remove);
    // Closes the journal and gives its path, for the undo to replay it; false when this
    // run has none.
    bool Release(char* path);

private:
    bool Open(const CSetup* setup);
    bool CutBack(LONG end, DWORD error);
    bool WriteFinished(JournalSegment* segment, bool flush);
    bool WriteSegment(bool flush, void (*fill)(JournalSegment*, const void*), const void* context);
    bool WriteIdentity(uint32_t kind, const char* path, const FileIdentity& identity);

    FileHandle file;
    char appName[kPathSize] = "";
    char displayName[kPathSize] = "";
    char path[MAX_PATH] = "";
    bool written = false;  // the journal holds a segment: its first names the application
    bool broken = false;   // a write failed and could not be cut off: no more writes
    LONG length = 0;       // the journal's bytes written: where the next segment begins
    unsigned long announced = 0;
    bool placed = false;
    FileIdentity placedUninstaller = {};
    IdentityReader identities;  // the made files' identities, the volume read once a folder
};
