// A stand-in for setup.exe in the engine's tests. It carries the same resources, fills
// CSetup from a job file, runs the copy alone or the whole installation, and writes what
// it did to an output file. The tests embed a payload into a copy of it, since the
// extraction reads the payload from the running module's own resources.
//
// Job lines "key=value": the six strings (InstallDir, SetupDir, AppName, DisplayName,
// GroupName, ExtraString), Title, the option words (NoShortcuts, DesktopShortcut,
// StartMenuShortcut, ProgramsShortcut), "file=size|folder|name", "item=flag|path",
// "step=extract|install", "cancelAt=position" with "cancelBy=command|close", "output=path",
// "abandon=1" (afterwards, take back what the run made, as quitting the wizard does),
// "appearAt=position|path" (a file made there, holding "apparu", at the position: after the
// copy's plan, as another program could), "keptTakenAt=position|index" (a file holding
// "pris" made at the position under the kept name the plan chose for file `index`, as
// another program could).
//
// A position is a count of files the worker has written and closed: the host holds the
// worker there, in its call that closes the position's file, while it acts (the bar only
// follows the worker on the dialog's timer). Position 0 is the bar's first setting by the
// dialog, before the worker exists.
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "common/text.h"
#include "engine/abandon.h"
#include "engine/installation.h"
#include "engine/journal.h"
#include "engine/kept_files.h"
#include "engine/progress_dialog.h"
#include "model/globals.h"
#include "model/setup_object.h"

namespace {

CSetup g_setup;
int g_cancelAt = -1;  // the position at which Cancel is pressed
bool g_cancelByClose = false;
long g_barPosition = -1;
long g_barMaximum = -1;
long g_barMoves = 0;  // positions set after the first
long g_barLastMove = 0;
long g_barBackwardMoves = 0;  // a position below the one before it
long g_barMovesSent = 0;       // positions sent by another thread (the worker)
int g_appearAt = -1;          // the position at which g_appearing is made
std::string g_appearing;
int g_keptTakenAt = -1;  // the position at which a planned kept name is taken
size_t g_keptTakenOf = 0;
DWORD g_dialogThread = 0;
std::atomic<HWND> g_dialog{nullptr};

// The kept name the plan chose for file `index`, taken by a file of another program; the
// plan is the one the progress dialog follows.
void TakePlannedKeptName(HWND dialog, size_t index) {
    auto* progress = reinterpret_cast<const CProgressDialog*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    const PlannedCopy* row = progress ? progress->plan->At(index) : nullptr;
    char keptPath[MAX_PATH];
    if (row && row->keptName[0] && KeptPathOf(row->path, row->keptName, keptPath))
        std::ofstream(keptPath, std::ios::binary) << "pris";
}

void FillString(char* slot, const std::map<std::string, std::string>& values, const char* key) {
    auto found = values.find(key);
    if (found != values.end()) CopyText(slot, kPathSize, found->second.c_str());
}

uint32_t Word(const std::map<std::string, std::string>& values, const char* key) {
    auto found = values.find(key);
    return found == values.end() ? 0 : static_cast<uint32_t>(std::atoi(found->second.c_str()));
}

void AddFile(const std::string& value) {
    FileEntry entry;
    std::memset(&entry, 0, sizeof entry);
    size_t first = value.find('|');
    size_t second = value.find('|', first + 1);
    entry.size = static_cast<uint32_t>(std::strtoul(value.substr(0, first).c_str(), nullptr, 10));
    CopyText(entry.folder, kPathSize, value.substr(first + 1, second - first - 1).c_str());
    CopyText(entry.name, kPathSize, value.substr(second + 1).c_str());
    g_setup.FileList.Append(&entry);
}

void AddItem(const std::string& value) {
    InstalledItem item;
    std::memset(&item, 0, sizeof item);
    size_t bar = value.find('|');
    item.isFolder = static_cast<uint32_t>(std::atoi(value.substr(0, bar).c_str()));
    CopyText(item.path, kPathSize, value.substr(bar + 1).c_str());
    g_setup.InstalledItemList.Append(&item);
}

std::map<std::string, std::string> ReadJob(const char* path) {
    std::map<std::string, std::string> values;
    std::ifstream job(path);
    std::string line;
    while (std::getline(job, line)) {
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        if (key == "file") AddFile(value);
        else if (key == "item") AddItem(value);
        else values[key] = value;
    }
    return values;
}

void ApplyJob(const std::map<std::string, std::string>& values) {
    SetupStringSlots& strings = g_setup.SetupStrings;
    FillString(strings.InstallDir, values, "InstallDir");
    FillString(strings.SetupDir, values, "SetupDir");
    FillString(strings.AppName, values, "AppName");
    FillString(strings.DisplayName, values, "DisplayName");
    FillString(strings.GroupName, values, "GroupName");
    FillString(strings.ExtraString, values, "ExtraString");
    FillString(g_wizardTitle, values, "Title");
    g_setup.SetupOptions.NoShortcuts = Word(values, "NoShortcuts");
    g_setup.SetupOptions.DesktopShortcut = Word(values, "DesktopShortcut");
    g_setup.StartMenuShortcut = Word(values, "StartMenuShortcut");
    g_setup.ProgramsShortcut = Word(values, "ProgramsShortcut");
    if (values.count("cancelAt")) g_cancelAt = static_cast<int>(Word(values, "cancelAt"));
    auto appear = values.find("appearAt");
    if (appear != values.end()) {
        g_appearAt = std::atoi(appear->second.c_str());
        g_appearing = appear->second.substr(appear->second.find('|') + 1);
    }
    auto taken = values.find("keptTakenAt");
    if (taken != values.end()) {
        g_keptTakenAt = std::atoi(taken->second.c_str());
        g_keptTakenOf = std::strtoul(taken->second.substr(taken->second.find('|') + 1).c_str(), nullptr, 10);
    }
    auto by = values.find("cancelBy");
    g_cancelByClose = by != values.end() && by->second == "close";
}

bool IsProgressBar(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return lstrcmpiA(name, PROGRESS_CLASSA) == 0 && GetDlgCtrlID(window) == IDC_PROGRESS;
}

// What the job asks for at `position`, on the thread that reached it: the dialog's at 0,
// the worker's beyond (Cancel is then sent to the dialog and handled before the worker
// goes on, as a click that arrives while the file is being closed).
void ActAt(int position) {
    if (position == g_appearAt) std::ofstream(g_appearing, std::ios::binary) << "apparu";
    if (position == g_keptTakenAt) TakePlannedKeptName(g_dialog.load(), g_keptTakenOf);
    HWND dialog = g_dialog.load();
    if (position != g_cancelAt || !dialog) return;
    if (g_cancelByClose) SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    else SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                      reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
}

// Sees every message the progress bar receives before the bar handles it: its moves are
// counted (and those another thread sent), the bar's first position acts, and the bar's
// final state is read as it is destroyed.
LRESULT CALLBACK WatchProgressBar(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && IsProgressBar(call->hwnd)) {
        g_dialog = GetParent(call->hwnd);
        if (call->message == PBM_SETPOS && call->wParam > 0) {
            ++g_barMoves;
            if (InSendMessage()) ++g_barMovesSent;
            if (static_cast<long>(call->wParam) < g_barLastMove) ++g_barBackwardMoves;
            g_barLastMove = static_cast<long>(call->wParam);
        }
        if (call->message == PBM_SETPOS && call->wParam == 0) {
            ActAt(0);
        } else if (call->message == WM_DESTROY) {
            g_barPosition = static_cast<long>(SendMessageA(call->hwnd, PBM_GETPOS, 0, 0));
            g_barMaximum = static_cast<long>(SendMessageA(call->hwnd, PBM_GETRANGE, FALSE, 0));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The worker's files: those it creates new in the installation folder. Their closes are
// counted, and the worker is held in each while the host acts at its position.
using CreateFileCall = HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
using CloseHandleCall = BOOL(WINAPI*)(HANDLE);
CreateFileCall g_createFile = nullptr;
CloseHandleCall g_closeHandle = nullptr;
std::atomic<HANDLE> g_workerFile{nullptr};  // the last file the worker created
int g_filesClosed = 0;

bool InInstallFolder(const char* path) {
    const char* folder = g_setup.SetupStrings.InstallDir;
    size_t length = std::strlen(folder);
    return length && _strnicmp(path, folder, length) == 0 && path[length] == '\\';
}

HANDLE WINAPI WatchedCreateFile(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE model) {
    HANDLE file = g_createFile(path, access, share, security, disposition, flags, model);
    if (file != INVALID_HANDLE_VALUE && disposition == CREATE_NEW && GetCurrentThreadId() != g_dialogThread &&
        InInstallFolder(path))
        g_workerFile = file;
    return file;
}

// The copy creates most of its files by name inside a folder it holds, through ntdll's
// NtCreateFile, which it looks up: the lookup is answered with this watcher.
using NtCreateFileCall = LONG(WINAPI*)(HANDLE*, ACCESS_MASK, void*, void*, LARGE_INTEGER*, ULONG, ULONG, ULONG,
                                       ULONG, void*, ULONG);
using GetProcAddressCall = FARPROC(WINAPI*)(HMODULE, LPCSTR);
NtCreateFileCall g_ntCreateFile = nullptr;
GetProcAddressCall g_getProcAddress = nullptr;
const ULONG kNtFileCreate = 2;

LONG WINAPI WatchedNtCreateFile(HANDLE* file, ACCESS_MASK access, void* attributes, void* io, LARGE_INTEGER* size,
                                ULONG fileAttributes, ULONG share, ULONG disposition, ULONG options, void* ea,
                                ULONG eaSize) {
    LONG status = g_ntCreateFile(file, access, attributes, io, size, fileAttributes, share, disposition, options, ea,
                                 eaSize);
    if (status >= 0 && disposition == kNtFileCreate && GetCurrentThreadId() != g_dialogThread) g_workerFile = *file;
    return status;
}

FARPROC WINAPI WatchedGetProcAddress(HMODULE module, LPCSTR name) {
    FARPROC found = g_getProcAddress(module, name);
    if (!found || HIWORD(reinterpret_cast<ULONG_PTR>(name)) == 0 || std::strcmp(name, "NtCreateFile") != 0)
        return found;
    g_ntCreateFile = reinterpret_cast<NtCreateFileCall>(reinterpret_cast<void*>(found));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(WatchedNtCreateFile));
}

BOOL WINAPI WatchedCloseHandle(HANDLE handle) {
    bool workersFile = GetCurrentThreadId() != g_dialogThread && handle && handle == g_workerFile.load();
    if (workersFile) g_workerFile = nullptr;
    BOOL closed = g_closeHandle(handle);
    if (workersFile) ActAt(++g_filesClosed);
    return closed;
}

// Points this program's import of kernel32's `name` (every copy of it) at `replacement`;
// the engine's code calls the system through these slots. Returns what was there.
void* ReplaceImport(const char* name, void* replacement) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    auto* headers = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    void* original = nullptr;
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name; ++library) {
        if (lstrcmpiA(reinterpret_cast<char*>(base + library->Name), "kernel32.dll") != 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* named = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<char*>(named->Name), name) != 0) continue;
            DWORD protection = 0;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
            if (slots->u1.Function != reinterpret_cast<DWORD_PTR>(replacement))
                original = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<DWORD_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
        }
    }
    return original;
}

void WatchWorkerFiles() {
    g_dialogThread = GetCurrentThreadId();
    g_createFile = reinterpret_cast<CreateFileCall>(
        ReplaceImport("CreateFileA", reinterpret_cast<void*>(WatchedCreateFile)));
    g_closeHandle = reinterpret_cast<CloseHandleCall>(
        ReplaceImport("CloseHandle", reinterpret_cast<void*>(WatchedCloseHandle)));
    g_getProcAddress = reinterpret_cast<GetProcAddressCall>(
        ReplaceImport("GetProcAddress", reinterpret_cast<void*>(WatchedGetProcAddress)));
}

void WriteOutput(const std::string& path, int result) {
    std::ofstream out(path);
    out << "result=" << result << "\n";
    out << "barpos=" << g_barPosition << "\n";
    out << "barmax=" << g_barMaximum << "\n";
    out << "barmoves=" << g_barMoves << "\n";
    out << "barbackward=" << g_barBackwardMoves << "\n";
    out << "barsent=" << g_barMovesSent << "\n";
    for (auto* node = g_setup.InstalledItemList.First(); node; node = node->next)
        out << "item=" << node->value.isFolder << "|" << node->value.path << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    g_hInstance = GetModuleHandleA(nullptr);
    InitCommonControls();
    std::map<std::string, std::string> job = ReadJob(argv[1]);
    ApplyJob(job);

    WatchWorkerFiles();
    if (!g_createFile || !g_closeHandle) return 3;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchProgressBar, nullptr, GetCurrentThreadId());
    int result = 0;
    RunJournal journal;
    if (job["step"] == "extract") {
        CopyPlan plan;  // the copy alone follows a plan too, as in a whole installation
        if (journal.PlanCopy(&g_setup, &plan)) {
            CProgressDialog dialog(&g_setup, &journal, &plan);
            result = dialog.Run(nullptr);
        }
    } else {
        result = RunInstallation(&g_setup, &journal, nullptr);
    }
    UnhookWindowsHookEx(hook);
    if (job["abandon"] == "1") UndoAbandonedInstallation(&g_setup, &journal, nullptr);
    else journal.Close(true);  // the host has no next start to take its run back
    WriteOutput(job["output"], result);
    return 0;
}
