// The modal progress dialog that copies the payload's files on one worker thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "../common/checked_files.h"
#include "../common/records.h"
#include "progress_ids.h"

class CSetup;
class CopyPlan;
class RunJournal;

enum {
    IDC_STARTEXTRACTION = 4000,
    WM_EXTRACTIONDONE = WM_USER + 1
};

// Why a copy that was not cancelled stopped; the first failure only, the one that stopped it.
struct CopyFailure {
    // The file as the user knows it (installation folder, sub-folder and name, which may be
    // too long together for a path); empty when nothing failed.
    char path[3 * kPathSize];
    DWORD error;   // the system's error code
    bool damaged;  // the setup's own data is damaged: its digest does not match

    void Note(const char* failedPath, DWORD systemError, bool isDamaged);
};

class CProgressDialog {
public:
    // The copy follows `plan` and records what it makes in `journal`.
    CProgressDialog(CSetup* setup, RunJournal* journal, const CopyPlan* plan);
    CProgressDialog(const CProgressDialog&) = delete;
    CProgressDialog& operator=(const CProgressDialog&) = delete;

    // 1 when the copy ran through without being stopped; 0 otherwise, also when the
    // dialog could not be shown at all.
    int Run(HWND owner);

    HANDLE thread;
    HWND window;
    std::atomic<uint32_t> running;  // written by both threads
    std::atomic<uint32_t> copied{0};  // files written, stored by the worker for the bar
    uint32_t shown = 0;               // the bar's position, the dialog's thread only
    uint32_t result;                // written by the worker before its end message
    CSetup* setup;
    RunJournal* journal;  // written to by the worker only, while it runs
    const CopyPlan* plan;
    CopyFailure failure;  // written by the worker before its end message
    NewFileMaker newFiles;  // the worker's only, its folder held while the copy lasts
    bool nothingToExtract;  // written by the worker before its end message; the dialog says so
};

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
DWORD WINAPI ExtractFiles(LPVOID parameter);
