// Entry point of the setup program: fills CSetup from the setup description and runs
// the wizard dialog.
#include <windows.h>

#include <new>

#include "../common/dll_search.h"
#include "../common/resource_names.h"
#include "../common/text.h"
#include "../engine/rollback.h"
#include "../engine/setup_description.h"
#include "../model/globals.h"
#include "../model/setup_object.h"
#include "../model/wizard_ids.h"
#include "wizard.h"

CSetup g_setup;

namespace {

const char kDescriptionUnreadable[] =
    "Le programme d'installation est endommagé : sa description ne peut pas être lue.\n"
    "Téléchargez-le à nouveau, puis relancez l'installation.";

// The setup program as built carries no description and runs on CSetup's defaults; one
// that carries a description it cannot load (damaged, or larger than the memory left to
// it) must not install under those defaults.
bool CarriesADescription() {
    return FindResourceA(nullptr, kDescriptionResourceName, kDataResourceType) != nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    RestrictDllSearch();  // before anything can load a DLL from the setup program's folder
    g_hInstance = instance;
    InitCommonControlsAtRunTime();
    if (!LoadSetupDescription(&g_setup) && CarriesADescription()) {
        MessageBoxA(nullptr, kDescriptionUnreadable, "Installation", MB_OK | MB_ICONERROR);
        return 0;
    }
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
