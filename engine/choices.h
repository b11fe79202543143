// The checks of the user's choices before anything is copied: what the copy and the
// shortcuts cannot use is refused here, with a message, instead of half-way.
#pragma once

#include <windows.h>

class CSetup;

// True when the installation folder and the Start-menu group can be used; otherwise shows
// the reason (caption g_wizardTitle, owned by `owner`) and returns false.
bool AcceptChoices(const CSetup* setup, HWND owner);
