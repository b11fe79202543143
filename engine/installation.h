// The whole installation, run from the summary page when the user presses "Installer".
#pragma once

#include <windows.h>

class CSetup;
class RunJournal;

// 1 when the files were copied and the steps after the copy were run, 0 otherwise.
// Every attempt of the run writes to `journal`, which an abandon replays.
int RunInstallation(CSetup* setup, RunJournal* journal, HWND owner);
