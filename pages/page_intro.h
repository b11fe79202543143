// The welcome page: side image, the application's names, Back hidden.
#pragma once

#include "page_object.h"

class CPageIntro : public CPageObject {
public:
    explicit CPageIntro(CSetup* owner) { setup = owner; }
    PAGE_OPERATIONS
};
