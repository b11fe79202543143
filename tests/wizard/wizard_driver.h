// Drives the wizard dialog from another thread or process, as a person at the screen
// would: reads the page's controls, presses buttons, types, answers message boxes.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "model/wizard_ids.h"
#include "processes.h"
#include "wait.h"

std::string WindowText(HWND window);

// The first visible dialog of a process, whatever its caption (the wizard, a question).
HWND WaitForProcessDialog(DWORD processId, DWORD timeoutMs);

// How long a program started by a test may take to show its first window or page: on a
// machine busy with other work, a start under Wine can take tens of seconds.
const DWORD kStartWait = 180000;

// Page names used by the tests, in wizard order.
extern const char kWelcome[];    // "bienvenue"
extern const char kFolder[];     // "dossier"
extern const char kStartMenu[];  // "menu"
extern const char kTasks[];      // "taches"
extern const char kSummary[];    // "resume"
extern const char kSuccess[];    // "succes"

class WizardDriver {
public:
    WizardDriver() : dialog(nullptr), processId(0) {}
    // Finds the wizard of the process by its title "Installation : %s".
    bool Attach(const std::string& title, DWORD processId, DWORD timeoutMs = kStartWait);

    HWND Dialog() const { return dialog; }
    HWND Page() const { return GetDlgItem(dialog, IDC_PAGE); }
    HWND Control(int id) const { return GetDlgItem(Page(), id); }
    bool Open() const { return IsWindow(dialog) != FALSE; }

    // The current page by what it shows; empty while no page window exists.
    std::string PageName() const;
    bool WaitForPage(const std::string& name, DWORD timeoutMs = 30000) const;
    std::vector<std::string> PageTexts() const;  // every child text of the page, in order

    std::string Text(int id) const { return WindowText(Control(id)); }
    bool Visible(int id) const;
    bool Enabled(int id) const;
    bool Checked(int id) const;
    std::string ButtonText(int id) const { return WindowText(GetDlgItem(dialog, id)); }
    bool ButtonVisible(int id) const;
    bool ButtonEnabled(int id) const;

    // Presses a dialog button; false (nothing pressed) when it is hidden or disabled.
    bool Press(int buttonId) const;
    // Sends the button's command even where no person could press it.
    void SendCommand(int buttonId) const;
    bool Next() const { return Press(IDC_NEXT); }
    bool Back() const { return Press(IDC_BACK); }
    // Next, then waits until the given page stands.
    bool NextTo(const std::string& name) const;
    bool BackTo(const std::string& name) const;
    void CloseBox() const;  // the title bar's close box (Alt+F4 takes the same road)

    void Type(int id, const std::string& text) const;
    void Click(int id) const;  // a check box or button of the page

    // A message box of the wizard's process with the wizard's caption: waits for it,
    // returns its text and answers it with the button. Empty text when none came.
    bool AnswerMessageBox(int answer, std::string* text, DWORD timeoutMs = 30000) const;
    HWND WaitForMessageBox(DWORD timeoutMs = 30000) const;
    // Any other dialog of the wizard's process, whatever its caption (the folder browser,
    // the progress dialog): the one on screen now, or null; or the first within the wait.
    HWND OtherDialog() const;
    HWND WaitForOtherDialog(DWORD timeoutMs = 30000) const;
    bool WaitForEnd(DWORD timeoutMs = 30000) const;
    // Returns once the wizard's thread waits for messages again: a box that what came
    // before this call makes it show is then on screen. False when the wizard hangs.
    bool WaitUntilIdle(DWORD timeoutMs = 30000) const;

private:
    HWND dialog;
    DWORD processId;
    std::string title;
};

// A setup.exe started in its own process; ended (and waited for) when the object goes.
// setup.exe or uninst.exe, started as the system starts them.
using SetupProcess = ChildProcess;
