// Making the installation removable: uninst.exe, the uninstall log and the uninstall key.
#pragma once

#include <windows.h>

class CSetup;

// On failure each function below leaves the system's reason as the thread's last error.

// Writes the carried uninstaller whole under a new name of its own in InstallDir
// ("~u<hex>.tmp", into the 260-byte `stagedPath`); 1 when written whole. The log is
// embedded into that file, which only then replaces uninst.exe (PlaceUninstaller): an
// earlier installation's uninstaller is never left half-replaced by a failed attempt.
int DeployUninstaller(CSetup* setup, char* stagedPath);

// Moves the staged uninstaller onto InstallDir\uninst.exe, replacing an earlier one; the
// staged file is deleted when it cannot be moved. 1 when uninst.exe is in place.
int PlaceUninstaller(CSetup* setup, const char* stagedPath);

// Writes the uninstall log (the carried items of an earlier installation of the same
// application, then this run's) under a new unique name in SetupDir, or in the user's
// temporary folder when SetupDir refuses it (a CD, a read-only share). `logPath` (260
// bytes) receives the file written, or is empty when none was left behind.
int WriteUninstallLog(CSetup* setup, char* logPath);

// Creates or reuses HKLM\...\Uninstall\AppName with "DisplayName", "UninstallString" and
// what the installed-programs list shows beside them: "DisplayIcon", "DisplayVersion" and
// "Publisher" (from the setup program's version resource, absent without it),
// "InstallLocation", "EstimatedSize", "NoModify" and "NoRepair".
int RegisterUninstall(CSetup* setup);
