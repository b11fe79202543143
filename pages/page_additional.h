// The additional-tasks page: the desktop shortcut (and a file-association section kept hidden).
#pragma once

#include "page_object.h"

// The page's controls, found by these ids by the code and by the tests that drive it.
enum { IDC_DESKTOP = 4300, IDC_ASSOCIATIONS = 4301 };

class CPageAdditional : public CPageObject {
public:
    explicit CPageAdditional(CSetup* owner) { setup = owner; }
    PAGE_OPERATIONS
};
