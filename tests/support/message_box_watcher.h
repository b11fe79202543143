// Finding, reading and answering dialogs (message boxes above all) from a test, in this
// process or in another one, as a person at the screen would.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

// Waits for a visible top-level dialog whose caption is exactly `caption`; null on timeout.
// With processId non-zero only that process's windows count.
HWND WaitForDialog(const std::string& caption, DWORD timeoutMs, DWORD processId = 0);

// The message text of a message box: its static control that holds text.
std::string MessageBoxText(HWND box);

// Presses a button of a dialog by its id, as a click would.
void PressDialogButton(HWND dialog, int buttonId);

// Waits, on a thread of its own, for one message box with the caption, records its text
// and answers it with the given button. Lets a test call code that shows a box.
class MessageBoxWatcher {
public:
    MessageBoxWatcher(const std::string& caption, int answer, DWORD timeoutMs = 30000);
    ~MessageBoxWatcher();
    // Waits for the watcher to finish; true when a box was seen and answered.
    bool Answered();
    std::string Text();

private:
    std::thread worker;
    std::string text;
    std::atomic<bool> answered{false};
    bool joined = false;
};
