// The in-process wizard host: the dialog runs on its own thread, the test drives it with
// the same driver it uses for another process.
#include "wizard_host.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "model/globals.h"
#include "model/setup_object.h"
#include "model/wizard_ids.h"
#include "wizard/wizard.h"

namespace {
const DWORD kEndWait = 120000;  // for a wizard told to quit to end, on a busy machine
}  // namespace

std::string WizardTitle(const char* appName) {
    char title[kPathSize];
    FormatText(title, sizeof title, "Installation : %s", appName);
    return title;
}

void DescribeDemo(CSetup* setup) {
    lstrcpyA(setup->SetupStrings.AppName, "Outil_Demo");
    lstrcpyA(setup->SetupStrings.DisplayName, "Outil Démo 2.5");
    lstrcpyA(setup->SetupStrings.InstallDir, "C:\\Outils\\Démo");
    lstrcpyA(setup->SetupStrings.GroupName, "Groupe Démo");
    setup->SetupOptions.NoShortcuts = 0;
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

WizardHost::WizardHost(CSetup* setup, int startPage)
    : attached(false), ended(CreateEventA(nullptr, TRUE, FALSE, nullptr)), result(-1) {
    thread = std::thread([this, setup, startPage] { Run(setup, startPage); });
    attached = driver.Attach(WizardTitle(setup->SetupStrings.AppName), GetCurrentProcessId());
}

void WizardHost::Run(CSetup* setup, int startPage) {
    g_hInstance = GetModuleHandleA(nullptr);
    g_installFinished = 0;
    FormatText(g_wizardTitle, sizeof g_wizardTitle, "Installation : %s",
               setup->SetupStrings.AppName);
    g_wizard = new CWizard(setup);
    for (int i = 0; i < startPage; ++i) g_wizard->current = g_wizard->pages.Next(g_wizard->current);
    result = DialogBoxParamA(g_hInstance, MAKEINTRESOURCEA(IDD_WIZARD), nullptr,
                             WizardDialogProc, 0);
    delete g_wizard;
    g_wizard = nullptr;
    SetEvent(ended);
}

INT_PTR WizardHost::WaitForResult(DWORD timeoutMs) {
    return WaitForSingleObject(ended, timeoutMs) == WAIT_OBJECT_0 ? result : -1;
}

WizardHost::~WizardHost() {
    // A test that stopped half-way may leave a question open: answer No, then end the
    // dialog without its question.
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(ended, 0) != WAIT_OBJECT_0 && GetTickCount() - start < kEndWait) {
        driver.AnswerMessageBox(IDNO, nullptr, 200);
        g_installFinished = 1;
        driver.SendCommand(IDCANCEL);
        WaitForSingleObject(ended, 500);
    }
    if (WaitForSingleObject(ended, 0) != WAIT_OBJECT_0) {
        // A wizard that does not end is left to the process's end, said here.
        ADD_FAILURE() << "the wizard's thread did not end within " << kEndWait / 1000 << " s";
        thread.detach();
        return;
    }
    thread.join();
    CloseHandle(ended);
}
