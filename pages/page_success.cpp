// The success page: congratulations, "Fermer", Back and Cancel disabled, and the wizard
// marked finished so that closing no longer asks.
#include "page_success.h"

#include "../common/text.h"
#include "../model/globals.h"
#include "../model/setup_object.h"
#include "../model/wizard_ids.h"
#include "page_layout.h"

namespace {
// The first %s is DisplayName and the second the sentence after it; \n puts the name on the line
// below Félicitation !.
const char kCongratulation[] = "Félicitation !\n%s %s";
const char kInstalledWords[] = "est installé avec succès dans votre ordinateur.";
const char kCloseHint[] = "Pour fermer l'assistant, cliquez sur Fermer. ";
const char kCloseLabel[] = "Fermer";
}  // namespace

HWND CPageSuccess::CreatePage(HWND parent, int id) { return CreatePageWindow(this, parent, id); }

LRESULT CPageSuccess::OnCreate(HWND page) {
    BeginPage(this, page, IDB_SIDE_IMAGE);
    // These buttons belong to the dialog, not the page: Next now reads Fermer, and Back and
    // Annuler stay disabled while this page is shown.
    SetWindowTextA(DialogButton(page, IDC_NEXT), kCloseLabel);
    EnableWindow(DialogButton(page, IDC_BACK), FALSE);
    EnableWindow(DialogButton(page, IDCANCEL), FALSE);
    SIZE client = PageClientSize(page);
    AddSideImageLayout(page, bitmap, client);

    char text[kPageTextSize];
    FormatText(text, sizeof text, kCongratulation, setup->SetupStrings.DisplayName,
               kInstalledWords);
    AddControl(page, "static", text, WS_VISIBLE, 0, 0, Scaled(180), Scaled(30),
               client.cx - Scaled(200), Scaled(45), DefaultFont());
    AddControl(page, "static", kCloseHint, WS_VISIBLE, 0, 0, Scaled(180), Scaled(120),
               client.cx - Scaled(200), Scaled(60), DefaultFont());
    // Set as soon as the page is created, before Fermer is pressed.
    g_installFinished = 1;
    return 0;
}

// All statics get black text on the white brush, whatever the control.
LRESULT CPageSuccess::OnCtlColorStatic(HWND, WPARAM dc, LPARAM) { return SideImageColors(dc); }

LRESULT CPageSuccess::OnCommand(HWND, WPARAM, LPARAM) { return 0; }

LRESULT CPageSuccess::OnDestroy(HWND page, WPARAM wParam, LPARAM lParam) {
    return EndPage(this, page, wParam, lParam);
}

// Leaving is never refused.
LRESULT CPageSuccess::OnLeave(HWND, WPARAM) { return 1; }
