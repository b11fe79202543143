// Writing this run's installation journal (its format: common/install_journal.h; its
// replay, the one undo: common/journal_replay.h).
//
// The run creates its journal new, and so owns it from its first write: a journal left by
// a dead run of the same application is taken back first. Each step's plan is one segment
// flushed once before the step begins; what a step makes is recorded as it makes it, with
// the thing's identity, without a flush of its own. Three flushes a run (the copy's plan,
// the plan of the steps after it, the commit), whatever the number of files; one more only
// for each file that appears, after its plan, where a file is to be written.
#pragma once

#include <windows.h>

#include <cstddef>

#include "../common/file_identity.h"

class CSetup;

// True when this process holds the journal of `appName` (an earlier attempt of this run).
bool OwnsJournal(const char* appName);

// The copy's plan: its new folders, and each file as new or kept aside under a name of
// its own. False, with the system's error, when it could not be written: nothing may be
// changed then.
bool JournalPlanCopy(CSetup* setup);

// The kept name planned for file `index` of the copy; null when none was planned.
const char* PlannedCopyKeptName(size_t index, char* name);
// True when the copy's plan found no file where file `index` goes.
bool PlannedAsNew(size_t index);

// The steps after the copy: shortcuts, the staged and the placed uninst.exe, the
// uninstall key as it is now. False, with the system's error, when it could not be written.
bool JournalPlanFinish(CSetup* setup);

// The planned name of the staged uninstaller, and the kept name planned for a path that
// the steps after the copy replace; empty or null when none was planned.
const char* PlannedStagedUninstaller();
const char* PlannedKeptName(const char* path);

// A kept name for a file no plan foresaw at `path` (it appeared since): chosen free,
// announced and flushed before the caller renames anything to it.
bool AnnounceKeptName(const CSetup* setup, const char* path, char* keptName);

// Records, written before the act they allow to undo: the file at `path`, about to be
// renamed to `keptName` in its folder; a file just created at `path` (still empty), and
// the same once its bytes are written (`file` open on it with FILE_READ_ATTRIBUTES, its
// last write settled (SettleLastWrite), or null to open `path`).
// False, with the system's error, when the record could not be written: the step stops.
bool JournalKeptAside(const CSetup* setup, const char* path, const char* keptName, const FileIdentity& identity);
bool JournalMaking(const CSetup* setup, const char* path, HANDLE file);
bool JournalMade(const CSetup* setup, const char* path, HANDLE file);

// The run succeeded: this is written and flushed, then the kept files go (those that
// cannot yet stay in the journal, for a later start to finish). False, with the system's
// error, when the commit could not be written: the run has not succeeded then.
bool JournalCommit(CSetup* setup);

// Closes this run's journal, deleting it with `remove`.
void CloseJournal(bool remove);

// Closes this run's journal and gives its path, for the undo to replay it; false when
// this run has none.
bool ReleaseJournal(char* path);
