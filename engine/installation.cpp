// Placeholder until the installation engine lands.
#include "installation.h"

int RunInstallation(CSetup*, HWND) { return 0; }
