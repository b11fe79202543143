// LoadSetupDescription in a real program: copies of the probe carry descriptions as their
// own RT_DATA "5001" and report what CSetup holds after loading.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <iostream>
#include <map>
#include <string>

#include "processes.h"
#include "resource_names.h"
#include "setup_description_format.h"
#include "temp_folder.h"
#include "utilities.h"
#include "string_sink.h"

namespace {

std::string Describe(const char* base, const char* sub) {
    SetupDescription d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.AppName, "Démo");
    std::strcpy(d.DisplayName, "Démo 2.0");
    std::strncpy(d.BaseFolder, base, kPathSize - 1);
    std::strncpy(d.SubFolder, sub, kPathSize - 1);
    const uint32_t options[kDescriptionOptionCount] = {0, 0, 1, 7, 0};
    std::memcpy(d.Options, options, sizeof options);
    std::strcpy(d.GroupName, "Groupe Démo");
    std::strcpy(d.ExtraString, "Au revoir");
    TList<FileEntry> rows;
    const FileEntry entries[] = {{"demo.exe", "", 1234}, {"lisez-moi.txt", "Docs", 0},
                                 {"image.bmp", "Docs\\Images", 99}};
    for (const FileEntry& entry : entries) rows.Append(&entry);
    std::string bytes;
    WriteSetupDescriptionTo(d, rows, AppendToString, &bytes);
    return bytes;
}

// A copy of the probe in a fresh folder, with `description` embedded unless it is null.
class Probe {
public:
    explicit Probe(const std::string* description) {
        exe = folder / "setup.exe";
        EXPECT_TRUE(CopyFileA(BuiltProgram("description_probe.exe").c_str(), exe.c_str(), FALSE));
        if (description) {
            std::string source = folder / "description.bin";
            EXPECT_TRUE(WriteWholeFile(source, *description));
            EXPECT_EQ(1, EmbedFileResource(nullptr, exe.c_str(), source.c_str(), kDataResourceType, kDescriptionResourceName));
        }
    }
    std::map<std::string, std::string> Run() {
        std::string output, report = folder / "report.txt", text;
        EXPECT_EQ(0, RunProgram("\"" + exe + "\" \"" + report + "\"", &output)) << output;
        EXPECT_TRUE(ReadWholeFile(report, &text));
        return ParseKeyLines(text);
    }
    const std::string& Folder() const { return folder.Path(); }

private:
    TempFolder folder;
    std::string exe;
};

std::string ProgramFiles() {
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, path);
    return path;
}

std::string SystemFolder() {
    char path[MAX_PATH] = "";
    GetSystemDirectoryA(path, MAX_PATH);
    return path;
}

// Where a 32-bit program's files for the system folder lie: SysWOW64 on 64-bit Windows.
std::string FolderOfSystemFiles() {
    BOOL wow64 = FALSE;
    char path[MAX_PATH] = "";
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64)
        GetSystemWow64DirectoryA(path, MAX_PATH);
    else
        GetSystemDirectoryA(path, MAX_PATH);
    return path;
}

std::string WindowsFolder() {
    char path[MAX_PATH] = "";
    GetWindowsDirectoryA(path, MAX_PATH);
    return path;
}

const char kDefaultsOptions[] = "1 1 1 1 1 1";

}  // namespace

TEST(LoadSetupDescription, FillsEveryFieldFromTheResource) {
    std::string description = Describe("{pf}", "Éditeur\\Démo");
    Probe probe(&description);
    auto values = probe.Run();
    EXPECT_EQ("1", values["result"]);
    EXPECT_EQ(probe.Folder(), values["SetupDir"]);
    EXPECT_EQ(ProgramFiles() + "\\Éditeur\\Démo", values["InstallDir"]);
    EXPECT_EQ("Démo", values["AppName"]);
    EXPECT_EQ("Démo 2.0", values["DisplayName"]);
    EXPECT_EQ("Groupe Démo", values["GroupName"]);
    EXPECT_EQ("Au revoir", values["ExtraString"]);
    EXPECT_EQ("0 0 1 7 0 1", values["Options"]);  // the sixth word keeps its default
    EXPECT_EQ("demo.exe||1234\nlisez-moi.txt|Docs|0\nimage.bmp|Docs\\Images|99", values["File"]);
}

// {sys} names the folder where a file written through the system folder's name really
// lies, as 64-bit programs (Explorer, the installed-programs list) see it: on 64-bit
// Windows (a 64-bit Wine prefix) SysWOW64, not System32.
TEST(LoadSetupDescription, SysNamesTheFolderWhereTheFilesLand) {
    std::string description = Describe("{sys}", "");
    Probe probe(&description);
    const std::string sys = probe.Run()["InstallDir"];
    const std::string name = "\\sys-" + std::to_string(GetCurrentProcessId()) + ".tmp";
    const std::string written = SystemFolder() + name;
    ASSERT_TRUE(WriteWholeFile(written, "x"));
    EXPECT_TRUE(FileExists(sys + name)) << sys;
    BOOL wow64 = FALSE;
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) {
        // Sysnative reaches the System32 that 64-bit programs see: the file is not there.
        EXPECT_FALSE(FileExists(WindowsFolder() + "\\Sysnative" + name));
        EXPECT_NE(SystemFolder(), sys);
    } else {
        std::cout << "32-bit system: {sys} is the system folder itself\n";
        EXPECT_EQ(SystemFolder(), sys);
    }
    DeleteFileA(written.c_str());
}

TEST(LoadSetupDescription, ResolvesTheBaseFolderToken) {
    const std::string longBase(250, 'b');
    struct Case {
        const char* base;
        const char* sub;
        std::string expected;  // "$app" stands for the program's own folder
    } cases[] = {
        {"{pf}", "S", ProgramFiles() + "\\S"},
        {"{PF}", "S", "{PF}\\S"},  // tokens are case-sensitive
        {"{PF}", "", "{PF}"},
        {"{sys}", "", FolderOfSystemFiles()},
        {"{win}", "A\\B", WindowsFolder() + "\\A\\B"},
        {"{app}", "", "$app"},
        {"{app}", "Sous", "$app\\Sous"},
        {"", "S", "\\S"},
        {"", "", ""},
        {"D:\\Jeux", "X\\", "D:\\Jeux\\X\\"},  // nothing is normalised
        {longBase.c_str(), "a-sub-folder", ""},  // would not fit: refused, not cut
    };
    for (const Case& c : cases) {
        std::string description = Describe(c.base, c.sub);
        Probe probe(&description);
        auto values = probe.Run();
        std::string expected = c.expected;
        if (expected.compare(0, 4, "$app") == 0) expected = probe.Folder() + expected.substr(4);
        EXPECT_EQ(expected, values["InstallDir"]) << c.base << " + " << c.sub;
        EXPECT_EQ("1", values["result"]);
    }
}

// Absent or too short: nothing is taken from it; the folders still come from the module.
TEST(LoadSetupDescription, MissingOrTruncatedDescriptionKeepsTheDefaults) {
    std::string whole = Describe("{pf}", "S");
    const std::string truncated = whole.substr(0, whole.size() - 1);
    const std::string* cases[] = {nullptr, &truncated};
    for (const std::string* description : cases) {
        Probe probe(description);
        auto values = probe.Run();
        EXPECT_EQ("0", values["result"]);
        EXPECT_EQ(probe.Folder(), values["SetupDir"]);
        EXPECT_EQ(probe.Folder(), values["InstallDir"]);
        EXPECT_EQ("Mon_Application", values["AppName"]);
        EXPECT_EQ("Mon_Application 1.0", values["DisplayName"]);
        EXPECT_EQ("Mon_Application", values["GroupName"]);
        EXPECT_EQ("", values["ExtraString"]);
        EXPECT_EQ(kDefaultsOptions, values["Options"]);  // NoShortcuts set
        EXPECT_EQ(0u, values.count("File"));
    }
}
