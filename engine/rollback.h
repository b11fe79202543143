// Taking back a run of this application that died part-way: its journal replayed through
// the one undo (common/journal_replay.h), at start-up and again before a run's first write.
#pragma once

#include <windows.h>

class CSetup;
class RunJournal;

// At start-up: replays the journal of a run of this AppName that ended without finishing
// and says so in one message (naming what could not be undone). A journal held by a run
// that is still going is left alone. True when a run was taken back.
bool RollBackInterruptedInstallation(CSetup* setup, HWND owner);

// Before this run writes its journal: true when it may create it (`journal` holds it already,
// or no journal of a dead run is left). Otherwise a message says why, and nothing may
// be changed: another run of the application is going, or what a dead run left could
// not all be undone yet.
bool ClaimJournal(CSetup* setup, const RunJournal& journal, HWND owner);
