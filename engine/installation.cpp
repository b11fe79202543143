// The installation sequence: the two checks, the copy under the progress dialog, then in
// a fixed order the shortcuts, uninst.exe, the uninstall log embedded into it, and the
// uninstall key.
#include "installation.h"

#include "../common/utilities.h"
#include "../setup/globals.h"
#include "../setup/setup_object.h"
#include "engine_helpers.h"
#include "progress_dialog.h"
#include "shortcuts.h"
#include "uninstaller_deployment.h"

namespace {

const char kNoFolder[] = "Séléctionnez un dossier d'installation des fichiers.";
const char kNoGroup[] = "Saisissez un nom de groupe pour votre application.";
const char kLogType[] = "RT_DATA";
const char kLogName[] = "5000";

bool Refuse(HWND owner, const char* text) {
    MessageBoxA(owner, text, g_wizardTitle, MB_OK | MB_ICONINFORMATION);
    return false;
}

bool ChoicesAccepted(const CSetup* setup, HWND owner) {
    if (!setup->SetupStrings.InstallDir[0]) return Refuse(owner, kNoFolder);
    if (!setup->SetupOptions.NoShortcuts && !setup->SetupStrings.GroupName[0])
        return Refuse(owner, kNoGroup);
    return true;
}

int CopyFiles(CSetup* setup, HWND owner) {
    CProgressDialog dialog(setup);
    return dialog.Run(owner);
}

// Desktop, Start menu, Programs menu: the order in which the log lists them.
void CreateChosenShortcuts(CSetup* setup, HWND owner) {
    if (setup->SetupOptions.NoShortcuts) return;
    if (setup->SetupOptions.DesktopShortcut) CreateShortcut(setup, owner, LinkDesktop);
    if (setup->StartMenuShortcut) CreateShortcut(setup, owner, LinkStartMenu);
    if (setup->ProgramsShortcut) CreateShortcut(setup, owner, LinkPrograms);
}

// uninst.exe must exist before the log is embedded into it, and the log file until then.
void MakeRemovable(CSetup* setup, HWND owner) {
    DeployUninstaller(setup);
    char logPath[MAX_PATH];
    bool logWritten = WriteUninstallLog(setup, owner, logPath) != 0;
    char uninstaller[MAX_PATH];
    UninstallerPath(setup, uninstaller);
    EmbedFileResource(owner, uninstaller, logPath, kLogType, kLogName);
    RegisterUninstall(setup);
    if (logWritten) DeleteFileA(logPath);  // never a file of that name that we did not write
}

}  // namespace

int RunInstallation(CSetup* setup, HWND owner) {
    if (!ChoicesAccepted(setup, owner)) return 0;
    if (!CopyFiles(setup, owner)) return 0;
    CreateChosenShortcuts(setup, owner);
    MakeRemovable(setup, owner);
    return 1;
}
