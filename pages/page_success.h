// The success page: congratulations, "Fermer", Back and Cancel disabled.
#pragma once

#include "page_object.h"

class CPageSuccess : public CPageObject {
public:
    explicit CPageSuccess(CSetup* owner) { setup = owner; }
    PAGE_OPERATIONS
};
