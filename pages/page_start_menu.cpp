// The Start-menu page: the group name and the two menu-shortcut choices, written back
// into CSetup whenever the page is left.
#include "page_start_menu.h"

#include "../model/setup_object.h"
#include "../model/wizard_ids.h"
#include "page_layout.h"

namespace {

const char kTitle[] = "Raccourcis du menu Démarrer";
const char kSubtitle[] =
    "Précisez un nom de groupe où doit-on placer les raccourcis programmes.";
const char kGroupLine[] =
    "L'assistant va créer les raccourcis des programmes dans le groupe du menu Démarrer "
    "suivant:";
const char kStartMenuChoice[] = " Créer un raccourcis programme dans le menu Démarrer.";
const char kProgramsChoice[] = " Créer un raccourcis programme dans le menu Programme.";

// The boxes are created even when hidden, so that leaving the page keeps their values.
void AddMenuChoice(HWND page, const char* text, int id, int y, UINT32 value, UINT32 shown) {
    // Only y arrives unscaled and is scaled here, so the callers pass 145 and 165 as designed at
    // 96 DPI; x, width and height are fixed.
    HWND box = AddControl(page, "button", text, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, id,
                          Scaled(40), Scaled(y), Scaled(350), Scaled(20), DefaultFont());
    // SetCheck maps any nonzero value to checked, and IsChecked returns 1 for it, so a stored 2
    // comes back as 1 after a leave.
    SetCheck(box, value);
    ShowWindow(box, shown ? SW_SHOWNORMAL : SW_HIDE);
}
}  // namespace

HWND CPageStartMenu::CreatePage(HWND parent, int id) { return CreatePageWindow(this, parent, id); }

LRESULT CPageStartMenu::OnCreate(HWND page) {
    BeginPage(this, page, IDB_HEADER_IMAGE);
    SIZE client = PageClientSize(page);
    AddHeaderLayout(page, bitmap, client, setup->HeadingFont, kTitle, kSubtitle);

    AddControl(page, "static", kGroupLine, WS_VISIBLE, 0, 0, Scaled(40), Scaled(80), Scaled(340),
               Scaled(34), DefaultFont());
    HWND group = AddPathEdit(page, setup->SetupStrings.GroupName, IDC_GROUP, Scaled(40),
                             Scaled(115), Scaled(340), Scaled(20));
    // A disabled box still holds GroupName, so OnLeave writes the same name back.
    EnableWindow(group, setup->SetupOptions.GroupEditable ? TRUE : FALSE);
    // One option shows or hides both choices together.
    UINT32 shown = setup->SetupOptions.ShowMenuChoices;
    AddMenuChoice(page, kStartMenuChoice, IDC_START_MENU, 145, setup->StartMenuShortcut, shown);
    AddMenuChoice(page, kProgramsChoice, IDC_PROGRAMS, 165, setup->ProgramsShortcut, shown);
    return 0;
}

LRESULT CPageStartMenu::OnCtlColorStatic(HWND page, WPARAM dc, LPARAM control) {
    return HeaderColors(page, dc, control);
}

LRESULT CPageStartMenu::OnCommand(HWND, WPARAM, LPARAM) { return 0; }

LRESULT CPageStartMenu::OnDestroy(HWND page, WPARAM wParam, LPARAM lParam) {
    return EndPage(this, page, wParam, lParam);
}

// All three values are stored in either direction. IsChecked gives 1 or 0, and the 1 returned
// never refuses the move.
LRESULT CPageStartMenu::OnLeave(HWND page, WPARAM) {
    ReadSlot(page, IDC_GROUP, setup->SetupStrings.GroupName);
    setup->StartMenuShortcut = IsChecked(page, IDC_START_MENU);
    setup->ProgramsShortcut = IsChecked(page, IDC_PROGRAMS);
    return 1;
}
