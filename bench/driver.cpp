// The benchmark's driver: times a program as a whole process, and setup.exe and uninst.exe
// driven as a person would (the end-to-end driver). Prints "key value" lines.
//     bench_driver run <exe> [arguments...]            wall
//     bench_driver setup <setup.exe> <AppName> <folder>  copy (the journal's plan, checks and
//                                                        files), extract (to the success page),
//                                                        whole, private, working (and both at
//                                                        the welcome page)
//     bench_driver uninstall <uninst.exe> <DisplayName>  remove, whole
//     bench_driver welcome <setup.exe> <AppName>         welcome (start to welcome page)
// BENCH_POLL_MS, when set, is the one interval between the driver's looks at the program
// (the work counts' runs: fewer looks, fewer Wine server requests of the driver's own).
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "memory_state.h"
#include "message_box_watcher.h"
#include "wizard_driver.h"

namespace {

const DWORD kLongWait = 1800000;  // the 256 MiB payload on a loaded machine

class Stopwatch {
public:
    Stopwatch() { QueryPerformanceCounter(&start); }
    double Seconds() const {
        LARGE_INTEGER now, frequency;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        return double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    }

private:
    LARGE_INTEGER start;
};

int RunProcess(int argc, char** argv) {
    std::string commandLine;
    for (int i = 2; i < argc; ++i) commandLine += std::string(i > 2 ? " " : "") + "\"" + argv[i] + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    Stopwatch watch;
    if (!CreateProcessA(argv[2], &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info))
        return 2;
    WaitForSingleObject(info.hProcess, INFINITE);
    double wall = watch.Seconds();
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    std::fflush(stdout);
    std::printf("wall %.4f\n", wall);
    return static_cast<int>(code);
}

// The pause before the next look at the program: every hundredth of the time waited so
// far, from 2 ms up to 20 ms, or BENCH_POLL_MS throughout.
DWORD PollInterval(DWORD waited) {
    static const char* setting = std::getenv("BENCH_POLL_MS");
    if (setting) return static_cast<DWORD>(std::strtoul(setting, nullptr, 10));
    return waited / 100 < 2 ? 2 : waited / 100 > 20 ? 20 : waited / 100;
}

// Waits for the page after `before`, looking up the current page's window (a lookup sends
// the setup's threads no message), then checks its name once. The lookups come every
// hundredth of the time waited so far, from 2 ms up to the ordinary wait's 20 ms: the timer
// stops within 1 % of the extraction's time, and a long extraction does not share the Wine
// server with thousands of lookups. The end of the copy is when the progress dialog, once
// seen, has gone (`copyEnd`, seconds of `watch`; negative when it was never seen).
bool WaitForNextPage(const WizardDriver& wizard, HWND before, const std::string& name, DWORD timeoutMs,
                     const Stopwatch& watch, double* copyEnd) {
    DWORD start = GetTickCount();
    bool progressSeen = false;
    *copyEnd = -1;
    while (wizard.Page() == before || !wizard.Page()) {
        DWORD waited = GetTickCount() - start;
        if (!wizard.Open() || waited > timeoutMs) return false;
        if (*copyEnd < 0) {
            const bool shown = wizard.OtherDialog() != nullptr;
            if (progressSeen && !shown) *copyEnd = watch.Seconds();
            progressSeen = progressSeen || shown;
        }
        Sleep(PollInterval(waited));
    }
    return wizard.WaitForPage(name);
}

// Private bytes of another process. Wine fills PagefileUsage from the process's resident
// anonymous memory plus its swap (Linux RssAnon + VmSwap).
void PrintMemory(DWORD processId, const char* suffix) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    if (process && GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                        sizeof counters)) {
        std::printf("private%s %lu\nworking%s %lu\n", suffix,
                    static_cast<unsigned long>(counters.PagefileUsage), suffix,
                    static_cast<unsigned long>(counters.WorkingSetSize));
    }
    if (process) CloseHandle(process);
}

int DriveSetup(const char* exe, const char* appName, const char* folder) {
    Stopwatch whole;
    SetupProcess process(exe);
    WizardDriver wizard;
    if (!wizard.Attach(std::string("Installation : ") + appName, process.Id())) return 2;
    if (!wizard.WaitForPage(kWelcome)) return 3;
    PrintMemory(process.Id(), "_welcome");  // Wine's own share, before any copy
    if (!wizard.NextTo(kFolder)) return 3;
    wizard.Type(4100, folder);
    if (!wizard.NextTo(kSummary)) return 4;
    HWND summary = wizard.Page();
    WarmFreeMemory();
    Stopwatch extraction;
    if (!wizard.Next()) return 5;  // "Installer"
    double copy = -1;
    if (!WaitForNextPage(wizard, summary, kSuccess, kLongWait, extraction, &copy)) return 6;
    double extract = extraction.Seconds();
    PrintMemory(process.Id(), "");
    if (!wizard.Next() || !process.WaitForExit(kLongWait)) return 7;  // "Fermer"
    std::printf("extract %.4f\nwhole %.4f\n", extract, whole.Seconds());
    if (copy >= 0) std::printf("copy %.4f\n", copy);
    return 0;
}

// From the process's start to its welcome page; the process ends with the object.
int TimeWelcome(const char* exe, const char* appName) {
    Stopwatch start;
    SetupProcess process(exe);
    WizardDriver wizard;
    if (!wizard.Attach(std::string("Installation : ") + appName, process.Id())) return 2;
    if (!wizard.WaitForPage(kWelcome)) return 3;
    std::printf("welcome %.4f\n", start.Seconds());
    PrintMemory(process.Id(), "_welcome");
    return 0;
}

int DriveUninstall(const char* exe, const char* displayName) {
    const std::string caption = std::string("Désinstallation de ") + displayName;
    Stopwatch whole;
    SetupProcess process(exe);
    HWND question = WaitForDialog(caption, 60000, process.Id());
    if (!question) return 2;
    WarmFreeMemory();
    Stopwatch removal;
    PressDialogButton(question, IDYES);
    HWND success = nullptr;
    // The success box has the same caption: wait for a box that is not the question.
    for (DWORD start = GetTickCount(); !success && GetTickCount() - start <= kLongWait;) {
        HWND box = WaitForDialog(caption, 0, process.Id());
        if (box && box != question && IsWindow(box)) success = box;
        else Sleep(PollInterval(GetTickCount() - start));
    }
    if (!success) return 3;
    double remove = removal.Seconds();
    PressDialogButton(success, IDOK);
    if (!process.WaitForExit(kLongWait)) return 4;
    std::printf("remove %.4f\nwhole %.4f\n", remove, whole.Seconds());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && !strcmp(argv[1], "run")) return RunProcess(argc, argv);
    if (argc == 5 && !strcmp(argv[1], "setup")) return DriveSetup(argv[2], argv[3], argv[4]);
    if (argc == 4 && !strcmp(argv[1], "uninstall")) return DriveUninstall(argv[2], argv[3]);
    if (argc == 4 && !strcmp(argv[1], "welcome")) return TimeWelcome(argv[2], argv[3]);
    std::fprintf(stderr, "usage: bench_driver run|setup|uninstall ...\n");
    return 1;
}
