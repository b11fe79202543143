// The real uninst.exe with a real embedded log, run as its own process and answered from
// here as a person would: what it asks, what it removes, what it says, and that it is gone
// afterwards, with its folder when nothing else was left there.
#include <gtest/gtest.h>

#include <windows.h>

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

std::string WithoutFinalBackslash(std::string path) {
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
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
    EXPECT_FALSE(FolderExists(In("docs\\vide")));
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

// The batch file is started through %COMSPEC% with /c, from the temporary folder, under a
// name of its own: a probe in place of the interpreter records how, then the real
// interpreter runs the same command and the self-removal completes.
TEST_F(UninstallerRun, TheBatchFileRunsThroughTheInterpreterFromTheTemporaryFolder) {
    std::string probe = root / "Interpréteur de test\\sonde.exe";
    const std::string built = BuiltProgram("comspec_probe.exe");
    ASSERT_TRUE(CreateDirectoryA((root / "Interpréteur de test").c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(built.c_str(), probe.c_str(), FALSE));
    MakeEntries(installDir, {"app.exe"});
    {
        EnvironmentOverride comspec("COMSPEC", probe);
        HWND success = RunToSuccess(ComposeLog(appName, display, {{installDir, 1}, {In("app.exe"), 0}}));
        ASSERT_TRUE(success);
        PressDialogButton(success, IDOK);
        ASSERT_TRUE(run->WaitForExit(kLongWait));
    }
    std::string record;
    ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(probe + ".txt", &record); }, kLongWait));
    std::vector<std::string> batches = SelfDeleteBatches();
    ASSERT_EQ(1u, batches.size());
    const std::string arguments = "/c \"\"" + batches[0] + "\"\"";
    EXPECT_EQ("\"" + probe + "\" " + arguments + "\n" +
                  WithoutFinalBackslash(TempFolderPath()) + "\n",
              record);
    EXPECT_TRUE(FileExists(exe));  // the probe ran nothing

    // The real interpreter, given the same command, removes the uninstaller and its folder.
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    ChildProcess interpreter(std::string(system) + "\\cmd.exe", arguments);
    ASSERT_TRUE(interpreter.Started());
    EXPECT_TRUE(WaitUntil([this] { return !FolderExists(installDir); }, kLongWait));
    EXPECT_TRUE(WaitForNoSelfDeleteBatch(kLongWait));
}

// The old fixed name of the batch file belongs to nobody now: a user's file of that name
// is neither overwritten nor deleted.
TEST_F(UninstallerRun, AUsersFileNamedLikeTheOldBatchFileSurvives) {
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
