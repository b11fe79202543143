// The welcome page: side image, the application's names, Back hidden while it is shown.
#include "page_intro.h"

#include "../common/text.h"
#include "../model/setup_object.h"
#include "../model/wizard_ids.h"
#include "page_layout.h"

namespace {
const char kTitleWords[] = "Bienvenue dans l'assistant d'installation de";
const char kBodyStart[] = "Cet assistant vous aide à installer";
const char kBodyEnd[] =
    "sur votre ordinateur. \n\nIl est recommandé de fermer toutes les applications actives "
    "avant de continuer.";
const char kContinue[] =
    "Cliquez sur Suivant pour continuer ou sur Annuler pour quitter l'assistant.";
}  // namespace

HWND CPageIntro::CreatePage(HWND parent, int id) { return CreatePageWindow(this, parent, id); }

LRESULT CPageIntro::OnCreate(HWND page) {
    BeginPage(this, page, IDB_SIDE_IMAGE);
    // Back is the dialog's button; hidden here, it reappears only when OnLeave sees a forward
    // move.
    ShowWindow(DialogButton(page, IDC_BACK), SW_HIDE);
    SIZE client = PageClientSize(page);
    AddSideImageLayout(page, bitmap, client);

    const SetupStringSlots& names = setup->SetupStrings;
    char text[kPageTextSize];
    // The title names AppName, while the body below names DisplayName.
    FormatText(text, sizeof text, "%s %s", kTitleWords, names.AppName);
    // Text starts to the right of the side image. A width of client.cx minus Scaled(200) leaves
    // the same right margin on any page width: at 96 DPI, a 500-pixel page gives 300, ending at
    // 480.
    AddControl(page, "static", text, WS_VISIBLE, 0, 0, Scaled(180), Scaled(30),
               client.cx - Scaled(200), Scaled(75), setup->LargeFont);
    FormatText(text, sizeof text, "%s %s %s", kBodyStart, names.DisplayName, kBodyEnd);
    AddControl(page, "static", text, WS_VISIBLE, 0, 0, Scaled(180), Scaled(120),
               client.cx - Scaled(200), Scaled(80), DefaultFont());
    AddControl(page, "static", kContinue, WS_VISIBLE, 0, 0, Scaled(180), Scaled(260),
               client.cx - Scaled(200), Scaled(45), DefaultFont());
    return 0;
}

// Every static, whichever control it is, is drawn in black on the white brush, matching the white
// background that AddSideImageLayout lays down.
LRESULT CPageIntro::OnCtlColorStatic(HWND, WPARAM dc, LPARAM) { return SideImageColors(dc); }

LRESULT CPageIntro::OnCommand(HWND, WPARAM, LPARAM) { return 0; }

LRESULT CPageIntro::OnDestroy(HWND page, WPARAM wParam, LPARAM lParam) {
    return EndPage(this, page, wParam, lParam);
}

LRESULT CPageIntro::OnLeave(HWND page, WPARAM forward) {
    // Only the value 1 shows Back again; a backward move (0) leaves it hidden. Leaving is never
    // refused.
    if (forward == 1) ShowWindow(DialogButton(page, IDC_BACK), SW_SHOWNORMAL);
    return 1;
}
