// The summary page: the choices in a read-only box; "Installer" runs the installation.
#pragma once

#include "page_object.h"

class CPageEnding : public CPageObject {
public:
    explicit CPageEnding(CSetup* owner) { setup = owner; }
    PAGE_OPERATIONS
};
