// The progress dialog and its extraction worker: every file of the payload is written at
// the place the copy's plan gave it, and every created folder and file is recorded.
#include "progress_dialog.h"

#include <commctrl.h>

#include "../common/checked_files.h"
#include "../common/handles.h"
#include "../common/module_resources.h"
#include "../common/resource_names.h"
#include "../common/text.h"
#include "../model/globals.h"
#include "../model/setup_object.h"
#include "installed_items.h"
#include "journal.h"
#include "kept_files.h"
#include "payload_check.h"

namespace {

const char kNothingToExtract[] = "Pas de fichiers à extraire.";
const COLORREF kBarBackground = 0xFFFFFF;
// The worker never calls the dialog's windows: each one a cross-thread round trip through
// the Wine server plus a repaint of the bar, as much as writing a small file. It only
// stores its count; the dialog moves the bar on its own timer, at most ten times a second,
// and once more when the worker has ended.
const UINT_PTR kBarTimer = 1;
const UINT kBarIntervalMs = 100;

void ShowNothingToExtract(HWND dialog) {
    MessageBoxA(dialog, kNothingToExtract, g_wizardTitle, MB_OK | MB_ICONINFORMATION);
}

// The setup program itself failed (its payload unreadable, its data damaged): the failure
// names the program that carries them.
void NoteProgramFailure(CProgressDialog* self, DWORD error, bool damaged) {
    char program[MAX_PATH];
    GetProgramPath(program);
    self->failure.Note(program, error, damaged);
}

// The entry's place as the user knows it, also when it is too long for a path.
void FormatEntryPath(const CSetup* setup, const FileEntry& entry, char* shown, size_t size) {
    char folder[kPathSize];
    char name[kPathSize];
    CopySlot(folder, sizeof folder, entry.folder, kPathSize);
    CopySlot(name, sizeof name, entry.name, kPathSize);
    FormatText(shown, size, "%s\\%s%s%s", setup->SetupStrings.InstallDir, folder, folder[0] ? "\\" : "",
               name);
}

// A file that the entry replaces is kept aside first, under the name the plan chose (or,
// for a file that appeared since the plan, one announced now).
bool KeepReplacedFile(CProgressDialog* self, const PlannedCopy& planned) {
    DWORD attributes = GetFileAttributesA(planned.path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    if (KeepAside(self->journal, planned.path, planned.keptName)) return true;
    self->failure.Note(planned.path, GetLastError(), false);
    return false;
}

HANDLE CreateNewFile(CProgressDialog* self, const char* path) {
    // Its identity is read through this handle; one made through a link is taken back.
    return self->newFiles.Create(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES);
}

// Creates the entry's file new, never opening what is there: a file the plan found, or
// one that appeared since, is kept aside first. The file is recorded as the run's before
// any byte is written. A failure is noted.
HANDLE OpenEntryFile(CProgressDialog* self, const PlannedCopy& planned, FileIdentity* making) {
    const char* path = planned.path;
    const bool plannedAsNew = !planned.keptName[0];
    HANDLE file = plannedAsNew ? CreateNewFile(self, path) : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE && (!plannedAsNew || GetLastError() == ERROR_FILE_EXISTS)) {
        if (!KeepReplacedFile(self, planned)) return INVALID_HANDLE_VALUE;
        file = CreateNewFile(self, path);
    }
    if (file != INVALID_HANDLE_VALUE && !self->journal->Making(path, file, making)) {
        DWORD error = GetLastError();
        DeleteByHandle(file);  // created new just now, and not yet recorded
        CloseHandle(file);
        SetLastError(error);
        file = INVALID_HANDLE_VALUE;
    }
    if (file == INVALID_HANDLE_VALUE) self->failure.Note(path, GetLastError(), false);
    return file;
}

// Makes the entry's sub-folder (once per run of entries in the same folder: the table
// lists a folder's files together) and file at the place the plan gave them, and writes
// its bytes straight from the payload. A file that exists is recorded, even when its bytes
// could not all be written; it is always one the run created (the file it replaced is
// kept aside). An entry the plan has no row for (its path would not fit) stops the copy.
bool WriteEntry(CProgressDialog* self, const FileEntry& entry, size_t index, const unsigned char* bytes,
                char* madeFolder) {
    CSetup* setup = self->setup;
    const PlannedCopy* planned = self->plan->At(index);
    if (!planned) {
        char shown[3 * kPathSize];
        FormatEntryPath(setup, entry, shown, sizeof shown);
        self->failure.Note(shown, ERROR_FILENAME_EXCED_RANGE, false);
        return false;
    }
    char folder[MAX_PATH];
    CopySlot(folder, sizeof folder, planned->path, planned->folderLength);
    if (folder[0] && lstrcmpiA(folder, madeFolder) != 0) {
        if (!CreateRecordedFolder(setup, folder) && GetLastError() == kReachedThroughLink) {
            self->failure.Note(folder, kReachedThroughLink, false);
            return false;
        }
        CopyText(madeFolder, MAX_PATH, folder);
    }
    const char* path = planned->path;
    FileIdentity making;
    FileHandle file(OpenEntryFile(self, *planned, &making));
    if (!file.Valid()) return false;
    // The record of the written file holds its final size and last-write time.
    bool whole = WriteWhole(file.Get(), bytes, entry.size) && SettleLastWrite(file.Get()) &&
                 self->journal->Made(path, file.Get(), making);
    DWORD error = whole ? 0 : GetLastError();
    file.Reset();
    RecordInstalledItem(setup, path, 0);
    if (!whole) self->failure.Note(path, error, false);
    return whole;
}

// Read by the dialog's timer; the worker makes no call for it.
void ReportCopied(CProgressDialog* self, WPARAM copied) {
    self->copied.store(static_cast<uint32_t>(copied), std::memory_order_release);
}

// Copies the entries in table order while `running` stays set. False when a file could
// not be written whole, an entry would run past the payload's end, or a file's bytes are
// not those the packer wrote (then it is not written at all).
bool CopyEntriesInto(CProgressDialog* self, const unsigned char* payload, DWORD payloadSize,
                     const PayloadCheck& check) {
    const TList<FileEntry>& files = self->setup->FileList;
    PayloadChecker checker(check, files, payload, payloadSize);
    DWORD offset = 0;
    WPARAM copied = 0;
    char madeFolder[MAX_PATH] = "";
    for (auto* node = files.First(); node && self->running; node = node->next) {
        const FileEntry& entry = node->value;
        if (entry.size > payloadSize - offset) {  // never read past the payload
            NoteProgramFailure(self, ERROR_HANDLE_EOF, false);
            return false;
        }
        if (!checker.Matches(static_cast<uint32_t>(copied), payload + offset, entry.size)) {
            char shown[3 * kPathSize];
            FormatEntryPath(self->setup, entry, shown, sizeof shown);
            self->failure.Note(shown, 0, true);
            return false;
        }
        if (!WriteEntry(self, entry, copied, payload + offset, madeFolder)) return false;
        offset += entry.size;
        checker.Written(offset);
        ReportCopied(self, ++copied);
    }
    return true;
}

// The copy, its folders let go at its end: they are the user's to move again as soon as the
// copy has stopped (a failure's message, the undo).
bool CopyEntries(CProgressDialog* self, const unsigned char* payload, DWORD payloadSize,
                 const PayloadCheck& check) {
    const bool copied = CopyEntriesInto(self, payload, payloadSize, check);
    self->newFiles.Release();
    return copied;
}

// The worker's whole job up to its end message; leaves `result` at 1 after a full copy.
void CopyPayload(CProgressDialog* self) {
    ModuleResource payload(g_hInstance, kPayloadResourceName, kDataResourceType);
    if (payload.status == ModuleResource::Missing) self->nothingToExtract = true;
    if (payload.status == ModuleResource::Unreadable)
        NoteProgramFailure(self, payload.error, false);
    if (payload.status != ModuleResource::Ready) return;
    if (!self->setup->FileList.First()) {
        self->nothingToExtract = true;
        return;
    }
    PayloadCheck check(g_hInstance);
    if (!check.Load(static_cast<uint32_t>(self->setup->FileList.Count()))) {
        NoteProgramFailure(self, 0, true);  // refused before anything is written
        return;
    }
    if (!self->running) return;  // cancelled before the first file: nothing is made
    if (!CreateRecordedFolder(self->setup, self->setup->SetupStrings.InstallDir) &&
        GetLastError() == kReachedThroughLink) {
        self->failure.Note(self->setup->SetupStrings.InstallDir, kReachedThroughLink, false);
        return;
    }
    bool complete = CopyEntries(self, payload.bytes, payload.size, check);
    // Cancel may clear the flag at any moment: one exchange decides who came first.
    if (self->running.exchange(0) && complete) self->result = 1;
}

BOOL OnInitDialog(CProgressDialog* self, HWND dialog) {
    self->window = dialog;
    // Raised before any input can reach the dialog, so that no Cancel finds it clear: the
    // worker only ever tests it, and clears it at its end.
    self->running = 1;
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_STARTEXTRACTION, 0), 0);
    return FALSE;
}

void StartExtraction(CProgressDialog* self) {
    if (self->thread) return;  // one worker per attempt
    LPARAM count = self->setup->FileList.Count();
    SendDlgItemMessageA(self->window, IDC_PROGRESS, PBM_SETRANGE32, 0, count);
    SendDlgItemMessageA(self->window, IDC_PROGRESS, PBM_SETBKCOLOR, 0, kBarBackground);
    SendDlgItemMessageA(self->window, IDC_PROGRESS, PBM_SETPOS, 0, 0);
    self->copied = 0;
    self->shown = 0;
    // Without the timer the bar stands still until the end; the copy itself goes on.
    SetTimer(self->window, kBarTimer, kBarIntervalMs, nullptr);
    self->thread = CreateThread(nullptr, 0, ExtractFiles, self, 0, nullptr);
    // Without a worker nobody would ever end the dialog.
    if (!self->thread) PostMessageA(self->window, WM_EXTRACTIONDONE, 0, 0);
}

void StopExtraction(CProgressDialog* self) {
    self->running = 0;
}

// The bar shows the worker's count; moved only when it changed (each move a repaint).
void MoveBar(CProgressDialog* self) {
    uint32_t copied = self->copied.load(std::memory_order_acquire);
    if (copied == self->shown) return;
    self->shown = copied;
    SendDlgItemMessageA(self->window, IDC_PROGRESS, PBM_SETPOS, copied, 0);
}

// The worker never calls a window: it ends with a posted message, and the dialog acts.
void OnExtractionDone(CProgressDialog* self) {
    KillTimer(self->window, kBarTimer);
    MoveBar(self);  // its last count, stored before its end message was posted
    if (self->thread) {
        CloseHandle(self->thread);
        self->thread = nullptr;
    }
    if (self->nothingToExtract) ShowNothingToExtract(self->window);
    EndDialog(self->window, self->result);
}

INT_PTR OnCommand(CProgressDialog* self, WORD command) {
    switch (command) {
        case IDC_STARTEXTRACTION: StartExtraction(self); return TRUE;
        case IDCANCEL: StopExtraction(self); return TRUE;
    }
    return FALSE;
}

INT_PTR OnSysCommand(CProgressDialog* self, WPARAM command) {
    if ((command & 0xFFF0) != SC_CLOSE) return FALSE;
    StopExtraction(self);
    return TRUE;  // the dialog closes only when the worker has ended
}

}  // namespace

void CopyFailure::Note(const char* failedPath, DWORD systemError, bool isDamaged) {
    if (path[0]) return;
    CopyText(path, sizeof path, failedPath);
    error = systemError ? systemError : ERROR_WRITE_FAULT;
    damaged = isDamaged;
}

CProgressDialog::CProgressDialog(CSetup* owner, RunJournal* runJournal, const CopyPlan* copyPlan)
    : thread(nullptr), window(nullptr), running(0), result(0), setup(owner), journal(runJournal), plan(copyPlan),
      failure(), nothingToExtract(false) {
}

int CProgressDialog::Run(HWND owner) {
    INT_PTR ended = DialogBoxParamA(g_hInstance, MAKEINTRESOURCEA(IDD_PROGRESS), owner,
                                    ProgressDialogProc, reinterpret_cast<LPARAM>(this));
    return ended == 1 ? 1 : 0;  // -1: the dialog could not be shown, so nothing was copied
}

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
    auto* self = reinterpret_cast<CProgressDialog*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    if (!self) return FALSE;
    switch (message) {
        case WM_INITDIALOG: return OnInitDialog(self, dialog);
        case WM_COMMAND: return OnCommand(self, LOWORD(wParam));
        case WM_SYSCOMMAND: return OnSysCommand(self, wParam);
        case WM_TIMER:
            if (wParam != kBarTimer) return FALSE;
            MoveBar(self);
            return TRUE;
        case WM_EXTRACTIONDONE: OnExtractionDone(self); return TRUE;
    }
    return FALSE;
}

DWORD WINAPI ExtractFiles(LPVOID parameter) {
    CProgressDialog* self = static_cast<CProgressDialog*>(parameter);
    self->result = 0;
    HWND window = self->window;
    CopyPayload(self);
    self->running = 0;
    PostMessageA(window, WM_EXTRACTIONDONE, 0, 0);  // the last touch of the object
    return 0;
}
