// The summary page: the choices, and the version already installed in the folder, in a
// read-only box; the Next button reads "Installer" and runs the whole installation from
// OnLeave.
#include "page_ending.h"

#include "../common/text.h"
#include "../common/utilities.h"
#include "../engine/installation.h"
#include "../engine/installed_version.h"
#include "../model/setup_object.h"
#include "../model/wizard_ids.h"
#include "page_layout.h"

namespace {

const char kTitle[] = "Prêt à installer";
const char kSubtitleStart[] = "L'assistant est prêt à installer";
const char kSubtitleEnd[] = "sur votre ordinateur.";
const char kInstallHint[] = "Appuyer sur installer pour procéder à l'installation .";
const char kInstallLabel[] = "Installer";
const char kNextLabel[] = "Suivant  >";

const char kFolderHeading[] = "Dossier d'installation:\r\n";
const char kFolderLine[] = "   %s\r\n\r\n";
const char kInstalledVersionLine[] = "Version déjà installée: %s\r\n\r\n";
const char kShortcutHeading[] = "Raccourcis à créer:\r\n";
const char kDesktopLine[] = "   Icône sur le bureau.\r\n";
const char kStartMenuLine[] = "   Raccourcis menu démarrer.\r\n";
const char kProgramsLine[] = "   Raccourcis menu programme.\r\n";

// Appends, in this order, the folder, the installed version when ReadInstalledVersion finds one,
// and the chosen shortcuts to the read-only box.
void FillSummary(HWND summary, const CSetup& setup) {
    char text[kPageTextSize];
    AppendEditText(summary, kFolderHeading);
    FormatText(text, sizeof text, kFolderLine, setup.SetupStrings.InstallDir);
    AppendEditText(summary, text);
    char version[kPathSize];
    if (ReadInstalledVersion(&setup, version, sizeof version)) {
        FormatText(text, sizeof text, kInstalledVersionLine, version);
        AppendEditText(summary, text);
    }
    // NoShortcuts drops the whole shortcut section, heading included, whatever the three flags
    // say.
    if (setup.SetupOptions.NoShortcuts) return;

    // The table's order is the display order; a nonzero chosen value selects its line.
    const struct {
        UINT32 chosen;
        const char* line;
    } shortcuts[] = {{setup.SetupOptions.DesktopShortcut, kDesktopLine},
                     {setup.StartMenuShortcut, kStartMenuLine},
                     {setup.ProgramsShortcut, kProgramsLine}};
    // The heading is written once, before the first chosen line. With the desktop flag 0 and both
    // menu flags 1, the box gets the heading, then the Start-menu line, then the Programs line.
    // With all three flags 0, no heading appears at all.
    bool headingShown = false;
    for (const auto& shortcut : shortcuts) {
        if (!shortcut.chosen) continue;
        if (!headingShown) AppendEditText(summary, kShortcutHeading);
        headingShown = true;
        AppendEditText(summary, shortcut.line);
    }
}
}  // namespace

HWND CPageEnding::CreatePage(HWND parent, int id) { return CreatePageWindow(this, parent, id); }

LRESULT CPageEnding::OnCreate(HWND page) {
    window = page;
    // Next is the dialog's button, shared by every page, so the label set here stays until OnLeave
    // sets it back on a backward move.
    SetWindowTextA(DialogButton(page, IDC_NEXT), kInstallLabel);
    BeginPage(this, page, IDB_HEADER_IMAGE);
    SIZE client = PageClientSize(page);

    char subtitle[kPageTextSize];
    FormatText(subtitle, sizeof subtitle, "%s %s %s", kSubtitleStart,
               setup->SetupStrings.DisplayName, kSubtitleEnd);
    AddHeaderLayout(page, bitmap, client, setup->HeadingFont, kTitle, subtitle);
    // As wide as the summary box it introduces: the line takes some 270 pixels at 96 DPI.
    AddControl(page, "static", kInstallHint, WS_VISIBLE, 0, 0, Scaled(40), Scaled(75),
               Scaled(350), Scaled(16), DefaultFont());
    HWND summary = AddControl(
        page, "edit", "",
        WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY,
        WS_EX_CLIENTEDGE, IDC_SUMMARY, Scaled(40), Scaled(95), Scaled(350), Scaled(200),
        DefaultFont());
    // The summary is built once, from CSetup as the earlier pages left it when this window is
    // created.
    FillSummary(summary, *setup);
    return 0;
}

LRESULT CPageEnding::OnCtlColorStatic(HWND page, WPARAM dc, LPARAM control) {
    return HeaderColors(page, dc, control);
}

LRESULT CPageEnding::OnCommand(HWND, WPARAM, LPARAM) { return 0; }

LRESULT CPageEnding::OnDestroy(HWND page, WPARAM wParam, LPARAM lParam) {
    return EndPage(this, page, wParam, lParam);
}

LRESULT CPageEnding::OnLeave(HWND page, WPARAM forward) {
    // Forward, the whole installation runs here, and its result is the answer to the move: as
    // WM_PAGELEAVE defines, zero keeps the wizard on this page, with the label still Installer.
    if (forward) return RunInstallation(setup, journal, page);
    // Backward, Next gets its ordinary label back for the previous page.
    SetWindowTextA(DialogButton(page, IDC_NEXT), kNextLabel);
    return 1;
}
