// Runs the real wizard dialog (DIALOG 100, WizardDialogProc, CWizard and its pages) on a
// thread of the test, with a CSetup the test prepares and reads afterwards.
#pragma once

#include <windows.h>

#include <thread>

#include "wizard_driver.h"

class CSetup;

class WizardHost {
public:
    // startPage: how many pages the controller skips before the dialog opens (0: welcome).
    explicit WizardHost(CSetup* setup, int startPage = 0);
    ~WizardHost();
    WizardHost(const WizardHost&) = delete;
    WizardHost& operator=(const WizardHost&) = delete;

    const WizardDriver& Driver() const { return driver; }
    bool Attached() const { return attached; }
    // Waits for the dialog to end; its end code, or -1 while it is still open.
    INT_PTR WaitForResult(DWORD timeoutMs = 30000);

private:
    void Run(CSetup* setup, int startPage);

    std::thread thread;
    WizardDriver driver;
    bool attached;
    HANDLE ended;
    INT_PTR result;
};

// The caption the wizard shows for an application name.
std::string WizardTitle(const char* appName);
// The demo application of the page tests: accented names, shortcuts offered.
void DescribeDemo(CSetup* setup);
// The system DPI of the test process (LOGPIXELSY of the screen).
int ScreenDpi();
