// Files that the installation replaces are kept aside, renamed in their own folder, until
// the run ends: put back when it is abandoned or rolled back, deleted when it succeeds.
#pragma once

#include <windows.h>

#include <cstddef>

class CSetup;

enum { kKeptNameSize = 24 };

// "~k<tag><number>.tmp", both in hexadecimal, the tag (any, taken modulo 0xF000) in four
// digits: 11 characters up to number 15, one more for each further digit. The folder check
// counts it with the names.
bool FormKeptName(unsigned long tag, unsigned long number, char* name);

// The kept file's full path: `path`'s folder and `keptName`; false when it does not fit.
bool KeptPathOf(const char* path, const char* keptName, char* keptPath);

// Renames the file at `path` to `keptName` (a name free in its folder, or null for one
// chosen here), hidden while it is kept, and records it as KeptAside. False, with the
// system's error, when the rename fails: the file is then where it was and must not be
// overwritten.
bool KeepAside(CSetup* setup, const char* path, const char* keptName);

// Puts the kept file back at `path`, replacing what is there, no longer hidden. True when
// it is back or when there is nothing to put back; false leaves the kept file where it is.
bool RestoreKept(const char* path, const char* keptName);

// After a successful run: the kept files are not needed any more.
void DeleteKeptFiles(const CSetup* setup);

// The files that could not be put back, for the one message that names them.
class UnrestoredFiles {
public:
    UnrestoredFiles();
    void Add(const char* path, const char* keptName);
    bool Empty() const { return count == 0; }
    const char* Text() const { return text; }

private:
    char text[2048];
    size_t used;
    int count;
};

// The message that names them (nothing when there are none).
void ShowUnrestored(HWND owner, const UnrestoredFiles& files);

// The text of that message, for a message that says more.
bool FormatUnrestored(const UnrestoredFiles& files, char* text, size_t size);
