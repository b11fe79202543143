// Making the installation removable: uninst.exe, the uninstall log and the uninstall key.
#pragma once

#include <windows.h>

class CSetup;

// On failure each of the three leaves the system's reason as the thread's last error.

// Writes the carried uninstaller as InstallDir\uninst.exe; 1 when written whole.
int DeployUninstaller(CSetup* setup);

// Writes the uninstall log (the carried items of an earlier installation of the same
// application, then this run's) under a new unique name in SetupDir, or in the user's
// temporary folder when SetupDir refuses it (a CD, a read-only share). `logPath` (260
// bytes) receives the file written, or is empty when none was left behind.
int WriteUninstallLog(CSetup* setup, HWND owner, char* logPath);

// Creates or reuses HKLM\...\Uninstall\AppName with "DisplayName" and "UninstallString".
int RegisterUninstall(CSetup* setup);
