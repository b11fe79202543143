// Making the installation removable: uninst.exe, the uninstall log and the uninstall key.
#pragma once

#include <windows.h>

class CSetup;

// Writes the carried uninstaller as InstallDir\uninst.exe; 1 when written whole.
int DeployUninstaller(CSetup* setup);

// Writes the uninstall log as "Temp_002.log" in SetupDir, or in the user's temporary
// folder when SetupDir refuses it (a CD, a read-only share). `logPath` (260 bytes)
// receives the file actually written, or the SetupDir path when none could be.
int WriteUninstallLog(CSetup* setup, HWND owner, char* logPath);

// Creates or reuses HKLM\...\Uninstall\AppName with "DisplayName", "UninstallString" and
// what the installed-programs list shows beside them: "DisplayIcon", "DisplayVersion" and
// "Publisher" (from the setup program's version resource, absent without it),
// "InstallLocation", "EstimatedSize", "NoModify" and "NoRepair".
int RegisterUninstall(CSetup* setup);
