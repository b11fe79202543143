// Installing again into a folder that already holds an uninst.exe: the same application's
// uninstall log is carried into the new one, another application's folder is refused.
#pragma once

#include <windows.h>

#include "../common/list.h"
#include "../common/records.h"

class CSetup;

// Before the copy: true when InstallDir holds no uninst.exe, or one whose embedded log
// names the same AppName (its items are then kept in CarriedItemList for the new log).
// Otherwise shows why the folder is refused, owned by `owner`, and returns false.
bool AcceptInstallFolderOwner(CSetup* setup, HWND owner);

// The items of the new uninstall log: the carried items in their order, then this run's
// recorded items whose path is not among them. False when memory ran out.
bool ComposeLogItems(const CSetup* setup, TList<InstalledItem>* items);
