// Placeholder until the description reader lands: keeps the defaults.
#include "setup_description.h"

int LoadSetupDescription(CSetup*) { return 0; }
