// Taking a run back from its journal: at start-up, the run of the same application that
// died part-way; after an abandon, what the run's memory does not hold.
#pragma once

#include <windows.h>

class CSetup;
class UnrestoredFiles;

// Finds the journal of a run of this AppName that ended without finishing, takes that run
// back (newest change first), says so in one message and deletes the journal. A journal
// held by a run that is still going is left alone. True when a run was taken back.
bool RollBackInterruptedInstallation(CSetup* setup, HWND owner);

// After an abandoned run was undone from memory: the uninstall key's values as they were
// before it, from its journal at `path`, which then goes.
void RestoreKeyAndDeleteJournal(const char* path);
