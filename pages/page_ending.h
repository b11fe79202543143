// The summary page: the choices in a read-only box; "Installer" runs the installation.
#pragma once

#include "page_object.h"

// The page's controls, found by these ids by the code and by the tests that drive it.
enum { IDC_SUMMARY = 4500 };

class RunJournal;

class CPageEnding : public CPageObject {
public:
    // Each attempt of the installation writes to `runJournal`, the wizard's.
    CPageEnding(CSetup* owner, RunJournal* runJournal) : journal(runJournal) { setup = owner; }
    PAGE_OPERATIONS

private:
    RunJournal* journal;
};
