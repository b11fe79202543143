// Entry point of the setup program: fills CSetup from the setup description and runs
// the wizard dialog.
#include <windows.h>
#include <commctrl.h>

#include <new>

#include "../common/text.h"
#include "../engine/rollback.h"
#include "../engine/setup_description.h"
#include "../model/globals.h"
#include "../model/setup_object.h"
#include "../model/wizard_ids.h"
#include "wizard.h"

CSetup g_setup;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    g_hInstance = instance;
    InitCommonControls();
    LoadSetupDescription(&g_setup);
    FormatText(g_wizardTitle, sizeof g_wizardTitle, "Installation : %s",
               g_setup.SetupStrings.AppName);
    // A run of this application that died part-way is taken back before anything else.
    RollBackInterruptedInstallation(&g_setup, nullptr);

    g_wizard = new (std::nothrow) CWizard(&g_setup);
    if (!g_wizard) return 0;
    if (!g_wizard->Complete()) {
        delete g_wizard;
        g_wizard = nullptr;
        return 0;
    }
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_WIZARD), nullptr, WizardDialogProc, 0);
    delete g_wizard;
    g_wizard = nullptr;
    return 0;
}
