// The modal progress dialog that copies the payload's files on one worker thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "progress_ids.h"

class CSetup;

enum {
    IDC_STARTEXTRACTION = 4000,
    WM_EXTRACTIONDONE = WM_USER + 1
};

class CProgressDialog {
public:
    explicit CProgressDialog(CSetup* setup);
    CProgressDialog(const CProgressDialog&) = delete;
    CProgressDialog& operator=(const CProgressDialog&) = delete;

    // 1 when the copy ran through without being stopped; 0 otherwise, also when the
    // dialog could not be shown at all.
    int Run(HWND owner);

    HANDLE thread;
    HWND window;
    std::atomic<uint32_t> running;  // written by both threads
    uint32_t result;                // written by the worker before its end message
    CSetup* setup;
    // Why a copy that was not cancelled stopped: the file and the system's error code, or
    // `failedDamaged` when the setup's own data is damaged; written by the worker before
    // its end message; the path is empty when nothing failed.
    char failedPath[3 * 260];
    DWORD failedError;
    bool failedDamaged;
};

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
DWORD WINAPI ExtractFiles(LPVOID parameter);
