// The additional-tasks page: the desktop shortcut (and a file-association section kept hidden).
#pragma once

#include "page_object.h"

class CPageAdditional : public CPageObject {
public:
    explicit CPageAdditional(CSetup* owner) { setup = owner; }
    PAGE_OPERATIONS
};
