// uninst.exe written from the carried resource, the uninstall log's bytes and where they
// go, the uninstall key, and the progress dialog's template.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstring>

#include "common/handles.h"
#include "common/text.h"
#include "common/utilities.h"
#include "dialog_template.h"
#include "engine/journal.h"
#include "engine/progress_dialog.h"
#include "engine/uninstaller_deployment.h"
#include "engine/version_strings.h"
#include "engine_support.h"
#include "environment.h"
#include "message_box_watcher.h"
#include "model/globals.h"
#include "model/setup_object.h"
#include "module_resources.h"
#include "version_resource.h"

namespace {

std::vector<RecordedItem> Items(const CSetup& setup) {
    std::vector<RecordedItem> items;
    for (auto* node = setup.InstalledItemList.First(); node; node = node->next)
        items.push_back({node->value.isFolder, node->value.path});
    return items;
}

void Record(CSetup* setup, unsigned flag, const std::string& path) {
    InstalledItem item = {};
    CopyText(item.path, kPathSize, path.c_str());
    item.isFolder = flag;
    setup->InstalledItemList.Append(&item);
}

std::string BuiltUninstaller() {
    std::string module = ModulePath();
    std::string bytes;
    ReadWholeFile(module.substr(0, module.rfind('\\')) + "\\uninst.exe", &bytes);
    return bytes;
}

}  // namespace

TEST(DeployUninstaller, WritesTheCarriedUninstallerAndRecordsOnlyTheFoldersItCreated) {
    g_hInstance = GetModuleHandleA(nullptr);
    for (bool existing : {false, true}) {
        TempFolder folder;
        std::string installDir = folder / "Programmes\\App";
        if (existing) {
            ASSERT_TRUE(CreateDirectoryA((folder / "Programmes").c_str(), nullptr));
            ASSERT_TRUE(CreateDirectoryA(installDir.c_str(), nullptr));
        }
        CSetup setup;
        CopyText(setup.SetupStrings.InstallDir, kPathSize, installDir.c_str());
        CopyText(setup.SetupStrings.AppName, kPathSize, UniqueName("Deploiement").c_str());
        RunJournal journal;
        FinishPlan plan;
        ASSERT_TRUE(journal.PlanFinish(&setup, &plan));
        // Written under the name the plan chose, then moved onto uninst.exe whole.
        char staged[MAX_PATH] = "unset";
        EXPECT_EQ(1, DeployUninstaller(&setup, &journal, plan.staged, staged));
        EXPECT_STREQ(plan.staged, staged);
        // No longer than "uninst.exe": it fits wherever uninst.exe was checked to fit.
        EXPECT_EQ(installDir + "\\~u", std::string(staged).substr(0, installDir.size() + 3));
        EXPECT_GE(installDir.size() + 11, std::string(staged).size());
        EXPECT_FALSE(FileExists(installDir + "\\uninst.exe"));
        EXPECT_EQ(1, PlaceUninstaller(&journal, plan.uninstaller, staged));
        EXPECT_FALSE(FileExists(staged));
        // The run knows the uninst.exe it placed by its identity, not by its name.
        EXPECT_TRUE(journal.PlacedUninstallerAt((installDir + "\\uninst.exe").c_str()));
        // A second one replaces it: the first is kept aside in the same folder under the
        // name the second plan chose, to come back if the run does not succeed.
        ASSERT_TRUE(journal.PlanFinish(&setup, &plan));
        ASSERT_STRNE("", plan.uninstaller.keptName);
        ASSERT_EQ(1, DeployUninstaller(&setup, &journal, plan.staged, staged));
        ASSERT_EQ(1, PlaceUninstaller(&journal, plan.uninstaller, staged));
        EXPECT_TRUE(FileExists(installDir + "\\" + plan.uninstaller.keptName));
        EXPECT_TRUE(journal.PlacedUninstallerAt((installDir + "\\uninst.exe").c_str()));
        EXPECT_FALSE(journal.PlacedUninstallerAt((installDir + "\\" + plan.uninstaller.keptName).c_str()));
        std::string written;
        ASSERT_TRUE(ReadWholeFile(installDir + "\\uninst.exe", &written));
        EXPECT_TRUE(written == BuiltUninstaller());
        EXPECT_GT(written.size(), 1000u);
        std::vector<RecordedItem> expected;
        if (!existing) expected = {{1, folder / "Programmes"}, {1, installDir}};  // outermost first
        EXPECT_EQ(expected, Items(setup));
        journal.Close(true);  // what the steps recorded: no next start takes this run back
    }
}

// Composed in memory: no file is written anywhere, SetupDir (a folder the user can write,
// where the setup program was downloaded) included.
TEST(ComposeUninstallLog, LaysOutNamesItemsAndClosingStringInWholeSlotsWithoutAFile) {
    for (int count : {0, 2}) {
        TempFolder folder;
        CSetup setup;
        CopyText(setup.SetupStrings.SetupDir, kPathSize, folder.Path().c_str());
        CopyText(setup.SetupStrings.AppName, kPathSize, "Mon_App");
        CopyText(setup.SetupStrings.DisplayName, kPathSize, "Mon App 1.0");
        CopyText(setup.SetupStrings.ExtraString, kPathSize, "fin");
        if (count) {
            Record(&setup, 1, "C:\\App");
            Record(&setup, 0, "C:\\App\\prog.exe");
        }
        UninstallLogBytes composed;
        ASSERT_TRUE(CreateDirectoryA((folder / "tmp").c_str(), nullptr));
        {
            TempFolderOverride temp(folder / "tmp");
            ASSERT_EQ(1, ComposeUninstallLog(&setup, &composed));
        }
        EXPECT_EQ(0u, CountFolderFiles(folder.Path().c_str(), 1));  // SetupDir and TEMP

        std::string log(static_cast<const char*>(composed.bytes), composed.size);
        ASSERT_EQ(784u + 264u * count, log.size());
        EXPECT_EQ(0, std::memcmp(log.data(), setup.SetupStrings.AppName, 260));
        EXPECT_EQ(0, std::memcmp(log.data() + 260, setup.SetupStrings.DisplayName, 260));
        uint32_t stored = 0;
        std::memcpy(&stored, log.data() + 520, 4);
        EXPECT_EQ(static_cast<uint32_t>(count), stored);
        size_t offset = 524;
        for (auto* node = setup.InstalledItemList.First(); node; node = node->next, offset += 264)
            EXPECT_EQ(0, std::memcmp(log.data() + offset, &node->value, 264));
        EXPECT_EQ(0, std::memcmp(log.data() + offset, setup.SetupStrings.ExtraString, 260));
    }
}

namespace {

// A value of an uninstall key as an earlier installation left it.
bool LeaveOldKey(const std::string& appName, const char* name, const char* text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, UninstallKeyPath(appName).c_str(), 0, nullptr, 0,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegKey owner(key);
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

// The names RegisterUninstall writes, installed into "C:\Program Files\Mon App".
void NameSetup(CSetup* setup, const std::string& appName) {
    CopyText(setup->SetupStrings.AppName, kPathSize, appName.c_str());
    CopyText(setup->SetupStrings.DisplayName, kPathSize, "Mon App 1.0");
    CopyText(setup->SetupStrings.InstallDir, kPathSize, "C:\\Program Files\\Mon App");
}

// RegisterUninstall as a run calls it: its journal opened by the plan of the steps after
// the copy, and closed (deleted) after it.
int RegisterInRun(CSetup* setup) {
    RunJournal journal;
    FinishPlan plan;
    journal.PlanFinish(setup, &plan);
    int registered = RegisterUninstall(setup, &journal);
    journal.Close(true);
    return registered;
}

}  // namespace

TEST(RegisterUninstall, WritesBothNamesAndKeepsOtherValuesOfAnExistingKey) {
    for (bool existing : {false, true}) {
        std::string appName = UniqueName("Mon_App");
        if (existing) {
            ASSERT_TRUE(LeaveOldKey(appName, "DisplayName", "ancien"));
            ASSERT_TRUE(LeaveOldKey(appName, "Comments", "Éditeur"));
        }
        CSetup setup;
        NameSetup(&setup, appName);
        EXPECT_EQ(1, RegisterInRun(&setup));

        std::string value;
        EXPECT_TRUE(ReadUninstallValue(appName, "DisplayName", &value));
        EXPECT_EQ(std::string("Mon App 1.0", 12), value);
        EXPECT_TRUE(ReadUninstallValue(appName, "UninstallString", &value));
        EXPECT_EQ(std::string("\"C:\\Program Files\\Mon App\\uninst.exe\"", 38), value);
        if (existing) {
            EXPECT_TRUE(ReadUninstallValue(appName, "Comments", &value));
            EXPECT_EQ(std::string("Éditeur", 8), value);
        }
        RemoveUninstallKey(appName);
    }
}

namespace {

std::string Text(const char* text) { return std::string(text, std::strlen(text) + 1); }

}  // namespace

// What the installed-programs list shows beside the name. The version comes from the
// running program's own version resource: this test program carries setup.exe's, which
// has a ProductVersion and no CompanyName, so no Publisher, and an old one goes.
TEST(RegisterUninstall, DescribesTheEntryForTheInstalledProgramsList) {
    struct Case { const char* name; bool noShortcuts; bool withFiles; const char* icon; long long kib; };
    const Case cases[] = {
        {"shortcuts start the first file", false, true, "C:\\Program Files\\Mon App\\prog.exe", 71},
        {"no shortcuts: the uninstaller", true, true, "C:\\Program Files\\Mon App\\uninst.exe", 71},
        {"no files", false, false, "C:\\Program Files\\Mon App\\uninst.exe", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string appName = UniqueName("Mon_App");
        ASSERT_TRUE(LeaveOldKey(appName, "Publisher", "Ancien"));
        CSetup setup;
        NameSetup(&setup, appName);
        setup.SetupOptions.NoShortcuts = c.noShortcuts;
        // 72,050 bytes are 70.4 KiB, rounded up.
        const std::pair<const char*, uint32_t> files[] = {
            {"prog.exe", 70001}, {"aide.txt", 2048}, {"vide", 0}, {"un", 1}};
        if (c.withFiles)
            for (const auto& file : files) {
                FileEntry entry = {};
                CopyText(entry.name, kPathSize, file.first);
                entry.size = file.second;
                setup.FileList.Append(&entry);
            }
        EXPECT_EQ(1, RegisterInRun(&setup));

        std::string value;
        EXPECT_TRUE(ReadUninstallValue(appName, "DisplayIcon", &value));
        EXPECT_EQ(Text(c.icon), value);
        EXPECT_TRUE(ReadUninstallValue(appName, "InstallLocation", &value));
        EXPECT_EQ(Text("C:\\Program Files\\Mon App"), value);
        EXPECT_TRUE(ReadUninstallValue(appName, "DisplayVersion", &value));
        EXPECT_EQ(Text("1.0.0.0"), value);
        EXPECT_FALSE(ReadUninstallValue(appName, "Publisher", &value));
        EXPECT_EQ(c.kib, UninstallDword(appName, "EstimatedSize"));
        EXPECT_EQ(1, UninstallDword(appName, "NoModify"));
        EXPECT_EQ(1, UninstallDword(appName, "NoRepair"));
        RemoveUninstallKey(appName);
    }
}

// The reader on real files: the version resource as the system's version API returns it.
TEST(ReadVersionString, ReadsTheFrenchStringsOfAVersionResourceAndNothingElse) {
    TempFolder folder;
    std::string own = ModulePath();
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"CompanyName", "Éditions Dupont"}, {"ProductVersion", "2.5 bêta"}, {"FileVersion", ""}};
    struct Case { const char* name; std::string resource; const char* company; const char* version; const char* file; };
    const Case cases[] = {
        {"the publisher's", BuildVersionResource(strings), "Éditions Dupont", "2.5 bêta", ""},
        {"another language only", BuildVersionResource(strings, "040904B0"), "", "", ""},
        {"this program's own", "", "", "1.0.0.0", "1.0.0.0"},
        {"no executable at all", "MZ", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string exe = folder / (std::string(c.name) + ".exe");
        if (c.resource == "MZ") {
            ASSERT_TRUE(WriteWholeFile(exe, "MZ, mais rien d'autre"));
        } else {
            ASSERT_TRUE(CopyFileA(own.c_str(), exe.c_str(), FALSE));
            if (!c.resource.empty()) {
                ASSERT_TRUE(PutVersionResource(exe, c.resource));
            }
        }
        char text[kPathSize] = "x";
        EXPECT_EQ(*c.company != '\0', ReadVersionString(exe.c_str(), "CompanyName", text, sizeof text));
        EXPECT_STREQ(c.company, text);
        EXPECT_EQ(*c.version != '\0', ReadVersionString(exe.c_str(), "ProductVersion", text, sizeof text));
        EXPECT_STREQ(c.version, text);
        EXPECT_EQ(*c.file != '\0', ReadVersionString(exe.c_str(), "FileVersion", text, sizeof text));
        EXPECT_STREQ(c.file, text);
        // Bounded: a small buffer gets the cut text, never more.
        char small[4] = "abc";
        ReadVersionString(exe.c_str(), "ProductVersion", small, sizeof small);
        EXPECT_EQ(std::string(c.version).substr(0, 3), small);
    }
}

TEST(RegisterUninstall, AnEmptyNameTouchesNoKey) {
    CSetup setup;
    setup.SetupStrings.AppName[0] = '\0';
    CopyText(setup.SetupStrings.InstallDir, kPathSize, "C:\\App");
    EXPECT_EQ(0, RegisterInRun(&setup));
    std::string value;
    EXPECT_FALSE(ReadUninstallValue("", "DisplayName", &value));
}

namespace {

// windres stores a control's class as given, upper-cased, or as the predefined atom.
bool SameClass(const std::string& stored, const char* name, int atom) {
    return stored == "#" + std::to_string(atom) || _stricmp(stored.c_str(), name) == 0;
}

}  // namespace

// A classic template: the frame, caption and font, then the bar and Annuler side by side.
TEST(ProgressDialogTemplate, IsAClassicFrameWithTheBarAndAnnulerSideBySide) {
    ModuleResource stored(nullptr, MAKEINTRESOURCEA(IDD_PROGRESS), MAKEINTRESOURCEA(5));  // RT_DIALOG
    ASSERT_EQ(ModuleResource::Ready, stored.status);
    const std::string bytes(reinterpret_cast<const char*>(stored.bytes), stored.size);
    TemplateReader in{bytes, 0};
    EXPECT_EQ(DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT),
              in.Dword());  // not 0xFFFF0001: no DIALOGEX
    EXPECT_EQ(0u, in.Dword());
    EXPECT_EQ(2, in.Word());
    const int frame[] = {0, 0, 280, 24};
    for (int value : frame) EXPECT_EQ(value, static_cast<int16_t>(in.Word()));
    EXPECT_EQ(0, in.Word());  // no menu
    EXPECT_EQ(0, in.Word());  // the system dialog class
    EXPECT_EQ("Extraction fichiers...", in.Text());
    EXPECT_EQ(8, in.Word());
    EXPECT_EQ("MS Sans Serif", in.Text());

    const struct {
        DWORD style;
        int box[4];
        int id;
        const char* className;
        int classAtom;
        const char* text;
    } items[] = {
        {WS_CHILD | WS_VISIBLE | WS_BORDER | PBS_SMOOTH, {5, 5, 210, 12}, IDC_PROGRESS,
         "msctls_progress32", -1, ""},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, {220, 4, 55, 14}, IDCANCEL, "Button",
         0x80, "Annuler"},
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.id);
        in.Align();
        EXPECT_EQ(item.style, in.Dword());
        EXPECT_EQ(0u, in.Dword());
        for (int value : item.box) EXPECT_EQ(value, static_cast<int16_t>(in.Word()));
        EXPECT_EQ(item.id, in.Word());
        EXPECT_TRUE(SameClass(in.OrdinalOrText(), item.className, item.classAtom));
        EXPECT_EQ(item.text, in.OrdinalOrText());
        EXPECT_EQ(0, in.Word());  // no creation data
    }
    EXPECT_EQ(bytes.size(), in.at);
}
