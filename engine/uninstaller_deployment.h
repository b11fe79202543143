// Making the installation removable: uninst.exe, the uninstall log and the uninstall key.
#pragma once

#include <windows.h>

class CSetup;
class RunJournal;
struct PlannedPath;

// The staged uninstaller's path in InstallDir, "%s\\~u%lx.tmp" (folder, tag): no longer
// than "uninst.exe", so that it fits wherever uninst.exe was checked to fit.
extern const char kStagedUninstallerFormat[];

// On failure each function below leaves the system's reason as the thread's last error.

// Writes the carried uninstaller whole under a new name of its own in InstallDir: the
// name `planned` (announced by the plan; "~u<hex>.tmp"), or one chosen free here when it
// is empty, into the 260-byte `stagedPath`, recorded in `journal` as it is made; 1 when
// written whole. The log is embedded into that file, which only then replaces uninst.exe
// (PlaceUninstaller): an earlier installation's uninstaller is never left half-replaced
// by a failed attempt.
int DeployUninstaller(CSetup* setup, RunJournal* journal, const char* planned, char* stagedPath);

// Moves the staged uninstaller onto the planned uninst.exe, an earlier one kept aside
// first under the planned name; the staged file is deleted when it cannot be moved. 1
// when uninst.exe is in place.
int PlaceUninstaller(RunJournal* journal, const PlannedPath& uninstaller, const char* stagedPath);

// The uninstall log (the carried items of an earlier installation of the same application,
// then this run's) in memory, from where it is embedded into the staged uninstaller: no
// file of it ever lies where a user could rewrite it before the embedding.
struct UninstallLogBytes {
    UninstallLogBytes() = default;
    ~UninstallLogBytes();
    UninstallLogBytes(const UninstallLogBytes&) = delete;
    UninstallLogBytes& operator=(const UninstallLogBytes&) = delete;

    void* bytes = nullptr;  // from the process heap
    DWORD size = 0;
};

// Composes the log into `log`; 1 when whole, 0 (memory short) otherwise.
int ComposeUninstallLog(CSetup* setup, UninstallLogBytes* log);

// Creates or reuses HKLM\...\Uninstall\AppName with "DisplayName", "UninstallString" and
// what the installed-programs list shows beside them: "DisplayIcon", "DisplayVersion" and
// "Publisher" (from the setup program's version resource, absent without it),
// "InstallLocation", "EstimatedSize", "NoModify" and "NoRepair". Each value is recorded in
// `journal` before it is set or deleted, so that the undo takes back only what the run wrote.
int RegisterUninstall(CSetup* setup, RunJournal* journal);
