// DLLs planted beside setup.exe and uninst.exe, under the names system
// components load by bare name, are never loaded by the programs: the whole
// road (wizard, folder browser, installation with shortcuts, removal) runs with
// Wine told to prefer them, which imitates Windows' search of the program's
// folder first.
//
// Wine's own builtin DLLs load some of these names themselves, where Windows
// would take them from the system folder (its KnownDLLs and their dependencies
// always come from there). The trace of Wine's loader (WINEDEBUG=+loaddll, and
// warn+module naming the module whose import table asked for each DLL) tells
// those loads from the programs' own.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "environment.h"
#include "message_box_watcher.h"
#include "pages/page_directory.h"

namespace {

const char kAppName[] = "Semis";
const char kDisplayName[] = "Semis 1.0";
const char kGroup[] = "Groupe Semis";

const std::vector<std::string> kPlantedNames = {"version",   "uxtheme", "dwmapi",  "propsys",
                                                "cryptbase", "apphelp", "profapi", "userenv"};

// What Wine cannot show, name by name. A name with a loader here is loaded into
// every Wine process before the program's entry point, by that builtin's import
// table: on Windows the builtin is a KnownDLL, whose imports come from the
// system folder. Those loads are also the test's proof that the planted DLLs
// and Wine's native-first order are in effect.
const std::map<std::string, std::string> kLoadedByWineAtStart = {{"version", "user32.dll"}};
// cryptbase and profapi: Wine has no DLL of these names and none of its
// components asks for them, so here they show only that the programs themselves
// never name them.

// Native first for every planted name in one program, as Windows searches the
// program's folder first: Wine's per-program DLL overrides in the prefix,
// removed at the end. (Wine's loader reads WINEDLLOVERRIDES from the
// environment Wine itself started with, not from the one a Windows program
// hands to its children.)
class NativeFirst {
public:
    explicit NativeFirst(const std::string& program)
        : key("Software\\Wine\\AppDefaults\\" + program + "\\DllOverrides") {
        HKEY overrides = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &overrides, nullptr) != ERROR_SUCCESS)
            return;
        static const char kOrder[] = "native,builtin";
        for (const std::string& name : kPlantedNames)
            RegSetValueExA(overrides, name.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(kOrder), sizeof kOrder);
        RegCloseKey(overrides);
    }
    ~NativeFirst() { RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str()); }
    NativeFirst(const NativeFirst&) = delete;
    NativeFirst& operator=(const NativeFirst&) = delete;

private:
    std::string key;
};

struct Load {
    std::string dll;  // "version.dll"
    DWORD processId;
    std::string program;
};

std::string Lower(std::string text) {
    CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// What the planted DLLs noted: "<dll> <process id in hex> <program>" lines.
std::vector<Load> NotedLoads(const std::string& markers) {
    std::string text;
    std::vector<Load> loads;
    if (!ReadWholeFile(markers + "\\loads.txt", &text)) return loads;
    for (const std::string& line : Lines(text)) {
        size_t first = line.find(' '), second = line.find(' ', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        DWORD id = strtoul(line.substr(first + 1, second - first - 1).c_str(), nullptr, 16);
        loads.push_back({Lower(line.substr(0, first)), id, line.substr(second + 1)});
    }
    return loads;
}

// Wine's trace of the programs started with WINEDEBUG, from the test's stderr
// (the Linux path in CHILD_TRACE, seen through drive Z:).
std::string ChildTrace() {
    const char* linuxPath = getenv("CHILD_TRACE");
    if (!linuxPath || !*linuxPath) return "";
    std::string path = std::string("Z:") + linuxPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    std::string text;
    ReadWholeFile(path, &text);
    return text;
}

// "Z:\\tmp\\x.dll" as the trace writes a path: back to one backslash each.
std::string Unescaped(const std::string& traced) {
    std::string path;
    for (size_t i = 0; i < traced.size(); ++i) {
        path += traced[i];
        if (traced[i] == '\\' && i + 1 < traced.size() && traced[i + 1] == '\\') ++i;
    }
    return path;
}

// Between `start` and the next quote after it; empty when `start` is absent.
std::string Quoted(const std::string& line, const std::string& start) {
    size_t at = line.find(start);
    if (at == std::string::npos) return "";
    at += start.size();
    return line.substr(at, line.find('"', at) - at);
}

// One process's loads as the trace shows them (with +pid, each line starts
// "pid:tid:").
struct TracedProcess {
    std::map<std::string, std::set<std::string>> importedBy;  // "version.dll" -> importers
    std::set<std::string> delayLoaded;  // asked for through a module's delay-load table
};

std::map<DWORD, TracedProcess> ReadTrace(const std::string& trace) {
    std::map<DWORD, TracedProcess> processes;
    for (const std::string& line : Lines(trace)) {
        char* end = nullptr;
        DWORD id = strtoul(line.c_str(), &end, 16);
        if (!end || *end != ':') continue;
        TracedProcess& process = processes[id];
        // "No implementation for version.dll.X imported from L"...\user32.dll"":
        // the planted DLLs export nothing, so every module that imports one names
        // itself here. "failed to delay load uxtheme.dll.OpenThemeData": a
        // delay-load helper found it.
        const std::string delayed = Quoted(line, "failed to delay load ");
        if (!delayed.empty())
            process.delayLoaded.insert(Lower(delayed.substr(0, delayed.find(".dll") + 4)));
        const std::string function = Quoted(line, "No implementation for ");
        if (!function.empty()) {
            const std::string dll = Lower(function.substr(0, function.find(' ')));
            const std::string name = dll.substr(0, dll.find(".dll") + 4);
            process.importedBy[name].insert(Lower(Unescaped(Quoted(line, "imported from L\""))));
        }
    }
    return processes;
}

std::string SystemFolder() {
    char path[MAX_PATH] = {};
    GetSystemDirectoryA(path, sizeof path);
    return Lower(path);
}

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

// A planted DLL in a program passes only where a builtin of Wine's table above
// imports it; what loaded it is printed either way.
void ExpectLoadedByWineAtStart(const Load& load, const std::map<DWORD, TracedProcess>& traced) {
    auto process = traced.find(load.processId);
    ASSERT_NE(traced.end(), process) << "no trace of " << load.program << ": WINEDEBUG unset?";
    auto importers = process->second.importedBy.find(load.dll);
    std::set<std::string> byWine;
    if (importers != process->second.importedBy.end()) byWine = importers->second;
    auto atStart = kLoadedByWineAtStart.find(load.dll.substr(0, load.dll.size() - 4));
    EXPECT_TRUE(atStart != kLoadedByWineAtStart.end() &&
                byWine.count(SystemFolder() + "\\" + atStart->second) != 0)
        << load.dll << " planted beside " << load.program << " was loaded, and not by the "
        << "import table of a Wine builtin that Windows takes from the system folder";

    std::cout << load.dll << " in " << FileName(load.program) << ": imported by";
    for (const std::string& importer : byWine) std::cout << " " << FileName(importer);
    if (byWine.empty())
        std::cout << (process->second.delayLoaded.count(load.dll) ? " nothing (a delay load)"
                                                                  : " nothing (a load by name)");
    std::cout << "\n";
}

class PlantedDlls : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryA(markers.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((folder / "source").c_str(), nullptr));
        ASSERT_TRUE(WriteWholeFile(folder / "source\\lisezmoi.txt", "Lisez-moi.\r\n"));
    }

    void PlantBeside(const std::string& program) {
        const std::string beside = program.substr(0, program.find_last_of('\\'));
        for (const std::string& name : kPlantedNames)
            ASSERT_TRUE(CopyFileA(BuiltProgram(("planted\\" + name + ".dll").c_str()).c_str(),
                                  (beside + "\\" + name + ".dll").c_str(), FALSE))
                << name;
    }

    void Install(const std::string& setup) {
        SetupProcess process(setup);
        programs.push_back(process.Id());
        WizardDriver wizard;
        ASSERT_TRUE(wizard.Attach(std::string("Installation : ") + kAppName, process.Id()));
        ASSERT_TRUE(wizard.WaitForPage(kWelcome));
        ASSERT_TRUE(wizard.NextTo(kFolder));
        wizard.Click(IDC_BROWSE);  // "Parcourir": the shell's folder browser, then cancelled
        HWND browser = wizard.WaitForOtherDialog();
        ASSERT_NE(nullptr, browser);
        PostMessageA(browser, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(browser); }));
        ASSERT_NO_FATAL_FAILURE(InstallWithAllShortcuts(wizard));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(wizard.Next());  // "Fermer"
        ASSERT_TRUE(process.WaitForExit());
        EXPECT_EQ(0u, process.ExitCode());
    }

    void Uninstall(const std::string& uninstaller) {
        SetupProcess process(uninstaller);
        programs.push_back(process.Id());
        ASSERT_NO_FATAL_FAILURE(RemoveWithYes(kDisplayName, &process));
        if (HasFatalFailure()) return;
        // The batch file that removes uninst.exe once it ended.
        EXPECT_TRUE(WaitUntil([&] { return !FileExists(uninstaller); }, 60000));
    }

    void TakeTheWholeRoad(const std::string& setup) {
        const std::string desktopLink =
            ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\" + kAppName + ".lnk";
        Install(setup);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(FileExists(desktopLink));
        const std::string uninstaller = folder / "Installé\\uninst.exe";
        PlantBeside(uninstaller);
        if (HasFatalFailure()) return;
        Uninstall(uninstaller);
        EXPECT_FALSE(FileExists(desktopLink));
    }

    TempFolder folder;
    const std::string markers = folder / "marques";
    std::vector<DWORD> programs;  // setup.exe's process, then uninst.exe's
};

TEST_F(PlantedDlls, NeverLoadedByTheProgramsOnTheWholeRoad) {
    std::string setup = PackSetup(
        folder,
        {kAppName, kDisplayName, folder.Path(), "Installé", kGroup, false, {{"lisezmoi.txt", ""}}});
    ASSERT_FALSE(setup.empty());
    PlantBeside(setup);
    {
        NativeFirst setupOverrides("setup.exe"), uninstallerOverrides("uninst.exe");
        EnvironmentOverride debug("WINEDEBUG", "+pid,+loaddll,warn+module");
        EnvironmentOverride noted("PLANTED_DLL_MARKERS", markers);
        // Where the road stops (a planted DLL can break a dialog), what was loaded
        // until then is still told below.
        TakeTheWholeRoad(setup);
    }

    const std::map<DWORD, TracedProcess> traced = ReadTrace(ChildTrace());
    std::set<std::pair<DWORD, std::string>> seen;
    for (const Load& load : NotedLoads(markers)) {
        seen.insert({load.processId, load.dll.substr(0, load.dll.size() - 4)});
        ExpectLoadedByWineAtStart(load, traced);
    }
    // The proof that the planting works: what Wine's builtins load came from the
    // program's folder in both programs.
    for (DWORD program : programs)
        for (const auto& atStart : kLoadedByWineAtStart)
            EXPECT_EQ(1u, seen.count({program, atStart.first}))
                << atStart.first << ".dll planted was not loaded into process " << program;
}

}  // namespace
