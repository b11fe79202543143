// A setup program killed at any instant of a same-application reinstall (the copy over the
// earlier files and a user's file, the shortcuts it replaces, uninst.exe's deployment, the
// registration): the next start takes the run back and says so once; the drive, the
// shortcuts and the uninstall key are then as before the killed run, byte for byte, and
// the earlier installation still removes itself.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <functional>
#include <map>

#include "faults_support.h"
#include "file_digest.h"
#include "install_journal.h"
#include "message_box_watcher.h"

namespace {

const char kAppName[] = "Interrompue";
const char kFirstName[] = "Interrompue 1.0";
const char kSecondName[] = "Interrompue 2.0";
const char kUserText[] = "le texte de l'utilisateur";
const int kDataFiles = 1000;
// Tries again of the registration's point when the run ended before the kill.
const int kLateRetries = 4;
const int kUserFileAt = kDataFiles / 2;  // lisez-moi.txt among the data, in mid-copy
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

std::string ShellFolder(int csidl) {
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, csidl, nullptr, 0, path);
    return path;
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

// Welcome to "Installer" with the folder typed and all three shortcuts chosen.
void DriveWithShortcuts(const WizardDriver& wizard, const std::string& dir) {
    ASSERT_TRUE(wizard.WaitForPage(kWelcome));
    ASSERT_TRUE(wizard.NextTo(kFolder));
    wizard.Type(4100, dir);
    ASSERT_TRUE(WaitUntil([&] { return wizard.Text(4100) == dir; }));
    ASSERT_TRUE(wizard.NextTo(kStartMenu));
    if (!wizard.Checked(4201)) wizard.Click(4201);
    ASSERT_TRUE(WaitUntil([&] { return wizard.Checked(4201) && wizard.Checked(4202); }));
    ASSERT_TRUE(wizard.NextTo(kTasks));
    if (!wizard.Checked(4300)) wizard.Click(4300);
    ASSERT_TRUE(WaitUntil([&] { return wizard.Checked(4300); }));
    ASSERT_TRUE(wizard.NextTo(kSummary));
    ASSERT_TRUE(wizard.Next());  // "Installer"
}

std::string JournalFolder() {
    char windows[MAX_PATH] = {};
    GetSystemWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows) + "\\Journaux d'installation";
}

// The journal of kAppName: named after the digest of AppName in capitals.
std::string JournalPath() {
    std::string upper = kAppName;
    CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    uint64_t digest = FileDigest(upper.data(), upper.size());
    char name[40];
    wsprintfA(name, "\\%lx-%lx.jnl", static_cast<unsigned long>(digest >> 32),
              static_cast<unsigned long>(digest));
    return JournalFolder() + name;
}

// A journal that says its run succeeded: the kill came after the end of the run.
bool RunSucceeded() {
    std::string bytes;
    TList<JournalRecord> records;
    if (!ReadWholeFile(JournalPath(), &bytes) || !ParseJournal(bytes.data(), bytes.size(), &records))
        return false;
    for (auto* node = records.First(); node; node = node->next)
        if (node->value.kind == JournalCommitted) return true;
    return false;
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
    std::function<bool()> reached;
    bool onKeyChange;  // reached at the first change of the uninstall key's values
};

// Looked at closely: the steps after the copy last a few milliseconds each, so the
// condition is tested again as soon as a name changes in `watched` or `signal` is set (and
// every millisecond); `aside` runs now and then (it answers the questions the run asks).
bool WaitClosely(const std::function<bool()>& condition, const std::string& watched,
                 const std::function<void()>& aside, HANDLE signal = nullptr) {
    HANDLE change = FindFirstChangeNotificationA(watched.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    HANDLE handles[2];
    DWORD count = 0;
    if (signal) handles[count++] = signal;
    if (change != INVALID_HANDLE_VALUE) handles[count++] = change;
    DWORD start = GetTickCount(), lastAside = start;
    bool reached = false;
    while (!(reached = condition()) && GetTickCount() - start < 120000) {
        DWORD woken = count ? WaitForMultipleObjects(count, handles, FALSE, 1) : (Sleep(1), WAIT_TIMEOUT);
        if (woken == WAIT_OBJECT_0 + count - 1 && change != INVALID_HANDLE_VALUE)
            FindNextChangeNotification(change);
        if (GetTickCount() - lastAside >= 20) {
            aside();
            lastAside = GetTickCount();
        }
    }
    if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
    return reached;
}

// The registration's first write, seen the moment it happens.
class KeyChange {
public:
    KeyChange() : event(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKeyPath(kAppName).c_str(), 0, KEY_NOTIFY, &key) ==
            ERROR_SUCCESS)
            RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, event, TRUE);
    }
    ~KeyChange() {
        if (key) RegCloseKey(key);
        CloseHandle(event);
    }
    bool Happened() const { return key && WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }
    HANDLE Event() const { return event; }

private:
    HANDLE event;
    HKEY key = nullptr;
};

class KilledRun : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WaitForNoSelfDeleteBatch());
        RemoveLeftovers();  // of a run of this test that was stopped
        DeleteFileA(JournalPath().c_str());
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
        ASSERT_NO_FATAL_FAILURE(DriveWithShortcuts(wizard, dir));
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

    // Starts the second setup, presses "Installer", kills the process as soon as the
    // point is reached; `late` when the kill came after the run had succeeded.
    void RunAndKill(const KillPoint& point, bool* late) {
        SetupProcess process(second / "setup.exe");
        WizardDriver wizard;
        ASSERT_TRUE(wizard.Attach("Installation : " + std::string(kAppName), process.Id()));
        HANDLE handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process.Id());
        ASSERT_NE(nullptr, handle);
        KeyChange change;
        ASSERT_NO_FATAL_FAILURE(DriveWithShortcuts(wizard, dir));
        // The shortcuts exist: each question to replace one is answered Yes on the way.
        bool reached = WaitClosely([&] { return point.onKeyChange ? change.Happened() : point.reached(); },
                                   dir, [&] { AnswerStrayBox(wizard); }, change.Event());
        TerminateProcess(handle, 9);
        WaitForSingleObject(handle, 60000);
        CloseHandle(handle);
        ASSERT_TRUE(reached) << point.name;
        *late = !FileExists(JournalPath()) || RunSucceeded();
    }

    // A kill that came after the success: the next start only finishes it, without a word;
    // the second installation is then removed and the first made again, for another try.
    void StartAgainFromTheFirst() {
        {
            SetupProcess process(second / "setup.exe");
            WizardDriver wizard;
            ASSERT_TRUE(wizard.Attach("Installation : " + std::string(kAppName), process.Id()));
            ASSERT_TRUE(wizard.WaitForPage(kWelcome));
            ASSERT_NO_FATAL_FAILURE(QuitWithYes(wizard, &process));
        }
        EXPECT_FALSE(FileExists(JournalPath()));
        EXPECT_EQ(ExpectedBoxes(kSecondName), RunUninstaller(dir + "\\uninst.exe").boxes);
        ASSERT_TRUE(WaitUntil([&] { return !FileExists(dir + "\\uninst.exe"); }, 60000));
        ASSERT_TRUE(WaitForNoSelfDeleteBatch());
        CreateDirectoryA(dir.c_str(), nullptr);
        ASSERT_TRUE(WriteWholeFile(dir + "\\lisez-moi.txt", kUserText));
        ASSERT_NO_FATAL_FAILURE(InstallFirst());
        TakeBefore();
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

    std::vector<KillPoint> Points() const {
        std::vector<KillPoint> points;
        points.push_back({"dossier créé", [this] { return FolderExists(dir + "\\données"); }, false});
        // Evenly spread, and two more anywhere in the copy, told by the trace.
        std::vector<int> files;
        for (int i = 1; i < kDataFiles; i += kDataFiles / 10) files.push_back(i);
        srand(GetTickCount());
        files.push_back(rand() % kDataFiles);
        files.push_back(rand() % kDataFiles);
        for (int i : files)
            points.push_back({"fichier " + std::to_string(i), [this, i] { return FileExists(DataPath(i)); }, false});
        points.push_back({"lisez-moi.txt mis de côté", [this] {
            return FileSize(dir + "\\lisez-moi.txt") != sizeof kUserText - 1;
        }, false});
        points.push_back({"dernier fichier", [this] { return FileExists(DataPath(kDataFiles - 1)); }, false});
        for (int csidl : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS}) {
            const std::string folder = ShellFolder(csidl) + (csidl == CSIDL_COMMON_DESKTOPDIRECTORY ? "" : "\\" + std::string(kAppName));
            points.push_back({"raccourci remplacé dans " + folder, [folder] { return AnyFile(folder + "\\~k*.tmp"); }, false});
        }
        points.push_back({"uninst.exe préparé", [this] { return AnyFile(dir + "\\~u*.tmp"); }, false});
        // The registration's first write, uninst.exe replaced just before it. (The moment
        // between the two is shorter than a watcher can react to.)
        points.push_back({"uninst.exe remplacé, inscription commencée", nullptr, true});
        return points;
    }

    TempFolder first, second, target;
    const std::string dir = target / "Mes Documents";
    std::map<std::string, std::string> before, keyBefore, shortcutsBefore;
};

TEST_F(KilledRun, EveryKillIsTakenBackOnTheNextStart) {
    const std::vector<KillPoint> points = Points();
    ASSERT_GE(points.size(), 20u);
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.name);
        bool late = false;
        ASSERT_NO_FATAL_FAILURE(RunAndKill(point, &late));
        // The registration lasts a few milliseconds: a busy machine may let the run end
        // before the kill. The point is then tried again; a run that still ended first was
        // complete and removable (StartAgainFromTheFirst removes it with its own uninst.exe).
        for (int retry = 0; late && point.onKeyChange && retry < kLateRetries; ++retry) {
            ASSERT_NO_FATAL_FAILURE(StartAgainFromTheFirst());
            ASSERT_NO_FATAL_FAILURE(RunAndKill(point, &late));
        }
        if (late && point.onKeyChange) {
            std::printf("note: every kill at \"%s\" came after the run's success\n",
                        point.name.c_str());
            ASSERT_NO_FATAL_FAILURE(StartAgainFromTheFirst());
            continue;
        }
        ASSERT_FALSE(late) << "the kill came after the run's success";
        ASSERT_NO_FATAL_FAILURE(RestartAndQuit(point.name));
        ASSERT_EQ(before, FolderContents(target.Path())) << point.name;
        ASSERT_EQ(keyBefore, KeyValues()) << point.name;
        ASSERT_EQ(shortcutsBefore, Shortcuts()) << point.name;
        EXPECT_FALSE(FileExists(JournalPath()));
    }
    // The earlier installation is whole: its uninstaller removes it, the user's file stays.
    UninstallRun removal = RunUninstaller(dir + "\\uninst.exe");
    EXPECT_EQ(ExpectedBoxes(kFirstName), removal.boxes);
    EXPECT_TRUE(WaitUntil([&] { return !FileExists(dir + "\\uninst.exe"); }, 60000));
    EXPECT_EQ((std::map<std::string, std::string>{{dir, "<folder>"}, {dir + "\\lisez-moi.txt", kUserText}}),
              FolderContents(target.Path()));
    EXPECT_EQ(1u, Shortcuts().size()) << "only the desktop shortcut's name, read as absent";
    EXPECT_FALSE(UninstallKeyExists(kAppName));
    EXPECT_TRUE(WaitForNoSelfDeleteBatch());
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
        HANDLE handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, removal.Id());
        ASSERT_NE(nullptr, handle);
        PressDialogButton(question, IDYES);
        bool begun = WaitClosely([&] { return !FileExists(dir + "\\a\\" + DataName(0)); }, dir + "\\a", [] {});
        TerminateProcess(handle, 9);
        WaitForSingleObject(handle, 60000);
        CloseHandle(handle);
        ASSERT_TRUE(begun);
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
