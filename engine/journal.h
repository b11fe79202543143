// The installation journal on disk: written before each step changes anything, held open
// (and so locked) by the run, and taken back by the next start when the run died.
//
// It lies in the Windows folder, in a folder of its own that only administrators and
// SYSTEM may write, under a name made from AppName: every setup program of the same
// application finds it without knowing the folder the user chose, and no user can plant
// one. Each step costs one flush, whatever the number of files.
#pragma once

#include <windows.h>

#include <cstddef>

class CSetup;

// The journal of `appName`; with `create`, its folder is made when missing.
bool JournalPathFor(const char* appName, char* path, bool create);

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

// The run succeeded: this is written and flushed, then the kept files and the journal go.
void JournalCommit(CSetup* setup);

// Closes this run's journal, deleting it with `remove`.
void CloseJournal(bool remove);

// Closes this run's journal and gives its path, for the reader to take back what memory
// does not hold before deleting it; false when this run has none.
bool ReleaseJournal(char* path);
