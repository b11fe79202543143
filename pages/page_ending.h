// The summary page: the choices in a read-only box; "Installer" runs the installation.
#pragma once

#include "page_object.h"

// The page's controls, found by these ids by the code and by the tests that drive it.
enum { IDC_SUMMARY = 4500 };

class CPageEnding : public CPageObject {
public:
    explicit CPageEnding(CSetup* owner) { setup = owner; }
    PAGE_OPERATIONS
};
