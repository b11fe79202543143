// Desktop, Start-menu and Programs-menu shortcuts to the installed program, in the
// all-users folders: the installation is registered for the whole machine.
#pragma once

#include <windows.h>

class CSetup;
class RunJournal;
struct PlannedShortcut;

enum ShortcutKind { LinkDesktop = 0, LinkStartMenu = 1, LinkPrograms = 2 };

// Where the shortcut of this kind goes: its folder (the desktop, or the group folder in the
// menu) and its file, each into 260 bytes. False when they cannot be formed.
bool ShortcutPlace(const CSetup* setup, int kind, char* folder, char* path);

// Makes the shortcut the plan chose, at its planned place: its folder, then its file (a
// shortcut there is kept aside under the planned name, once the user agreed to replace
// it), recorded in `journal` as they are made. 1 when the shortcut was recorded and saved;
// 0 when nothing was made or the user kept an existing shortcut.
int CreateShortcut(CSetup* setup, RunJournal* journal, HWND owner, const PlannedShortcut& planned);
