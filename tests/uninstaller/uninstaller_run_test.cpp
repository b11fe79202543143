// The real uninst.exe with a real embedded log, run as its own process and answered from
// here as a person would: what it asks, what it removes, what it says, and that it is gone
// afterwards, with its folder when nothing else was left there.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "environment.h"
#include "handles.h"
#include "installation.h"
#include "message_box_watcher.h"

namespace {

const DWORD kLongWait = 60000;  // Wine under load: generous, and only reached on failure

std::string QuestionFor(const std::string& displayName) {
    return "Etes-vous certain de vouloir désinstaller totalement " + displayName +
           " et tous ses composants ?";
}

std::string SuccessFor(const std::string& displayName) {
    return displayName + " a été désinstallé avec succès de votre ordinateur.";
}

std::string FilesLeftFor(const std::string& first, unsigned count) {
    return "Le fichier " + first + " n'a pas pu être supprimé.\nFichiers restants : " +
           std::to_string(count) +
           ".\n\nFermez le programme qui utilise ce fichier, puis lancez à nouveau la "
           "désinstallation.";
}

// A file held open as a running program holds it: it cannot be deleted meanwhile.
HANDLE HoldOpen(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                       nullptr);
}

// A folder's access list as security descriptor text ("D:..."), empty when unreadable.
std::string FolderDacl(const std::string& folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return "";
    char* text = nullptr;
    std::string dacl;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1,
                                                             DACL_SECURITY_INFORMATION, &text,
                                                             nullptr)) {
        dacl = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return dacl;
}

class UninstallerRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Each case sees only its own batch file: earlier removals have ended.
        WaitForNoSelfDeleteBatch(kLongWait);
        CreateDirectoryA(installDir.c_str(), nullptr);
    }
    void TearDown() override { RemoveUninstallKey(appName); }

    std::string In(const std::string& relative) const { return installDir + "\\" + relative; }
    std::string Caption() const { return "Désinstallation de " + display; }

    // Places uninst.exe with the log and the key, runs it, answers Yes to the question and
    // returns the success box, still on screen (null when it did not come).
    HWND RunToSuccess(const std::string& log) {
        if (!PlaceUninstaller(exe, log) || !CreateUninstallKey(appName, display, exe)) return nullptr;
        run.reset(new ChildProcess(exe));
        std::string question;
        if (!AnswerMessageBox(Caption(), run->Id(), IDYES, &question)) return nullptr;
        EXPECT_EQ(QuestionFor(display), question);
        HWND success = WaitForDialog(Caption(), kLongWait, run->Id());
        if (success) {
            EXPECT_EQ(SuccessFor(display), MessageBoxText(success));
        }
        return success;
    }

    // Presses OK and waits for the process to end and for its batch file to have run.
    void FinishAndWaitForSelfRemoval(HWND success) {
        PressDialogButton(success, IDOK);
        ASSERT_TRUE(run->WaitForExit(kLongWait));
        EXPECT_TRUE(WaitUntil([this] { return !FileExists(exe); }, kLongWait));
        EXPECT_TRUE(WaitForNoSelfDeleteBatch(kLongWait));
    }

    // The application, its key and the uninstaller are all still there; no batch file.
    void ExpectUntouched() {
        EXPECT_TRUE(FileExists(In("app.exe")));
        EXPECT_TRUE(FileExists(exe));
        EXPECT_TRUE(UninstallKeyExists(appName));
        EXPECT_TRUE(SelfDeleteBatches().empty());
    }

    TempFolder root;
    std::string installDir = root / "Mon Appli";
    std::string exe = installDir + "\\uninst.exe";
    std::string appName = UniqueAppName("run");
    std::string display = "Lecteur Démo 2.1";
    std::unique_ptr<ChildProcess> run;  // ended before the folder goes
};

TEST_F(UninstallerRun, YesRemovesEverythingLoggedThenItselfAndItsFolder) {
    MakeEntries(installDir, {"app.exe", "lisezmoi.txt", "data\\", "data\\c.dat", "data\\vide\\"});
    MakeEntries(root.Path(), {"Menu\\", "Menu\\Groupe\\", "Menu\\Groupe\\App.lnk"});
    ASSERT_TRUE(SetFileAttributesA(In("lisezmoi.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    std::string group = root / "Menu\\Groupe";
    std::vector<LogRow> rows = {
        {installDir, 1},          {In("app.exe"), 0},        {In("lisezmoi.txt"), 0},
        {In("data"), 1},          {In("data\\c.dat"), 0},    {In("absent.txt"), 0},
        {group, 1},               {group + "\\App.lnk", 0},  {In("app.exe"), 0},
        {In("data\\vide"), 1},
    };
    HWND success = RunToSuccess(ComposeLog(appName, display, rows));
    ASSERT_TRUE(success);

    // While the success message is up: the removal is done, the self-removal not begun.
    for (const char* file : {"app.exe", "lisezmoi.txt", "data\\c.dat"}) EXPECT_FALSE(FileExists(In(file))) << file;
    EXPECT_FALSE(FolderExists(In("data")));
    EXPECT_FALSE(FolderExists(group));
    EXPECT_TRUE(FolderExists(root / "Menu"));  // never logged
    EXPECT_FALSE(UninstallKeyExists(appName));
    EXPECT_TRUE(FileExists(exe));
    EXPECT_TRUE(SelfDeleteBatches().empty());

    FinishAndWaitForSelfRemoval(success);
    EXPECT_TRUE(WaitUntil([this] { return !FolderExists(installDir); }, kLongWait));
}

TEST_F(UninstallerRun, AFileTheUserAddedKeepsItsFoldersAndTheUninstallerGoesAlone) {
    MakeEntries(installDir, {"app.exe", "docs\\", "docs\\guide.txt", "docs\\vide\\",
                             "docs\\mes notes.txt", "data\\"});
    std::vector<LogRow> rows = {
        {installDir, 1}, {In("app.exe"), 0}, {In("docs"), 1}, {In("docs\\guide.txt"), 0},
        {In("data"), 1},
    };
    HWND success = RunToSuccess(ComposeLog(appName, display, rows));
    ASSERT_TRUE(success);
    FinishAndWaitForSelfRemoval(success);

    EXPECT_TRUE(FileExists(In("docs\\mes notes.txt")));
    EXPECT_FALSE(FileExists(In("docs\\guide.txt")));
    EXPECT_TRUE(FolderExists(In("docs\\vide")));  // never logged: the user's, even empty
    EXPECT_FALSE(FolderExists(In("data")));
    EXPECT_FALSE(FileExists(In("app.exe")));
    EXPECT_TRUE(FolderExists(installDir));  // result 1: the folder is kept
    EXPECT_FALSE(UninstallKeyExists(appName));
}

// Files the removal cannot delete keep the key and uninst.exe, and the user is told which
// and how many; once they are free, a second run finishes and reports success.
TEST_F(UninstallerRun, FilesItCannotDeleteKeepTheKeyAndItselfUntilASecondRun) {
    MakeEntries(installDir, {"app.exe", "lisezmoi.txt", "data\\", "data\\a.dat", "data\\b.dat",
                             "data\\c.dat"});
    std::vector<LogRow> rows = {
        {installDir, 1},          {In("app.exe"), 0},      {In("data"), 1},
        {In("data\\a.dat"), 0},  {In("lisezmoi.txt"), 0}, {In("data\\b.dat"), 0},
        {In("data\\c.dat"), 0},  {In("DATA\\A.DAT"), 0},  // the same file named twice
    };
    ASSERT_TRUE(PlaceUninstaller(exe, ComposeLog(appName, display, rows)));
    ASSERT_TRUE(CreateUninstallKey(appName, display, exe));
    FileHandle heldA(HoldOpen(In("data\\a.dat"))), heldB(HoldOpen(In("data\\b.dat")));
    ASSERT_TRUE(heldA.Valid() && heldB.Valid());

    {
        ChildProcess first(exe);
        std::string text;
        ASSERT_TRUE(AnswerMessageBox(Caption(), first.Id(), IDYES, &text));
        ASSERT_TRUE(AnswerMessageBox(Caption(), first.Id(), IDOK, &text));
        EXPECT_EQ(FilesLeftFor(In("data\\a.dat"), 2), text);
        ASSERT_TRUE(first.WaitForExit(kLongWait));  // no success box after it
    }
    for (const char* gone : {"app.exe", "lisezmoi.txt", "data\\c.dat"})
        EXPECT_FALSE(FileExists(In(gone))) << gone;
    EXPECT_TRUE(FileExists(In("data\\a.dat")));
    EXPECT_TRUE(FileExists(In("data\\b.dat")));
    EXPECT_TRUE(UninstallKeyExists(appName));
    EXPECT_TRUE(FileExists(exe));
    EXPECT_TRUE(SelfDeleteBatches().empty());

    heldA.Reset();
    heldB.Reset();
    run.reset(new ChildProcess(exe));
    std::string question;
    ASSERT_TRUE(AnswerMessageBox(Caption(), run->Id(), IDYES, &question));
    HWND success = WaitForDialog(Caption(), kLongWait, run->Id());
    ASSERT_TRUE(success);
    EXPECT_EQ(SuccessFor(display), MessageBoxText(success));
    EXPECT_FALSE(UninstallKeyExists(appName));
    FinishAndWaitForSelfRemoval(success);
    EXPECT_TRUE(WaitUntil([this] { return !FolderExists(installDir); }, kLongWait));
}

// A registry value of HKCU\Software\Microsoft\Command Processor for the length of a scope:
// what a standard user may set for their own account, elevated programs included.
class CommandProcessorSetting {
public:
    CommandProcessorSetting(const char* name, DWORD type, const std::string& data) : name(name) {
        RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr);
        DWORD value = 1;
        if (type == REG_DWORD)
            RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        else
            RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>(data.size() + 1));
    }
    ~CommandProcessorSetting() {
        RegDeleteValueA(key, name);
        RegCloseKey(key);
    }
    CommandProcessorSetting(const CommandProcessorSetting&) = delete;
    CommandProcessorSetting& operator=(const CommandProcessorSetting&) = delete;

private:
    static constexpr const char* kKey = "Software\\Microsoft\\Command Processor";
    const char* name;
    HKEY key = nullptr;
};

// The self-removal runs nothing a standard user placed, whatever the user set: COMSPEC
// naming a program of theirs, AutoRun commands and delayed expansion in the registry, a
// "ping.bat" in the temporary folder, a '%' in the temporary folder's path; and it names
// the right files for a folder with '!' and accented letters (the batch file is read in
// the OEM code page). Each planted program leaves a marker when it runs.
TEST_F(UninstallerRun, TheSelfRemovalRunsNothingAUserPlaced) {
    const std::string markers = root / "marqueurs";
    const std::string userTemp = root / "t%A%x";
    const std::string probe = root / "sonde.exe";
    ASSERT_TRUE(CreateDirectoryA(markers.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(userTemp.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(BuiltProgram("comspec_probe.exe").c_str(), probe.c_str(), FALSE));
    ASSERT_TRUE(WriteWholeFile(userTemp + "\\ping.bat",
                               "echo ping > \"" + markers + "\\ping.txt\"\r\n"));
    // Another application beside ours, in the folder a '!' expanded away would name.
    installDir = root / "Jeux! Données";
    exe = installDir + "\\uninst.exe";
    const std::string other = root / "Jeux Données";
    ASSERT_TRUE(CreateDirectoryA(installDir.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(other.c_str(), nullptr));
    MakeEntries(other, {"uninst.exe"});
    MakeEntries(installDir, {"app.exe"});
    {
        EnvironmentOverride comspec("COMSPEC", probe);
        TempFolderOverride temp(userTemp);
        CommandProcessorSetting delayed("DelayedExpansion", REG_DWORD, "");
        CommandProcessorSetting autoRun("AutoRun", REG_SZ,
                                        "echo autorun > \"" + markers + "\\autorun.txt\"");
        HWND success = RunToSuccess(ComposeLog(appName, display, {{installDir, 1}, {In("app.exe"), 0}}));
        ASSERT_TRUE(success);
        FinishAndWaitForSelfRemoval(success);
        EXPECT_TRUE(WaitUntil([this] { return !FolderExists(installDir); }, kLongWait));
    }
    EXPECT_FALSE(FileExists(probe + ".txt"));  // COMSPEC's program never ran
    EXPECT_FALSE(FileExists(markers + "\\ping.txt"));
    EXPECT_FALSE(FileExists(markers + "\\autorun.txt"));
    EXPECT_TRUE(FileExists(other + "\\uninst.exe"));
    EXPECT_TRUE(FileExists(userTemp + "\\ping.bat"));
}

// The uninstaller's copy that finishes the removal, then its batch file, lie alone in a
// folder of their own that only SYSTEM and the administrators can write (while the file is
// held, the copy waits there); the batch file is started by its bare name from that folder
// by the system folder's interpreter, and the folder goes with it.
TEST_F(UninstallerRun, TheBatchFileLiesAloneInAFolderOnlyAdministratorsCanWrite) {
    MakeEntries(installDir, {"app.exe"});
    HWND success = RunToSuccess(ComposeLog(appName, display, {{installDir, 1}, {In("app.exe"), 0}}));
    ASSERT_TRUE(success);
    // The uninstaller's file held open here: its copy keeps trying (about ten seconds)
    // while its folder is looked at.
    HANDLE held = HoldOpen(exe);
    PressDialogButton(success, IDOK);
    ASSERT_TRUE(run->WaitForExit(kLongWait));
    std::vector<std::string> batches;
    EXPECT_TRUE(WaitUntil([&] { return !(batches = SelfDeleteBatches()).empty(); }, kLongWait));
    if (!batches.empty()) {
        const std::string folder = batches[0].substr(0, batches[0].rfind('\\'));
        // Two entries, SYSTEM's and the administrators' (Wine stores them without the
        // protection flag and names its one administrator account instead of the group):
        // none for users, everyone or the interactive user.
        const std::string dacl = FolderDacl(folder);
        EXPECT_EQ(0u, dacl.find("D:")) << dacl;
        EXPECT_NE(std::string::npos, dacl.find("(A;OICI;FA;;;SY)")) << dacl;
        EXPECT_EQ(2, std::count(dacl.begin(), dacl.end(), '(')) << dacl;
        for (const char* sid : {";WD)", ";BU)", ";AU)", ";IU)"})
            EXPECT_EQ(std::string::npos, dacl.find(sid)) << dacl;
        EXPECT_EQ(std::vector<std::string>{batches[0].substr(folder.size() + 1)}, FolderEntries(folder));
    }
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_TRUE(WaitUntil([this] { return !FolderExists(installDir); }, kLongWait));
    EXPECT_TRUE(WaitForNoSelfDeleteBatch(kLongWait));
}

// A user's file named temp_001.bat in the temporary folder is neither overwritten nor
// deleted by the removal.
TEST_F(UninstallerRun, AUsersFileNamedTemp001BatSurvives) {
    const std::string mine = TempFolderPath() + "temp_001.bat";
    const std::string bytes = "echo Ceci est mon fichier\r\npause\r\n";
    ASSERT_TRUE(WriteWholeFile(mine, bytes));
    MakeEntries(installDir, {"app.exe"});
    HWND success = RunToSuccess(ComposeLog(appName, display, {{installDir, 1}, {In("app.exe"), 0}}));
    ASSERT_TRUE(success);
    FinishAndWaitForSelfRemoval(success);
    EXPECT_TRUE(WaitUntil([this] { return !FolderExists(installDir); }, kLongWait));
    std::string after;
    EXPECT_TRUE(ReadWholeFile(mine, &after) && after == bytes);
    DeleteFileA(mine.c_str());
}

TEST_F(UninstallerRun, NoTouchesNothing) {
    MakeEntries(installDir, {"app.exe", "data\\"});
    std::vector<LogRow> rows = {{installDir, 1}, {In("app.exe"), 0}, {In("data"), 1}};
    ASSERT_TRUE(PlaceUninstaller(exe, ComposeLog(appName, display, rows)));
    ASSERT_TRUE(CreateUninstallKey(appName, display, exe));

    ChildProcess run(exe);
    std::string question;
    ASSERT_TRUE(AnswerMessageBox(Caption(), run.Id(), IDNO, &question));
    EXPECT_EQ(QuestionFor(display), question);
    ASSERT_TRUE(run.WaitForExit(kLongWait));  // a further box would keep it running
    EXPECT_TRUE(FolderExists(In("data")));
    ExpectUntouched();
}

// Yes, and then nothing: without a usable log (none at all, or one shorter than its count
// announces) the uninstaller names its defaults; a removal dialog that cannot be made
// (the platform's -1) is no removal either. No success box, no self-removal.
TEST_F(UninstallerRun, YesWithNothingToDoRemovesAndSaysNothing) {
    struct Case { const char* name; bool embed; bool shortLog; bool breakDialog; const char* shown; };
    const Case cases[] = {
        {"no log", false, false, false, "MonApplication 1.0"},
        {"short log", true, true, false, "MonApplication 1.0"},
        {"no dialog", true, false, true, "Lecteur Démo 2.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeEntries(installDir, {"app.exe"});
        std::string log = ComposeLog(appName, display, {{installDir, 1}, {In("app.exe"), 0}});
        if (c.shortLog) OverwriteCount(&log, 3);
        ASSERT_TRUE(PlaceUninstaller(exe, log, c.embed));
        ASSERT_TRUE(!c.breakDialog || BreakDialogTemplate(exe));
        ASSERT_TRUE(CreateUninstallKey(appName, display, exe));

        ChildProcess run(exe);
        std::string question;
        ASSERT_TRUE(AnswerMessageBox(std::string("Désinstallation de ") + c.shown, run.Id(),
                                     IDYES, &question));
        EXPECT_EQ(QuestionFor(c.shown), question);
        ASSERT_TRUE(run.WaitForExit(kLongWait));  // a success box would keep it running
        ExpectUntouched();
    }
}

// Without rows the log does not say the installation made the folder: it stays, empty.
TEST_F(UninstallerRun, ACountOfZeroStillUnregistersAndReports) {
    HWND success = RunToSuccess(ComposeLog(appName, display, {}));
    ASSERT_TRUE(success);
    EXPECT_FALSE(UninstallKeyExists(appName));
    FinishAndWaitForSelfRemoval(success);
    EXPECT_TRUE(FolderExists(installDir));
}

TEST_F(UninstallerRun, ANegativeCountMeansNoRows) {
    MakeEntries(installDir, {"garder.txt"});
    // The bytes after the header name a real file; with a negative count they are no row.
    std::string log = ComposeLog(appName, display, {{In("garder.txt"), 0}});
    OverwriteCount(&log, -1);
    HWND success = RunToSuccess(log);
    ASSERT_TRUE(success);
    EXPECT_TRUE(FileExists(In("garder.txt")));
    EXPECT_FALSE(UninstallKeyExists(appName));
    FinishAndWaitForSelfRemoval(success);
    EXPECT_TRUE(FolderExists(installDir));  // garder.txt is still there: result 1
}

}  // namespace
