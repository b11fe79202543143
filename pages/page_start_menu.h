// The Start-menu page: the group name and the two menu-shortcut choices.
#pragma once

#include "page_object.h"

class CPageStartMenu : public CPageObject {
public:
    explicit CPageStartMenu(CSetup* owner) { setup = owner; }
    PAGE_OPERATIONS
};
