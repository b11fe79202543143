// Taking back an installation that the user abandoned: what this run created, and
// nothing else, is removed, newest first.
#pragma once

class CSetup;

// Deletes the files, the empty folders and the uninstall key of CreatedItemList, from
// the newest to the oldest, and empties the list. A folder that is not empty stays.
void UndoAbandonedInstallation(CSetup* setup);
