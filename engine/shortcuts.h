// Desktop, Start-menu and Programs-menu shortcuts to the installed program, in the
// all-users folders: the installation is registered for the whole machine.
#pragma once

#include <windows.h>

class CSetup;

enum ShortcutKind { LinkDesktop = 0, LinkStartMenu = 1, LinkPrograms = 2 };

// The shortcut's folder and its .lnk path; false when there is none to make (no such
// folder, or a path that does not fit).
bool ShortcutPath(const CSetup* setup, int kind, char* folder, char* path);

// 1 when the shortcut was recorded and saved; 0 when nothing was made or the user kept
// an existing shortcut.
int CreateShortcut(CSetup* setup, HWND owner, int kind);
