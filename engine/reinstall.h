// One installation per application: installing again goes into the registered folder,
// whose uninstall log is carried into the new one; another application's folder is refused.
#pragma once

#include <windows.h>

#include "../common/list.h"
#include "../common/records.h"

class CSetup;
class RunJournal;

// The uninst.exe that the uninstall key for AppName registers, into 260 bytes, when that
// file exists: the application's installation. False (and empty) otherwise.
bool FindInstalledUninstaller(const CSetup* setup, char* uninstaller);

// With an editable folder, InstallDir becomes the folder of the application's installation
// when there is one; otherwise it is left as it is.
void ProposeInstalledFolder(CSetup* setup);

// Before every attempt's copy: false, with the reason shown (owned by `owner`), when the
// application is installed in another folder, or when InstallDir holds an uninst.exe of
// another application (or one without a readable log) that this run did not place
// (`journal` knows the one it placed, by its identity). An
// uninst.exe of the same application carries its log's items into CarriedItemList only
// when it is the registered one, and then only the items of the application's own places
// (the installation folder and, still there, the folders logged as made above it on the
// way, the menu group folders, the desktop shortcut).
bool AcceptInstallFolderOwner(CSetup* setup, const RunJournal& journal, HWND owner);

// The items of the new uninstall log: the carried items in their order, then this run's
// recorded items whose path is not among them. False when memory ran out.
bool ComposeLogItems(const CSetup* setup, TList<InstalledItem>* items);
