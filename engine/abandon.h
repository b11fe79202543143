// Taking back an installation that the user abandoned: what this run created, and
// nothing else, is removed, and what it replaced comes back, newest first.
#pragma once

#include <windows.h>

class CSetup;

// Deletes the files, the empty folders and the uninstall key of CreatedItemList, and puts
// the files it kept aside back, from the newest to the oldest, and empties the list; the
// uninstall key gets its earlier values back and the run's journal goes. A folder that is
// not empty stays; a kept file that cannot be put back stays and is named in one message.
void UndoAbandonedInstallation(CSetup* setup, HWND owner);
