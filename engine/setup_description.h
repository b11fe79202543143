// Fills CSetup from the setup description in the program's own resources.
#pragma once

class CSetup;

int LoadSetupDescription(CSetup* setup);
