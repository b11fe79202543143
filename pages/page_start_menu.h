// The Start-menu page: the group name and the two menu-shortcut choices.
#pragma once

#include "page_object.h"

// The page's controls, found by these ids by the code and by the tests that drive it.
enum { IDC_GROUP = 4200, IDC_START_MENU = 4201, IDC_PROGRAMS = 4202 };

class CPageStartMenu : public CPageObject {
public:
    explicit CPageStartMenu(CSetup* owner) { setup = owner; }
    PAGE_OPERATIONS
};
