// Dialog discovery and answering for tests.
#include "message_box_watcher.h"

#include "wait.h"

namespace {

struct Search {
    const std::string* caption;
    DWORD processId;
    HWND found;
};

// Stops the enumeration by returning FALSE at the first visible "#32770" dialog window whose
// caption matches exactly. A processId of 0 accepts a window from any process.
BOOL CALLBACK MatchDialog(HWND window, LPARAM parameter) {
    Search* search = reinterpret_cast<Search*>(parameter);
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(className, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    if (search->processId) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != search->processId) return TRUE;
    }
    char caption[512] = {};
    // Captions are read into 511 characters at most, so a longer caption cannot match.
    GetWindowTextA(window, caption, sizeof caption);
    if (*search->caption != caption) return TRUE;
    search->found = window;
    return FALSE;
}

// Keeps the text of the first Static child that has text, and stops there.
BOOL CALLBACK FindTextStatic(HWND child, LPARAM parameter) {
    std::string* text = reinterpret_cast<std::string*>(parameter);
    char className[64] = {};
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") != 0) return TRUE;
    int length = GetWindowTextLengthA(child);
    if (length <= 0) return TRUE;
    std::string value(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(child, &value[0], length + 1);
    value.resize(static_cast<size_t>(length));
    *text = value;
    return FALSE;
}

}  // namespace

HWND WaitForDialog(const std::string& caption, DWORD timeoutMs, DWORD processId) {
    Search search{&caption, processId, nullptr};
    // The windows are searched again on each poll. If the timeout passes first, found stays null
    // and the caller gets nullptr.
    WaitUntil([&search] {
        EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    }, timeoutMs);
    return search.found;
}

std::string MessageBoxText(HWND box) {
    std::string text;
    EnumChildWindows(box, FindTextStatic, reinterpret_cast<LPARAM>(&text));
    return text;
}

void PressDialogButton(HWND dialog, int buttonId) {
    HWND button = GetDlgItem(dialog, buttonId);
    // The message is posted, so the click runs on the dialog's own thread and this call does not
    // wait for the dialog to close.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

MessageBoxWatcher::MessageBoxWatcher(const std::string& caption, int answer, DWORD timeoutMs) {
    // The worker writes text and answered. Answered and Text read them only after joining the
    // worker.
    worker = std::thread([this, caption, answer, timeoutMs] {
        HWND box = WaitForDialog(caption, timeoutMs, GetCurrentProcessId());
        // When no box appears within the timeout, nothing is pressed and the text is left empty.
        if (!box) return;
        text = MessageBoxText(box);
        PressDialogButton(box, answer);
        answered = true;
    });
}

MessageBoxWatcher::~MessageBoxWatcher() {
    // The destructor waits for the worker, up to the full timeout when no dialog appears.
    if (!joined) worker.join();
}

// Blocks until the worker finishes; the join happens once, so later calls return at once.
bool MessageBoxWatcher::Answered() {
    if (!joined) {
        worker.join();
        joined = true;
    }
    return answered;
}

std::string MessageBoxWatcher::Text() {
    Answered();
    return text;
}
