// The installation-folder page: the folder in an edit box, typed or picked with the
// folder browser; written back into InstallDir whenever the page is left.
#include "page_directory.h"

#include "../common/records.h"
#include "../common/text.h"
#include "../common/utilities.h"
#include "../engine/reinstall.h"
#include "../model/setup_object.h"
#include "../model/wizard_ids.h"
#include "page_layout.h"

namespace {

const char kTitle[] = "Dossier d'installation";
const char kSubtitle[] = "Sélectionnez un répértoire où les fichiers doivent être installés.";
const char kFolderLine[] = "L'assistant va installer %s dans le dossier suivant :";
const char kBrowseLabel[] = "Parcourir";
}  // namespace

// Passes this page as the window's creation parameter, so PageWindowProc attaches it before
// OnCreate runs.
HWND CPageDirectory::CreatePage(HWND parent, int id) { return CreatePageWindow(this, parent, id); }

LRESULT CPageDirectory::OnCreate(HWND page) {
    BeginPage(this, page, IDB_HEADER_IMAGE);
    // Runs before AddPathEdit reads InstallDir, so a folder it proposes is the one the edit box
    // starts with.
    ProposeInstalledFolder(setup);  // the application installed already: its folder only
    SIZE client = PageClientSize(page);
    AddHeaderLayout(page, bitmap, client, setup->HeadingFont, kTitle, kSubtitle);

    char text[kPageTextSize];
    FormatText(text, sizeof text, kFolderLine, setup->SetupStrings.AppName);
    AddControl(page, "static", text, WS_VISIBLE, 0, 0, Scaled(40), Scaled(80), Scaled(400),
               Scaled(16), DefaultFont());
    // One flag governs both the edit box and Parcourir: a folder that may not be typed may not be
    // browsed for either. The disabled box still shows InstallDir, and OnLeave still reads it
    // back.
    BOOL editable = setup->SetupOptions.FolderEditable ? TRUE : FALSE;
    HWND folder = AddPathEdit(page, setup->SetupStrings.InstallDir, IDC_FOLDER, Scaled(40),
                              Scaled(100), Scaled(340), Scaled(20));
    EnableWindow(folder, editable);
    HWND browse = AddControl(page, "button", kBrowseLabel, WS_VISIBLE | WS_TABSTOP, 0, IDC_BROWSE,
                             Scaled(390), Scaled(100), Scaled(70), Scaled(21), DefaultFont());
    EnableWindow(browse, editable);
    return 0;
}

LRESULT CPageDirectory::OnCtlColorStatic(HWND page, WPARAM dc, LPARAM control) {
    return HeaderColors(page, dc, control);
}

LRESULT CPageDirectory::OnCommand(HWND page, WPARAM wParam, LPARAM) {
    // Only Parcourir is handled here; commands from the edit box, such as its change
    // notifications, fall through with 0.
    if (LOWORD(wParam) != IDC_BROWSE) return 0;
    char chosen[kPathSize];
    // A picked folder only replaces the edit box's text, and InstallDir changes only when the page
    // is left. When BrowseForFolder returns false, the box keeps its text.
    if (BrowseForFolder(page, chosen)) SetDlgItemTextA(page, IDC_FOLDER, chosen);
    return 0;
}

LRESULT CPageDirectory::OnDestroy(HWND page, WPARAM wParam, LPARAM lParam) {
    return EndPage(this, page, wParam, lParam);
}

LRESULT CPageDirectory::OnLeave(HWND page, WPARAM) {
    // Runs for both directions, since the direction is ignored. The 1 never refuses a move, even
    // for an empty box. The box's 259-character limit matches what ReadSlot copies.
    ReadSlot(page, IDC_FOLDER, setup->SetupStrings.InstallDir);
    return 1;
}
