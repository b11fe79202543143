// The wizard controller: which pages exist, and moving between them one step at a time.
#include "wizard.h"

#include "../model/setup_object.h"
#include "../model/wizard_ids.h"
#include "../pages/page_additional.h"
#include "../pages/page_directory.h"
#include "../pages/page_ending.h"
#include "../pages/page_intro.h"
#include "../pages/page_start_menu.h"
#include "../pages/page_success.h"

CWizard::CWizard(CSetup* owner) : current(nullptr), setup(owner), complete(true) {
    pages.Init();
    RegisterPageClass();  // a second registration in the same run fails harmlessly

    CPageObject* order[6] = {new CPageIntro(setup), new CPageDirectory(setup), nullptr, nullptr,
                             new CPageEnding(setup, &journal), new CPageSuccess(setup)};
    if (!setup->SetupOptions.NoShortcuts) {
        order[2] = new CPageStartMenu(setup);
        order[3] = new CPageAdditional(setup);
    }
    const bool present[6] = {true, true, !setup->SetupOptions.NoShortcuts,
                             !setup->SetupOptions.NoShortcuts, true, true};
    for (int i = 0; i < 6; ++i) {
        if (!present[i]) continue;
        // The allocator yields null when memory runs out: a wizard with a page missing
        // could skip the summary and never install, so it is not shown at all.
        PageList::Node* node = order[i] ? pages.Append(&order[i]) : nullptr;
        if (!node) {
            delete order[i];
            complete = false;
            continue;
        }
        if (!current) current = node;
    }
}

CWizard::~CWizard() {
    for (PageList::Node* node = pages.First(); node; node = pages.Next(node)) delete node->value;
    pages.Clear();
}

HWND CWizard::CurrentPageWindow(HWND dialog) const {
    if (!current || !current->value) return nullptr;
    HWND page = GetDlgItem(dialog, IDC_PAGE);
    return IsWindow(page) ? page : nullptr;
}

void CWizard::Enter(PageList::Node* node, HWND dialog) {
    current = node;
    current->value->CreatePage(dialog, IDC_PAGE);
    KeepKeyboardFocus(dialog);
}

// The button that was pressed may now be hidden (Back on the welcome page) or the focused
// control gone with its page: the keyboard then moves to the first tab stop, so that a
// keyboard user is never left without a focus.
void CWizard::KeepKeyboardFocus(HWND dialog) {
    if (GetActiveWindow() != dialog) return;
    HWND focus = GetFocus();
    if (focus && focus != dialog && IsChild(dialog, focus) && IsWindowVisible(focus) &&
        IsWindowEnabled(focus))
        return;
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (first) SetFocus(first);
}

int CWizard::Start(HWND dialog) {
    if (!current || !current->value) return 0;
    current->value->CreatePage(dialog, IDC_PAGE);
    return 1;
}

int CWizard::Next(HWND dialog) {
    HWND page = CurrentPageWindow(dialog);
    if (!page) return 0;
    if (!SendDlgItemMessageA(dialog, IDC_PAGE, WM_PAGELEAVE, 1, 0)) return 0;
    DestroyWindow(page);
    PageList::Node* next = pages.Next(current);
    if (!next) {
        EndDialog(dialog, 1);
        return 1;
    }
    Enter(next, dialog);
    return 1;
}

int CWizard::Back(HWND dialog) {
    HWND page = CurrentPageWindow(dialog);
    if (!page) return 0;
    PageList::Node* previous = pages.Prev(current);
    if (!previous) return 0;
    SendDlgItemMessageA(dialog, IDC_PAGE, WM_PAGELEAVE, 0, 0);  // a page cannot refuse Back
    DestroyWindow(page);
    Enter(previous, dialog);
    return 1;
}
