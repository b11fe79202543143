// The wizard driver: everything goes through window messages, across threads or processes.
#include "pages/page_layout.h"
#include "wizard_driver.h"

// These are the names PageName returns; WaitForPage, NextTo and BackTo compare against them.
const char kWelcome[] = "bienvenue";
const char kFolder[] = "dossier";
const char kStartMenu[] = "menu";
const char kTasks[] = "taches";
const char kSummary[] = "resume";
const char kSuccess[] = "succes";

std::string WindowText(HWND window) {
    if (!window) return std::string();
    // WM_GETTEXT is marshalled across processes; GetWindowText is not for other processes.
    char text[4096] = {};
    // The 10-second timeout keeps a hung target from blocking the test. On timeout or failure the
    // zero-filled buffer gives "". Texts longer than the buffer come back cut short.
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_NORMAL, 10000, nullptr);
    return text;
}

namespace {

// This is the in/out state for EnumWindows. found stays null until a window matches.
struct DialogSearch {
    const std::string* caption;
    DWORD processId;
    HWND exclude;
    HWND found;
};

// Returning FALSE stops the enumeration, so the first match in EnumWindows' top-level order wins.
// "#32770" is the system dialog class, so the wizard, its message boxes and the progress dialog
// can all match.
BOOL CALLBACK MatchDialog(HWND window, LPARAM parameter) {
    DialogSearch* search = reinterpret_cast<DialogSearch*>(parameter);
    // exclude lets the message-box search skip the wizard itself, which has the same caption and
    // process. Hidden dialogs never match.
    if (window == search->exclude || !IsWindowVisible(window)) return TRUE;
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(className, "#32770") != 0) return TRUE;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId) return TRUE;
    // The caption must be equal to the text in full, not just start with it.
    if (search->caption && WindowText(window) != *search->caption) return TRUE;
    search->found = window;
    return FALSE;
}

// A null caption matches any.
HWND FindDialog(const std::string* caption, DWORD processId, HWND exclude) {
    DialogSearch search{caption, processId, exclude, nullptr};
    EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The message text of a box: the static control that holds text (the icon's has none).
std::string BoxText(HWND box) {
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[64] = {};
        GetClassNameA(child, className, sizeof className);
        std::string text = WindowText(child);
        if (lstrcmpiA(className, "Static") == 0 && !text.empty()) return text;
    }
    return std::string();
}

// A text shorter than the prefix compares unequal, so it is never taken for a match.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, lstrlenA(prefix), prefix) == 0;
}

}  // namespace

// Matches any visible dialog of the process, whatever its caption. Returns null on timeout.
HWND WaitForProcessDialog(DWORD processId, DWORD timeoutMs) {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindDialog(nullptr, processId, nullptr)) != nullptr; },
              timeoutMs);
    return found;
}

// The caption is kept for WaitForMessageBox, which looks for boxes with this same caption. On
// timeout dialog stays null and the method returns false.
bool WizardDriver::Attach(const std::string& caption, DWORD process, DWORD timeoutMs) {
    processId = process;
    title = caption;
    return WaitUntil([&] { return (dialog = FindDialog(&title, processId, nullptr)) != nullptr; },
                     timeoutMs);
}

// Children come in window order, which is why callers can index them, as with .at(2) for the
// welcome heading.
std::vector<std::string> WizardDriver::PageTexts() const {
    std::vector<std::string> texts;
    HWND page = Page();
    if (!page) return texts;
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        texts.push_back(WindowText(child));
    return texts;
}

// The four inner pages are known by their header title. The welcome and success pages are known by
// their body text. Between pages, or on an unknown page, the result is "", which the waiting loops
// rely on.
std::string WizardDriver::PageName() const {
    const std::string header = Text(IDC_HEADER_TITLE);
    const struct {
        const char* title;
        const char* name;
    } headers[] = {{"Dossier d'installation", kFolder},
                   {"Raccourcis du menu Démarrer", kStartMenu},
                   {"Tâches supplémentaires", kTasks},
                   {"Prêt à installer", kSummary}};
    for (const auto& entry : headers)
        if (header == entry.title) return entry.name;
    for (const std::string& text : PageTexts()) {
        if (StartsWith(text, "Bienvenue dans")) return kWelcome;
        if (StartsWith(text, "Félicitation !")) return kSuccess;
    }
    return std::string();
}

bool WizardDriver::WaitForPage(const std::string& name, DWORD timeoutMs) const {
    return WaitUntil([&] { return PageName() == name; }, timeoutMs);
}

// This reads the control's own WS_VISIBLE bit, not IsWindowVisible. A control of a hidden page
// therefore still counts as visible.
bool WizardDriver::Visible(int id) const {
    return (GetWindowLongA(Control(id), GWL_STYLE) & WS_VISIBLE) != 0;
}

bool WizardDriver::Enabled(int id) const { return IsWindowEnabled(Control(id)) != FALSE; }

bool WizardDriver::Checked(int id) const {
    DWORD_PTR state = 0;
    SendMessageTimeoutA(Control(id), BM_GETCHECK, 0, 0, SMTO_NORMAL, 10000, &state);
    return state == BST_CHECKED;
}

bool WizardDriver::ButtonVisible(int id) const {
    return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

bool WizardDriver::ButtonEnabled(int id) const {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// A hidden or disabled button is refused, as it would be for a person. true means the click was
// posted, not that it was handled yet.
bool WizardDriver::Press(int buttonId) const {
    if (!ButtonVisible(buttonId) || !ButtonEnabled(buttonId)) return false;
    SendCommand(buttonId);
    return true;
}

void WizardDriver::SendCommand(int buttonId) const {
    // Posted, as the button's own click notification is: the dialog may run a nested
    // modal loop (a message box, the progress dialog) before it returns.
    HWND button = GetDlgItem(dialog, buttonId);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

// The page window must also change. If the wizard refuses to move on and stays on the same page,
// the method fails after the wait, even when its name matches.
bool WizardDriver::NextTo(const std::string& name) const {
    HWND before = Page();
    return Next() && WaitUntil([&] { return Page() != before && PageName() == name; });
}

bool WizardDriver::BackTo(const std::string& name) const {
    HWND before = Page();
    return Back() && WaitUntil([&] { return Page() != before && PageName() == name; });
}

// This is the same request as the title bar's close button, so the wizard asks its quit question.
void WizardDriver::CloseBox() const { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

// The call is sent and waited on, for up to 10 seconds. It replaces the whole text, and "" empties
// the box.
void WizardDriver::Type(int id, const std::string& text) const {
    SendMessageTimeoutA(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_NORMAL, 10000, nullptr);
}

void WizardDriver::Click(int id) const {
    PostMessageA(Control(id), BM_CLICK, 0, 0);
}

// Message boxes carry the wizard's caption; only the wizard's own dialog is excluded.
HWND WizardDriver::WaitForMessageBox(DWORD timeoutMs) const {
    HWND box = nullptr;
    WaitUntil([&] { return (box = FindDialog(&title, processId, dialog)) != nullptr; }, timeoutMs);
    return box;
}

HWND WizardDriver::OtherDialog() const { return FindDialog(nullptr, processId, dialog); }

HWND WizardDriver::WaitForOtherDialog(DWORD timeoutMs) const {
    HWND other = nullptr;
    WaitUntil([&] { return (other = OtherDialog()) != nullptr; }, timeoutMs);
    return other;
}

// The text is read before answering, while the box still exists. The method returns true only once
// the box window is destroyed.
bool WizardDriver::AnswerMessageBox(int answer, std::string* text, DWORD timeoutMs) const {
    HWND box = WaitForMessageBox(timeoutMs);
    if (!box) return false;
    if (text) *text = BoxText(box);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
    return WaitUntil([&] { return !IsWindow(box); });
}

bool WizardDriver::WaitForEnd(DWORD timeoutMs) const {
    return WaitUntil([&] { return !IsWindow(dialog); }, timeoutMs);
}

// A message sent to another thread is handled only where that thread waits for messages:
// in the wizard's own loop, or in the loop of a box it shows.
bool WizardDriver::WaitUntilIdle(DWORD timeoutMs) const {
    DWORD_PTR ignored = 0;
    // Returns false if the dialog's thread does not handle the message within timeoutMs, or if the
    // dialog no longer exists.
    return SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &ignored) != 0;
}

