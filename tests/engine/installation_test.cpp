// RunInstallation: the two refusals, and whole installations in the host process: the log
// embedded into uninst.exe, the uninstall key, Cancel, a dialog that cannot be shown, and
// a SetupDir that cannot take the log file.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstring>

#include "common/text.h"
#include "common/uninstall_log.h"
#include "engine/installation.h"
#include "engine_support.h"
#include "message_box_watcher.h"
#include "setup/globals.h"
#include "setup/setup_object.h"

namespace {

const char kTitle[] = "Installation : Complète";

struct Installation {
    TempFolder folder;
    std::string appName = UniqueName("Mon_App");
    std::string installDir = folder / "Program Files\\Mon App";
    std::string setupDir = folder / "Setup";
    std::vector<PayloadFile> files;

    explicit Installation(size_t fileCount) {
        CreateDirectoryA(setupDir.c_str(), nullptr);
        for (size_t i = 0; i < fileCount; ++i)
            files.push_back({"", "f" + std::to_string(i) + ".dat", SampleBytes(500 + i, unsigned(i))});
    }
    ~Installation() { DeleteUninstallKey(appName); }

    std::string Job() const {
        return std::string("step=install\nTitle=") + kTitle + "\nNoShortcuts=1\nAppName=" +
               appName + "\nDisplayName=Mon App 1.0\nExtraString=fin du journal\nInstallDir=" +
               installDir + "\nSetupDir=" + setupDir + "\n" + FileLines(files);
    }
    std::string Host() const {
        std::string payload = JoinBytes(files);
        return MakeHost(folder, &payload);
    }
    std::string Uninstaller() const { return installDir + "\\uninst.exe"; }

    // The items a complete copy into the new InstallDir records.
    std::vector<RecordedItem> CopiedItems() const {
        std::vector<RecordedItem> items{{1, installDir}};
        for (const PayloadFile& file : files) items.push_back({0, installDir + "\\" + file.name});
        return items;
    }
};

std::vector<RecordedItem> Items(const TList<InstalledItem>& list) {
    std::vector<RecordedItem> items;
    for (auto* node = list.First(); node; node = node->next)
        items.push_back({node->value.isFolder, node->value.path});
    return items;
}

// The log embedded into an installed uninst.exe: its bytes and its items.
bool EmbeddedLog(const std::string& uninstaller, std::string* bytes,
                 std::vector<RecordedItem>* items) {
    if (!ReadResource(uninstaller, "RT_DATA", "5000", bytes)) return false;
    TList<InstalledItem> list;
    UninstallLogNames names;
    if (!ParseUninstallLog(bytes->data(), bytes->size(), &names, &list)) return false;
    *items = Items(list);
    return true;
}

uint32_t Count(const std::string& log) {
    uint32_t count = 0;
    std::memcpy(&count, log.data() + 520, 4);
    return count;
}

}  // namespace

TEST(RunInstallation, TwentyFilesEndWithTheLogInsideUninstAndTheKeyRegistered) {
    Installation setup(20);
    ASSERT_TRUE(RanQuietly(RunHost(setup.Host(), setup.Job()), 1));

    std::string log;
    std::vector<RecordedItem> items;
    ASSERT_TRUE(EmbeddedLog(setup.Uninstaller(), &log, &items));
    EXPECT_EQ(6328u, log.size());
    EXPECT_EQ(21u, Count(log));
    EXPECT_STREQ(setup.appName.c_str(), log.data());
    EXPECT_STREQ("Mon App 1.0", log.data() + 260);
    EXPECT_STREQ("fin du journal", log.data() + 524 + 264 * 21);
    EXPECT_EQ(setup.CopiedItems(), items);  // uninst.exe is never an item
    EXPECT_FALSE(FileExists(setup.setupDir + "\\Temp_002.log"));

    std::string value;
    ASSERT_TRUE(ReadUninstallValue(setup.appName, "DisplayName", &value));
    EXPECT_EQ(std::string("Mon App 1.0", 12), value);
    ASSERT_TRUE(ReadUninstallValue(setup.appName, "UninstallString", &value));
    EXPECT_EQ("\"" + setup.Uninstaller() + "\"" + std::string(1, '\0'), value);
}

struct CancelCase {
    const char* name;
    int position;  // files completed when Cancel arrives
    const char* by;
};

class CancelledInstallation : public testing::TestWithParam<CancelCase> {};

// Cancel arrives while the worker reports the given file as done, before it looks at the
// next one: that file stays complete and recorded, the later ones are never written.
TEST_P(CancelledInstallation, KeepsTheCopiedFilesAndMakesNothingRemovable) {
    const CancelCase& c = GetParam();
    Installation setup(5);
    HostRun run = RunHost(setup.Host(), setup.Job() + "cancelAt=" + std::to_string(c.position) +
                                            "\ncancelBy=" + c.by + "\n");
    ASSERT_TRUE(RanQuietly(run, 0));
    std::vector<RecordedItem> expected = setup.CopiedItems();
    expected.resize(1 + c.position);
    EXPECT_EQ(expected, run.items);
    for (size_t i = 0; i < setup.files.size(); ++i) {
        std::string target = setup.installDir + "\\" + setup.files[i].name;
        std::string bytes;
        if (static_cast<int>(i) < c.position) {
            EXPECT_TRUE(ReadWholeFile(target, &bytes) && bytes == setup.files[i].bytes) << target;
        } else {
            EXPECT_FALSE(FileExists(target)) << target;
        }
    }
    EXPECT_FALSE(FileExists(setup.Uninstaller()));
    EXPECT_FALSE(FileExists(setup.setupDir + "\\Temp_002.log"));
    EXPECT_FALSE(UninstallKeyExists(setup.appName));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CancelledInstallation,
    testing::Values(CancelCase{"ThirdFileByButton", 3, "command"},
                    CancelCase{"ThirdFileByCloseBox", 3, "close"},
                    CancelCase{"FirstFileByButton", 1, "command"}),
    [](const testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

namespace {

BOOL CALLBACK FirstLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR found) {
    *reinterpret_cast<WORD*>(found) = language;
    return FALSE;
}

// Replaces dialog 101 of an executable on disk by one whose control class does not exist,
// so that the dialog cannot be created. (Wine's UpdateResource cannot delete a resource.)
bool BreakProgressDialog(const std::string& exe) {
    WORD language = 0xFFFF;
    if (HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        EnumResourceLanguagesA(module, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(101), FirstLanguage,
                               reinterpret_cast<LONG_PTR>(&language));
        FreeLibrary(module);
    }
    if (language == 0xFFFF) return false;
    std::vector<WORD> words(12, 0);  // DLGTEMPLATE, no menu, standard class, no title
    DLGTEMPLATE header = {WS_POPUP, 0, 1, 0, 0, 100, 20};
    std::memcpy(words.data(), &header, sizeof header);
    std::vector<WORD> item(9, 0);
    DLGITEMTEMPLATE control = {WS_CHILD | WS_VISIBLE, 0, 0, 0, 10, 10, 1};
    std::memcpy(item.data(), &control, sizeof control);
    for (const wchar_t* c = L"NoSuchClass"; *c; ++c) item.push_back(static_cast<WORD>(*c));
    item.insert(item.end(), {0, 0, 0});  // end of class, no text, no creation data
    words.insert(words.end(), item.begin(), item.end());

    HANDLE update = BeginUpdateResourceA(exe.c_str(), FALSE);
    return update &&
           UpdateResourceA(update, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(101), language,
                           words.data(), static_cast<DWORD>(words.size() * sizeof(WORD))) &&
           EndUpdateResourceA(update, FALSE);
}

}  // namespace

TEST(RunInstallation, AProgressDialogThatCannotBeShownIsAFailedCopy) {
    Installation setup(2);
    std::string host = setup.Host();
    ASSERT_TRUE(BreakProgressDialog(host));
    ASSERT_TRUE(RanQuietly(RunHost(host, setup.Job()), 0));
    EXPECT_FALSE(FileExists(setup.Uninstaller()));
    EXPECT_FALSE(UninstallKeyExists(setup.appName));
}

// A SetupDir that refuses the log file (on a CD, a read-only share). Running as root
// under Wine ignores folder permissions, so a folder named "Temp_002.log" blocks it.
TEST(RunInstallation, ALogRefusedBySetupDirIsWrittenInTheTemporaryFolder) {
    Installation setup(3);
    std::string temp = setup.folder / "tmp";
    ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((setup.setupDir + "\\Temp_002.log").c_str(), nullptr));
    ASSERT_TRUE(RanQuietly(RunHost(setup.Host(), setup.Job(), {}, temp), 1));

    std::string log;
    std::vector<RecordedItem> items;
    ASSERT_TRUE(EmbeddedLog(setup.Uninstaller(), &log, &items));
    EXPECT_EQ(784u + 264u * 4, log.size());
    EXPECT_EQ(setup.CopiedItems(), items);
    EXPECT_FALSE(FileExists(temp + "\\Temp_002.log"));
    EXPECT_TRUE(FolderExists(setup.setupDir + "\\Temp_002.log"));
}

TEST(RunInstallation, ALogThatCannotBeWrittenAnywhereIsReportedAndTheRestDone) {
    Installation setup(2);
    ASSERT_TRUE(CreateDirectoryA((setup.setupDir + "\\Temp_002.log").c_str(), nullptr));
    HostRun run = RunHost(setup.Host(), setup.Job(), {}, setup.folder / "absent");

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(1, run.result);
    ASSERT_EQ(2u, run.boxes.size());
    EXPECT_EQ("Erreur", run.boxes[0].caption);
    EXPECT_EQ("On ne peut pas créer un fichier log.", run.boxes[0].text);
    EXPECT_EQ("Erreur", run.boxes[1].caption);
    EXPECT_EQ("Fichier introuvable : " + setup.setupDir + "\\Temp_002.log", run.boxes[1].text);
    std::string log;
    EXPECT_TRUE(FileExists(setup.Uninstaller()));
    EXPECT_FALSE(ReadResource(setup.Uninstaller(), "RT_DATA", "5000", &log));
    EXPECT_TRUE(UninstallKeyExists(setup.appName));
}

struct RefusalCase {
    const char* name;
    bool withInstallDir;
    uint32_t noShortcuts;
    bool withGroup;
    const char* message;
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

// In this test program there is no payload: a run that passes the checks reaches the
// worker's "Pas de fichiers à extraire.", which proves that no check refused it.
TEST_P(Refusal, ShowsItsMessageAndDoesNothing) {
    const RefusalCase& c = GetParam();
    g_hInstance = GetModuleHandleA(nullptr);
    InitCommonControls();
    CopyText(g_wizardTitle, sizeof g_wizardTitle, kTitle);
    TempFolder folder;
    std::string installDir = folder / "App";
    CSetup setup;
    CopyText(setup.SetupStrings.InstallDir, kPathSize, c.withInstallDir ? installDir.c_str() : "");
    CopyText(setup.SetupStrings.GroupName, kPathSize, c.withGroup ? "Groupe" : "");
    setup.SetupOptions.NoShortcuts = c.noShortcuts;
    FileEntry entry = {};
    CopyText(entry.name, kPathSize, "prog.exe");
    setup.FileList.Append(&entry);

    MessageBoxWatcher watcher(kTitle, IDOK);
    EXPECT_EQ(0, RunInstallation(&setup, nullptr));
    ASSERT_TRUE(watcher.Answered());
    EXPECT_EQ(c.message, watcher.Text());
    EXPECT_EQ(0, setup.InstalledItemList.Count());
    EXPECT_FALSE(FolderExists(installDir));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    testing::Values(
        RefusalCase{"NoFolder", false, 0, true, "Séléctionnez un dossier d'installation des fichiers."},
        RefusalCase{"NoFolderWithoutShortcuts", false, 1, false,
                    "Séléctionnez un dossier d'installation des fichiers."},
        RefusalCase{"NoGroup", true, 0, false, "Saisissez un nom de groupe pour votre application."},
        RefusalCase{"NoGroupNeededWithoutShortcuts", true, 1, false, "Pas de fichiers à extraire."}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });
