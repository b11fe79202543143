// A setup program killed at any instant of a same-application reinstall (the copy over the
// earlier files and a user's file, the shortcuts it replaces, uninst.exe's deployment, the
// registration): the next start takes the run back and says so once; the drive, the
// shortcuts and the uninstall key are then as before the killed run, byte for byte, and
// the earlier installation still removes itself. Each kill comes exactly at its point,
// however busy the machine: the test holds the run still at every file and registry call
// (tests/support/run_stopper.h) and ends it at the first one where the point is reached.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <functional>
#include <map>

#include "faults_support.h"
#include "message_box_watcher.h"
#include "run_stopper.h"

namespace {

const char kAppName[] = "Interrompue";
const char kFirstName[] = "Interrompue 1.0";
const char kSecondName[] = "Interrompue 2.0";
const char kUserText[] = "le texte de l'utilisateur";
const int kDataFiles = 1000;
const int kUserFileAt = kDataFiles / 2;  // lisez-moi.txt among the data, in mid-copy
const DWORD kRunWait = 600000;  // a run of 1,000 files held at each call, on a busy machine
const char kRolledBack[] =
    "Une installation de Interrompue 2.0 a été interrompue avant la fin. Elle a été annulée : "
    "les fichiers et les réglages qu'elle avait modifiés sont revenus à leur état d'avant.";

std::string DataName(int index) {
    return "f" + std::to_string(index) + ".bin";
}

// Every value of the application's uninstall key, with its type; empty when absent.
std::map<std::string, std::string> KeyValues() {
    std::map<std::string, std::string> values;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKeyPath(kAppName).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        char name[512];
        unsigned char data[4096];
        DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
        if (RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        values[name] = std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data), dataSize);
    }
    RegCloseKey(key);
    return values;
}

// The group folders and the desktop shortcut of kAppName, with their bytes.
std::map<std::string, std::string> Shortcuts() {
    std::map<std::string, std::string> all;
    for (int csidl : {CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS}) {
        const std::string group = ShellFolder(csidl) + "\\" + kAppName;
        if (FolderExists(group)) all[group] = "<folder>";
        for (const auto& item : FolderContents(group)) all.insert(item);
    }
    const std::string desktop = ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\" + kAppName + ".lnk";
    ReadWholeFile(desktop, &all[desktop]);
    return all;
}

// The journals of kAppName's runs; `committed`: those whose run succeeded.
int Journals(int* committed = nullptr) {
    FoundJournals found = JournalsOf(kAppName);
    if (committed) *committed = found.committed;
    return static_cast<int>(found.paths.size());
}

bool AnyFile(const std::string& pattern) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

// Read from the attributes: a file the test opened could not be renamed by the run.
long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return static_cast<long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

struct KillPoint {
    std::string name;
    std::function<bool()> reached;  // asked while the run stands still between two calls
    // The calls it stands still at: the copy's points are reached by a file made or
    // renamed, so the copy's writes need not stop it; the later ones by any change.
    const std::vector<const char*>* calls = &kEveryChange;
};

class KilledRun : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WaitForNoSelfDeleteBatch());
        RemoveLeftovers();  // of a run of this test that was stopped
        ASSERT_EQ(0, Journals()) << "a journal of an earlier run of this test";
        ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
        ASSERT_TRUE(WriteWholeFile(dir + "\\lisez-moi.txt", kUserText));
        ASSERT_NO_FATAL_FAILURE(InstallFirst());
        ASSERT_NO_FATAL_FAILURE(PackSecond());
        TakeBefore();
    }

    void TakeBefore() {
        before = FolderContents(target.Path());
        shortcutsBefore = Shortcuts();
        ASSERT_EQ(5u, shortcutsBefore.size());  // two groups, their shortcuts, the desktop's
        keyBefore = KeyValues();
        ASSERT_EQ(kFirstName, UninstallText(kAppName, "DisplayName"));
    }
    void TearDown() override { RemoveLeftovers(); }

    void RemoveLeftovers() {
        RemoveUninstallKey(kAppName);
        for (const auto& item : Shortcuts())
            if (item.second != "<folder>") DeleteFileA(item.first.c_str());
        for (int csidl : {CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS})
            RemoveDirectoryA((ShellFolder(csidl) + "\\" + kAppName).c_str());
    }

    void InstallFirst() {
        PackedApp app{kAppName, kFirstName, target.Path(), "Mes Documents", kAppName, false,
                      {{"programme.exe", ""}, {"guide.txt", "aide"}}};
        ASSERT_FALSE(PackWithFiles(first, app, {PatternBytes(6000, 1), "Guide 1"}).empty());
        SetupProcess process(first / "setup.exe");
        WizardDriver wizard;
        ASSERT_TRUE(wizard.Attach("Installation : " + std::string(kAppName), process.Id()));
        ASSERT_NO_FATAL_FAILURE(DriveToInstallWithEveryShortcut(wizard, dir));
        ASSERT_NO_FATAL_FAILURE(FinishOnSuccess(wizard, &process));
    }

    // The earlier files, the user's lisez-moi.txt in mid-copy, and many new files.
    void PackSecond() {
        PackedApp app{kAppName, kSecondName, target.Path(), "Mes Documents", kAppName, false,
                      {{"programme.exe", ""}, {"guide.txt", "aide"}}};
        std::vector<std::string> contents{PatternBytes(7000, 2), "Guide 2"};
        for (int i = 0; i < kDataFiles; ++i) {
            if (i == kUserFileAt) {
                app.files.push_back({"lisez-moi.txt", ""});
                contents.push_back("le texte de l'application, plus long");
            }
            app.files.push_back({DataName(i), i % 2 ? "données\\impaires" : "données"});
            contents.push_back("fichier " + std::to_string(i));
        }
        ASSERT_FALSE(PackWithFiles(second, app, contents).empty());
    }

    std::string DataPath(int index) const {
        return dir + (index % 2 ? "\\données\\impaires\\" : "\\données\\") + DataName(index);
    }

    // Starts the second setup, presses "Installer", and ends the run at the first file or
    // registry call where the point is reached.
    void RunAndKill(const KillPoint& point) {
        SetupProcess process(second / "setup.exe");
        WizardDriver wizard;
        ASSERT_TRUE(wizard.Attach("Installation : " + std::string(kAppName), process.Id()));
        RunStopper stopper(process.Id(), point.reached, *point.calls);
        ASSERT_EQ("", stopper.Problem());
        ASSERT_NO_FATAL_FAILURE(DriveToInstallWithEveryShortcut(wizard, dir));
        // The shortcuts exist: each question to replace one is answered Yes on the way.
        ASSERT_TRUE(stopper.WaitForEnd(kRunWait, [&] { AnswerStrayBox(wizard); }))
            << "the run neither reached the point nor ended";
        ASSERT_TRUE(stopper.KilledAtThePoint())
            << "the run ended without reaching the point (" << stopper.Stops() << " calls held)";
        int committed = 0;
        ASSERT_EQ(1, Journals(&committed)) << "the killed run's journal";
        ASSERT_EQ(0, committed) << "the kill came after the run's success";
    }

    // The next start: the one message, then the wizard, quit at once.
    void RestartAndQuit(const std::string& pointName) {
        SetupProcess process(second / "setup.exe");
        HWND box = WaitForProcessDialog(process.Id(), 60000);
        ASSERT_NE(nullptr, box) << pointName;
        EXPECT_EQ("Installation : " + std::string(kAppName), WindowText(box));
        EXPECT_EQ(kRolledBack, MessageBoxText(box)) << pointName;
        PressDialogButton(box, IDOK);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
        WizardDriver wizard;
        ASSERT_TRUE(wizard.Attach("Installation : " + std::string(kAppName), process.Id()));
        ASSERT_TRUE(wizard.WaitForPage(kWelcome));
        EXPECT_EQ("", AnswerStrayBox(wizard)) << pointName << ": one message only";
        ASSERT_NO_FATAL_FAILURE(QuitWithYes(wizard, &process));
    }

    // Points of the copy: the data folder, files spread over it, the user's file kept aside.
    std::vector<KillPoint> CopyPoints() const {
        std::vector<KillPoint> points;
        points.push_back({"dossier créé", [this] { return FolderExists(dir + "\\données"); }});
        // Evenly spread, and two more between them.
        std::vector<int> files;
        for (int i = 1; i < kDataFiles; i += kDataFiles / 10) files.push_back(i);
        files.push_back(437);
        files.push_back(862);
        for (int i : files)
            points.push_back({"fichier " + std::to_string(i), [this, i] { return FileExists(DataPath(i)); }});
        points.push_back({"lisez-moi.txt mis de côté", [this] {
            return FileSize(dir + "\\lisez-moi.txt") != sizeof kUserText - 1;
        }});
        points.push_back({"dernier fichier", [this] { return FileExists(DataPath(kDataFiles - 1)); }});
        for (KillPoint& point : points) point.calls = &kFileCreations;
        return points;
    }

    // Points after the copy: the shortcuts replaced, uninst.exe staged and placed, the key.
    std::vector<KillPoint> FinishPoints() const {
        std::vector<KillPoint> points;
        for (int csidl : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS}) {
            const std::string folder = ShellFolder(csidl) + (csidl == CSIDL_COMMON_DESKTOPDIRECTORY ? "" : "\\" + std::string(kAppName));
            points.push_back({"raccourci remplacé dans " + folder, [folder] { return AnyFile(folder + "\\~k*.tmp"); }});
        }
        points.push_back({"uninst.exe préparé", [this] { return AnyFile(dir + "\\~u*.tmp"); }});
        // uninst.exe replaced just before the registration's first change.
        points.push_back({"uninst.exe remplacé, inscription commencée", [this] { return KeyValues() != keyBefore; }});
        return points;
    }

    // Each kill taken back by the next start; then the earlier installation is whole: its
    // uninstaller removes it, and the user's file stays.
    void KillAtEachAndRemove(const std::vector<KillPoint>& points) {
        for (const KillPoint& point : points) {
            SCOPED_TRACE(point.name);
            ASSERT_NO_FATAL_FAILURE(RunAndKill(point));
            ASSERT_NO_FATAL_FAILURE(RestartAndQuit(point.name));
            ASSERT_EQ(before, FolderContents(target.Path())) << point.name;
            ASSERT_EQ(keyBefore, KeyValues()) << point.name;
            ASSERT_EQ(shortcutsBefore, Shortcuts()) << point.name;
            EXPECT_EQ(0, Journals());
        }
        UninstallRun removal = RunUninstaller(dir + "\\uninst.exe");
        EXPECT_EQ(ExpectedBoxes(kFirstName), removal.boxes);
        EXPECT_TRUE(WaitUntil([&] { return !FileExists(dir + "\\uninst.exe"); }, 60000));
        EXPECT_EQ((std::map<std::string, std::string>{{dir, "<folder>"}, {dir + "\\lisez-moi.txt", kUserText}}),
                  FolderContents(target.Path()));
        EXPECT_EQ(1u, Shortcuts().size()) << "only the desktop shortcut's name, read as absent";
        EXPECT_FALSE(UninstallKeyExists(kAppName));
        EXPECT_TRUE(WaitForNoSelfDeleteBatch());
    }

    TempFolder first, second, target;
    const std::string dir = target / "Mes Documents";
    std::map<std::string, std::string> before, keyBefore, shortcutsBefore;
};

TEST_F(KilledRun, EveryKillDuringTheCopyIsTakenBackOnTheNextStart) {
    const std::vector<KillPoint> points = CopyPoints();
    ASSERT_EQ(15u, points.size());
    KillAtEachAndRemove(points);
}

// A file of the user's made where the copy goes after its plan (under file 60's name, once
// file 50 is written): the copy keeps it aside under a name announced then; the run killed
// at file 100, the next start puts it back byte for byte and says all was restored.
TEST_F(KilledRun, AFileMadeAfterThePlanDuringTheCopyComesBack) {
    const std::string late = DataPath(60);
    const char kLateText[] = "apparu après le plan";
    bool made = false;
    const KillPoint point{"fichier 100, un fichier apparu au fichier 50",
                          [&] {
                              if (!made && FileExists(DataPath(50))) made = WriteWholeFile(late, kLateText);
                              return FileExists(DataPath(100));
                          },
                          &kFileCreations};
    ASSERT_NO_FATAL_FAILURE(RunAndKill(point));
    ASSERT_TRUE(made);
    ASSERT_NO_FATAL_FAILURE(RestartAndQuit(point.name));
    std::map<std::string, std::string> expected = before;
    expected[dir + "\\données"] = "<folder>";  // the run's folder, holding the user's file
    expected[late] = kLateText;
    EXPECT_EQ(expected, FolderContents(target.Path()));
    EXPECT_EQ(keyBefore, KeyValues());
    EXPECT_EQ(shortcutsBefore, Shortcuts());
    EXPECT_EQ(0, Journals());
}

TEST_F(KilledRun, EveryKillAfterTheCopyIsTakenBackOnTheNextStart) {
    const std::vector<KillPoint> points = FinishPoints();
    ASSERT_EQ(5u, points.size());
    KillAtEachAndRemove(points);
}

// An uninstaller killed while it deletes the files is run again and finishes: the key and
// uninst.exe go last, so the entry is still there to start it.
TEST(KilledRemoval, IsRunAgainAndFinishes) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder folder, target;
    const std::string dir = target / "Appli";
    const char kName[] = "Retiree_Tuee";
    PackedApp app{kName, "Retirée Tuée 1.0", target.Path(), "Appli", "", true, {}};
    std::vector<std::string> contents;
    for (int i = 0; i < 600; ++i) {
        app.files.push_back({DataName(i), i % 2 ? "b" : "a"});
        contents.push_back("fichier " + std::to_string(i));
    }
    ASSERT_FALSE(PackWithFiles(folder, app, contents).empty());
    {
        SetupProcess process(folder / "setup.exe");
        WizardDriver wizard;
        ASSERT_TRUE(wizard.Attach("Installation : " + std::string(kName), process.Id()));
        ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, dir));
        ASSERT_NO_FATAL_FAILURE(FinishOnSuccess(wizard, &process));
    }
    {
        SetupProcess removal(dir + "\\uninst.exe");
        HWND question = WaitForProcessDialog(removal.Id(), 60000);
        ASSERT_NE(nullptr, question);
        RunStopper stopper(removal.Id(), [&] { return !FileExists(dir + "\\a\\" + DataName(0)); },
                           kFileCreations);
        ASSERT_EQ("", stopper.Problem());
        PressDialogButton(question, IDYES);
        ASSERT_TRUE(stopper.WaitForEnd(kRunWait, [] {}));
        ASSERT_TRUE(stopper.KilledAtThePoint()) << "the removal ended before its first file had gone";
    }
    EXPECT_TRUE(FileExists(dir + "\\uninst.exe"));
    EXPECT_TRUE(UninstallKeyExists(kName));
    EXPECT_TRUE(FileExists(dir + "\\b\\" + DataName(599))) << "killed too late to be part-way";

    UninstallRun again = RunUninstaller(UninstallText(kName, "UninstallString").substr(1, dir.size() + 11));
    EXPECT_EQ(ExpectedBoxes("Retirée Tuée 1.0"), again.boxes);
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(dir); }, 60000));
    EXPECT_FALSE(UninstallKeyExists(kName));
    EXPECT_TRUE(WaitForNoSelfDeleteBatch());
    RemoveUninstallKey(kName);
}

}  // namespace
