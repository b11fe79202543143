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
// "appearAt=position|path" (a file made there, holding "apparu", when the bar reaches the
// position: after the copy's plan, as another program could), "keptTakenAt=position|index"
// (a file holding "pris" made at the position under the kept name the plan chose for file
// `index`, as another program could).
#include <windows.h>

#include <commctrl.h>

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
int g_cancelAt = -1;  // the bar position whose arrival presses Cancel
bool g_cancelByClose = false;
long g_barPosition = -1;
long g_barMaximum = -1;
long g_barMoves = 0;  // positions the worker reported
long g_barLastMove = 0;
long g_barBackwardMoves = 0;  // a position below the one before it
int g_appearAt = -1;          // the bar position whose arrival makes g_appearing
std::string g_appearing;
int g_keptTakenAt = -1;  // the bar position whose arrival takes a planned kept name
size_t g_keptTakenOf = 0;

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

// Sees every message the progress bar receives, the worker's cross-thread PBM_SETPOS
// included, before the bar handles it: Cancel is pressed at an exact point of the copy,
// and the bar's final state is read as it is destroyed.
LRESULT CALLBACK WatchProgressBar(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && IsProgressBar(call->hwnd)) {
        HWND dialog = GetParent(call->hwnd);
        if (call->message == PBM_SETPOS && call->wParam > 0) {
            ++g_barMoves;
            if (static_cast<long>(call->wParam) < g_barLastMove) ++g_barBackwardMoves;
            g_barLastMove = static_cast<long>(call->wParam);
        }
        if (call->message == PBM_SETPOS && static_cast<int>(call->wParam) == g_appearAt) {
            std::ofstream(g_appearing, std::ios::binary) << "apparu";
        }
        if (call->message == PBM_SETPOS && static_cast<int>(call->wParam) == g_keptTakenAt)
            TakePlannedKeptName(dialog, g_keptTakenOf);
        if (call->message == PBM_SETPOS && static_cast<int>(call->wParam) == g_cancelAt) {
            if (g_cancelByClose) SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            else SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                              reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        } else if (call->message == WM_DESTROY) {
            g_barPosition = static_cast<long>(SendMessageA(call->hwnd, PBM_GETPOS, 0, 0));
            g_barMaximum = static_cast<long>(SendMessageA(call->hwnd, PBM_GETRANGE, FALSE, 0));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void WriteOutput(const std::string& path, int result) {
    std::ofstream out(path);
    out << "result=" << result << "\n";
    out << "barpos=" << g_barPosition << "\n";
    out << "barmax=" << g_barMaximum << "\n";
    out << "barmoves=" << g_barMoves << "\n";
    out << "barbackward=" << g_barBackwardMoves << "\n";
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
