// Program-wide state of the setup program, touched only by the user-interface thread.
#pragma once

#include <windows.h>

#include "../common/records.h"

class CSetup;
class CWizard;

extern HINSTANCE g_hInstance;
extern CWizard* g_wizard;
extern char g_wizardTitle[kPathSize];  // caption of the wizard and of its message boxes
extern int g_installFinished;          // set by the success page; Cancel then just ends
