// Files that the installation replaces are kept aside, renamed in their own folder, until
// the run ends: put back by the undo (common/journal_replay.h), deleted once it succeeds.
#pragma once

#include <windows.h>

#include "../common/journal_replay.h"

class RunJournal;

enum { kKeptNameSize = 24 };

// "~k<tag><number>.tmp", both in hexadecimal, the tag (any, taken modulo 0xF000) in four
// digits: 11 characters up to number 15, one more for each further digit. The folder check
// counts it with the names.
bool FormKeptName(unsigned long tag, unsigned long number, char* name);

// Renames the file at `path` to `keptName` (announced by a plan), or to a name announced
// in `journal` here when null or empty, through a handle to that very file (a link at
// `path` is moved itself, never followed), after recording its identity in `journal`;
// hidden while it is kept. Never over a file that took the kept name. False, with the
// system's error, when it fails: the file is then where it was and must not be overwritten.
bool KeepAside(RunJournal* journal, const char* path, const char* keptName);
