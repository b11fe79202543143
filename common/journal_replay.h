// The installation journal's replaying part (its format: common/install_journal.h; its
// writing: engine/journal.h). Replaying a journal backwards is the one undo of a run,
// whether the run was abandoned by the user, died and is found by the next start, or is
// found by the uninstaller. Each change is undone only on the thing the run made: a file
// is deleted, or a kept file put back, only while the thing at that path is the one
// recorded; a kept file comes back only where nothing else has appeared since; a value of
// the uninstall key goes back only while it holds what the run wrote. Anything else is
// left as it is and named. Every step is safe to repeat, so a journal kept after an
// incomplete undo is replayed again by a later start.
#pragma once

#include <windows.h>

#include <cstddef>

#include "records.h"

// The journal of `appName`: in the Windows folder, in a folder of its own that only
// administrators and SYSTEM may write, under a name made from AppName, so that every setup
// program of the application, and its uninstaller, finds it without knowing the folder
// the user chose. With `create`, its folder is made when missing, with the administrators'
// list given at creation. A folder that is there is used only when it is no link and only
// the administrators can change it: otherwise false with kUntrustedJournalFolder, `path`
// formed all the same for the message that names it.
bool JournalPathFor(const char* appName, char* path, bool create);

// The error of a journals' folder that is not used (ERROR_UNTRUSTED_MOUNT_POINT, which
// older headers lack).
const DWORD kUntrustedJournalFolder = 448;

// The kept file's full path: `path`'s folder and `keptName`; false when it does not fit.
bool KeptPathOf(const char* path, const char* keptName, char* keptPath);

// A kept file is hidden while the run lasts, so that a desktop or a menu never shows it:
// marked hidden and system (as the shell's own files are, which it hides even when hidden
// files are shown). A file that already carries either attribute keeps its own; the mark
// comes off when the file is put back (so a file that was both comes back without them).
// Both act through a handle opened without following (common/checked_files.h).
void MarkKept(HANDLE file);
void MarkKept(const char* keptPath);
void UnmarkKept(const char* path);

// Lines naming paths, cut at a whole line; what does not fit is told by an ellipsis.
class NamedLines {
public:
    NamedLines();
    void Add(const char* path, const char* note);
    bool Empty() const { return count == 0; }
    const char* Text() const { return text; }

private:
    char text[1536];
    size_t used;
    int count;
};

// What an undo left as it found it.
struct LeftItems {
    NamedLines kept;    // kept files that could not come back, with their kept path
    NamedLines other;   // the run's files changed since, or held open, with why
    NamedLines values;  // values of the uninstall key the run wrote, changed since or not put back
    bool Empty() const { return kept.Empty() && other.Empty() && values.Empty(); }
};

enum ReplayOutcome {
    ReplayNoJournal,         // nothing to take back
    ReplayBusy,              // a run that is still going holds the journal
    ReplayOtherApplication,  // the journal's name matched, its application did not: left alone
    ReplayUnreadable,        // it could not be read (memory, a read error): kept for a later try
    ReplayComplete,          // everything is settled and the journal is gone
    ReplayIncomplete,        // something can be tried again later: the journal stays
};

struct ReplayReport {
    ReplayOutcome outcome = ReplayNoJournal;
    bool undidChanges = false;  // a run that had begun changing things was taken back
    char displayName[kPathSize] = "";  // the run's own, from its journal
    LeftItems left;
};

// Replays the journal at `path` of a run of `appName`: the records after its last commit
// are undone newest first; before that commit, only the kept files of the finished run go.
// The journal is deleted only when nothing is left to try again.
void ReplayJournal(const char* path, const char* appName, ReplayReport* report);

// The lines naming what was left, in one text (kept files first), and when the journal
// stays, that a later start tries again; false when nothing was left.
bool FormatLeftItems(const ReplayReport& report, char* text, size_t size);

// The message a start (or the uninstaller) shows after replaying a dead run's journal;
// false when there is nothing to say (nothing had been begun).
bool FormatRolledBackMessage(const ReplayReport& report, char* text, size_t size);
