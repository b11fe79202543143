// What the installation records and where it puts things: the items of the uninstall log,
// the folders it creates, and the paths it forms. (What a run made, for its undo, is in
// its journal: engine/journal.h.)
#pragma once

#include <windows.h>

class CSetup;

// Appends (path, flag) to InstalledItemList: flag 1 for a created folder, 0 for a file.
void RecordInstalledItem(CSetup* setup, const char* path, unsigned flag);

// Creates a folder chain; every folder of the chain that it made, parents included, goes
// into InstalledItemList (flag 1), outermost first (the journal's plan announced them);
// each is made with the installation's protected list. False, with the system's error, when
// the chain is not all there (kReachedThroughLink: it would have been made through a link).
bool CreateRecordedFolder(CSetup* setup, const char* folder);

// PathAppendA into a 260-byte buffer, refusing what would not fit (the path is then
// left as it was and false returned).
bool AppendPath(char* path, const char* more);
// Ends `path` at its last backslash; false when no parent is left to look at ("C:",
// "\\" and a bare name are roots here).
bool CutToParent(char* path);

// folder\name into a 260-byte buffer with one backslash between them, also when the
// folder ends with one (a root); false (and empty) when it does not fit.
bool JoinPath(char* path, const char* folder, const char* name);

// InstallDir\uninst.exe into a 260-byte buffer; false (and empty) when it does not fit.
bool UninstallerPath(const CSetup* setup, char* path);

// InstallDir without the backslashes typed at its end (a root's own kept), so that every
// path formed from it has one backslash where it joins.
void TidyInstallDir(CSetup* setup);
