// The installation-folder page: the folder in an edit box, typed or browsed for.
#pragma once

#include "page_object.h"

// The page's controls, found by these ids by the code and by the tests that drive it.
enum { IDC_FOLDER = 4100, IDC_BROWSE = 4101 };

class CPageDirectory : public CPageObject {
public:
    explicit CPageDirectory(CSetup* owner) { setup = owner; }
    PAGE_OPERATIONS
};
