// The additional-tasks page: the desktop shortcut, and a file-association section that
// is created hidden and stays hidden and empty.
#include "page_additional.h"

#include <commctrl.h>

#include "../model/setup_object.h"
#include "../model/wizard_ids.h"
#include "page_layout.h"

namespace {

const char kTitle[] = "Tâches supplémentaires";
const char kSubtitle[] = "Séléctionnez les tâches supplémentaires que doivent éffectuer.";
const char kIconsCaption[] = "Icônes supplémentaires :";
const char kDesktopChoice[] = " Créer une icône sur le bureau.";
const char kAssociationCaption[] = "Association fichier :";
const char kAssociationHint[] =
    "Séléctionnez les extensions de fichier associées à votre programme :";
}  // namespace

HWND CPageAdditional::CreatePage(HWND parent, int id) { return CreatePageWindow(this, parent, id); }

// BeginPage is given the header image's id before AddHeaderLayout draws the title and subtitle
// with the page's bitmap.
LRESULT CPageAdditional::OnCreate(HWND page) {
    BeginPage(this, page, IDB_HEADER_IMAGE);
    SIZE client = PageClientSize(page);
    AddHeaderLayout(page, bitmap, client, setup->HeadingFont, kTitle, kSubtitle);

    // Positions and sizes are 96-DPI pixels passed through Scaled, like the header layout.
    AddControl(page, "static", kIconsCaption, WS_VISIBLE, 0, 0, Scaled(40), Scaled(80),
               Scaled(340), Scaled(16), setup->HeadingFont);
    HWND desktop = AddControl(page, "button", kDesktopChoice,
                              WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, IDC_DESKTOP,
                              Scaled(40), Scaled(105), Scaled(350), Scaled(20), DefaultFont());
    // The box starts from the stored option, so leaving the page and coming back keeps the user's
    // choice.
    SetCheck(desktop, setup->SetupOptions.DesktopShortcut);

    // Created without WS_VISIBLE, like the hint and the list below, and nothing ever fills the
    // list.
    AddControl(page, "static", kAssociationCaption, 0, 0, 0, Scaled(40), Scaled(140), Scaled(340),
               Scaled(16), nullptr);
    AddControl(page, "static", kAssociationHint, 0, 0, 0, Scaled(40), Scaled(165), Scaled(340),
               Scaled(16), DefaultFont());
    AddControl(page, WC_LISTVIEWA, "", LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER,
               WS_EX_CLIENTEDGE, IDC_ASSOCIATIONS, Scaled(40), Scaled(185), Scaled(200),
               Scaled(115), DefaultFont());
    return 0;
}

// Static controls get their colours from the shared header helper.
LRESULT CPageAdditional::OnCtlColorStatic(HWND page, WPARAM dc, LPARAM control) {
    return HeaderColors(page, dc, control);
}

// Commands need no handling: the auto checkbox toggles itself, and its state is read only in
// OnLeave.
LRESULT CPageAdditional::OnCommand(HWND, WPARAM, LPARAM) { return 0; }

LRESULT CPageAdditional::OnDestroy(HWND page, WPARAM wParam, LPARAM lParam) {
    return EndPage(this, page, wParam, lParam);
}

// Stores the checkbox in DesktopShortcut and returns 1 in every case.
LRESULT CPageAdditional::OnLeave(HWND page, WPARAM) {
    setup->SetupOptions.DesktopShortcut = IsChecked(page, IDC_DESKTOP);
    return 1;
}
