// CWizard: the page objects in their fixed order, the current page and the Next and Back
// buttons of the wizard dialog.
#pragma once

#include <windows.h>

#include "../common/list.h"
#include "../engine/journal.h"

class CPageObject;
class CSetup;

using PageList = TList<CPageObject*>;

class CWizard {
public:
    explicit CWizard(CSetup* setup);
    ~CWizard();
    CWizard(const CWizard&) = delete;
    CWizard& operator=(const CWizard&) = delete;

    int Start(HWND dialog);
    int Next(HWND dialog);
    int Back(HWND dialog);
    // False when a page could not be made: the wizard must not run without it.
    bool Complete() const { return complete; }

    PageList pages;
    PageList::Node* current;
    CSetup* setup;
    // The run's journal, from its first attempt to the end or the abandon of the wizard.
    RunJournal journal;

private:
    HWND CurrentPageWindow(HWND dialog) const;
    void Enter(PageList::Node* node, HWND dialog);
    void KeepKeyboardFocus(HWND dialog);

    bool complete;
};

// The dialog procedure of DIALOG 100.
INT_PTR CALLBACK WizardDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
