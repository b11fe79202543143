// The applications' entries in the installed-programs list, HKLM\<kUninstallKeyPath>\<AppName>,
// as the setup program writes them and the uninstaller deletes them.
//
// Every access opens the Uninstall key first and the application's key below it: Wine's
// ANSI registry calls refuse a path above 260 characters, which the Uninstall key and a
// long AppName make together; each part alone fits.
#pragma once

#include <windows.h>

// The Uninstall key with `access`, created where it is missing when `create` is set; null
// on failure, with the registry's error as the thread's last error.
HKEY OpenUninstallRoot(REGSAM access, bool create = false);

// The application's entry with `access`; null when it is missing or `appName` is empty
// (an empty name would be the Uninstall key itself).
HKEY OpenUninstallEntry(const char* appName, REGSAM access);

// Deletes the application's entry; an empty name deletes nothing.
void DeleteUninstallEntry(const char* appName);
