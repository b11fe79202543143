// Taking back an installation that the user abandoned: the run's own journal replayed
// through the one undo (common/journal_replay.h), as a start replays a dead run's.
#pragma once

#include <windows.h>

class CSetup;
class RunJournal;

// Undoes what this run made (every attempt's, as `journal` recorded it), newest first,
// each thing only while it is still what the run made; what could not be undone is named
// in one message, and then the journal stays for a later start to try again.
void UndoAbandonedInstallation(CSetup* setup, RunJournal* journal, HWND owner);
