// The whole installation, run from the summary page when the user presses "Installer".
#pragma once

#include <windows.h>

class CSetup;

// 1 when the files were copied and the steps after the copy were run, 0 otherwise.
int RunInstallation(CSetup* setup, HWND owner);
