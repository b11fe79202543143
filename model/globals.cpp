// Definitions of the setup program's globals (g_setup itself lives beside WinMain).
#include "globals.h"

HINSTANCE g_hInstance = nullptr;
CWizard* g_wizard = nullptr;
char g_wizardTitle[kPathSize] = "Installation";
int g_installFinished = 0;
