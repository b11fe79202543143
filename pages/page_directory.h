// The installation-folder page: the folder in an edit box, typed or browsed for.
#pragma once

#include "page_object.h"

class CPageDirectory : public CPageObject {
public:
    explicit CPageDirectory(CSetup* owner) { setup = owner; }
    PAGE_OPERATIONS
};
