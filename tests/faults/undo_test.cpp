// One undo for every run that ends unfinished: killed (the next start replays its journal)
// or abandoned (quitting the wizard replays it at once). The run is stopped at the same
// file either way (a folder of the user's stands where that file goes, and the failure
// box is up); the user then works in the folder; the undo takes back only what is still as
// the run made it, and the message names whatever it left.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "faults_support.h"
#include "message_box_watcher.h"

namespace {

const char kAppName[] = "Reprise";
const char kDisplayName[] = "Reprise 1.0";
const int kFiles = 40;
const int kBlockedAt = 30;  // the copy stops at this file
const char kUserText[] = "mes notes";
const char kPayloadReadme[] = "le lisez-moi de l'application";
const char kKilledLead[] =
    "Une installation de Reprise 1.0 a été interrompue avant la fin. Elle a été annulée, sauf pour "
    "les fichiers nommés ci-dessous.\n\n";
const char kRolledBackWhole[] =
    "Une installation de Reprise 1.0 a été interrompue avant la fin. Elle a été annulée : les "
    "fichiers et les réglages qu'elle avait modifiés sont revenus à leur état d'avant.";
const char kKeptHeading[] =
    "Ces fichiers n'ont pas pu être remis en place ; ils sont conservés sous un autre nom :\n";
const char kChanged[] = "    (modifié depuis, laissé tel quel)";
const char kInUse[] = "    (en cours d'utilisation, laissé tel quel pour l'instant)";

std::string DataName(int index) {
    return "f" + std::to_string(index) + ".dat";
}

// The journal of kAppName's run, found by what it holds; empty when there is none.
std::string JournalPath() {
    FoundJournals found = JournalsOf(kAppName);
    return found.paths.empty() ? std::string() : found.paths.front();
}

std::string ReadText(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, &bytes);
    return bytes;
}

std::vector<std::string> KeptFiles(const std::string& folder) {
    std::vector<std::string> kept;
    for (const std::string& name : FolderEntries(folder))
        if (name.compare(0, 2, "~k") == 0) kept.push_back(folder + "\\" + name);
    return kept;
}

enum class Stop { Killed, Abandoned };

class UndoFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WaitForNoSelfDeleteBatch());
        DeleteFileA(JournalPath().c_str());
        RemoveUninstallKey(kAppName);
        PackedApp app{kAppName, kDisplayName, target.Path(), "Appli", "", true, {{"lisez-moi.txt", ""}}};
        std::vector<std::string> contents{kPayloadReadme};
        for (int i = 0; i < kFiles; ++i) {
            app.files.push_back({DataName(i), "data"});
            contents.push_back("fichier " + std::to_string(i));
        }
        ASSERT_FALSE(PackWithFiles(folder, app, contents).empty());
        ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(Data("").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(Data(DataName(kBlockedAt)).c_str(), nullptr));
        ASSERT_TRUE(WriteWholeFile(Readme(), kUserText));
    }
    void TearDown() override {
        DeleteFileA(JournalPath().c_str());
        RemoveUninstallKey(kAppName);
    }

    std::string Data(const std::string& name) const { return dir + "\\data" + (name.empty() ? "" : "\\" + name); }
    std::string Readme() const { return dir + "\\lisez-moi.txt"; }

    // Starts the setup and drives it to the failure at the blocked file; the box stays up.
    void RunToTheStop(SetupProcess* process, WizardDriver* wizard) {
        ASSERT_TRUE(wizard->Attach("Installation : " + std::string(kAppName), process->Id()));
        ASSERT_NO_FATAL_FAILURE(DriveToInstall(*wizard, dir));
        ASSERT_NE(nullptr, wizard->WaitForMessageBox(120000));
        ASSERT_TRUE(FileExists(Data(DataName(kBlockedAt - 1))));
    }

    // Killed: the process ends with the box up, and the next start replays the journal;
    // abandoned: the box answered, Annuler, Yes. The one message of the undo, "" if none.
    std::string Undo(Stop stop, SetupProcess* process, const WizardDriver& wizard,
                     const std::function<void()>& betweenStopAndUndo) {
        std::string text;
        if (stop == Stop::Killed) {
            HANDLE handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process->Id());
            EXPECT_NE(nullptr, handle);
            TerminateProcess(handle, 9);
            WaitForSingleObject(handle, 60000);
            CloseHandle(handle);
            betweenStopAndUndo();
            return RestartAndQuit();
        }
        betweenStopAndUndo();
        EXPECT_TRUE(wizard.AnswerMessageBox(IDOK, &text));
        EXPECT_TRUE(WaitUntil([&] { return !wizard.WaitForOtherDialog(0) && wizard.ButtonEnabled(IDC_NEXT); }));
        EXPECT_TRUE(wizard.Press(IDCANCEL));
        EXPECT_TRUE(wizard.AnswerMessageBox(IDYES, &text));
        text.clear();
        HWND box = nullptr;
        WaitUntil([&] { return (box = wizard.WaitForOtherDialog(0)) != nullptr || process->WaitForExit(0); }, 60000);
        if (box) {
            text = MessageBoxText(box);
            PressDialogButton(box, IDOK);
        }
        EXPECT_TRUE(process->WaitForExit());
        return text;
    }

    // A new start: its message (if any) answered, then the wizard quit at once.
    std::string RestartAndQuit() {
        SetupProcess process(folder / "setup.exe");
        std::string text;
        HWND box = nullptr;
        WizardDriver wizard;
        WaitUntil([&] {
            box = WaitForProcessDialog(process.Id(), 0);
            return box != nullptr;
        }, 60000);
        if (box && WindowText(box) == "Installation : " + std::string(kAppName) && !MessageBoxText(box).empty()) {
            text = MessageBoxText(box);
            PressDialogButton(box, IDOK);
            WaitUntil([&] { return !IsWindow(box); });
        }
        EXPECT_TRUE(wizard.Attach("Installation : " + std::string(kAppName), process.Id()));
        EXPECT_TRUE(wizard.WaitForPage(kWelcome));
        QuitWithYes(wizard, &process);
        return text;
    }

    TempFolder folder, target;
    const std::string dir = target / "Appli";
};

class UndoCase : public UndoFixture, public testing::WithParamInterface<Stop> {};

// The user, between the stop and the undo: appends to a file the run wrote, creates a
// file under a payload name the run never reached and one of their own, and rewrites
// lisez-moi.txt, which the run had replaced (its own kept aside).
TEST_P(UndoCase, TakesBackOnlyWhatIsStillAsTheRunMadeIt) {
    SetupProcess process(folder / "setup.exe");
    WizardDriver wizard;
    ASSERT_NO_FATAL_FAILURE(RunToTheStop(&process, &wizard));
    const std::string appended = Data(DataName(5));
    const std::string unreached = Data(DataName(kBlockedAt + 5));
    const std::string text = Undo(GetParam(), &process, wizard, [&] {
        ASSERT_TRUE(WriteWholeFile(appended, "fichier 5, et la suite de l'utilisateur"));
        ASSERT_TRUE(WriteWholeFile(unreached, "le mien"));
        ASSERT_TRUE(WriteWholeFile(Data("mine.txt"), "à moi"));
        ASSERT_TRUE(WriteWholeFile(Readme(), "ma nouvelle version"));
    });

    EXPECT_EQ("fichier 5, et la suite de l'utilisateur", ReadText(appended));
    EXPECT_EQ("le mien", ReadText(unreached));
    EXPECT_EQ("à moi", ReadText(Data("mine.txt")));
    EXPECT_EQ("ma nouvelle version", ReadText(Readme()));
    const std::vector<std::string> kept = KeptFiles(dir);
    ASSERT_EQ(1u, kept.size());
    EXPECT_EQ(kUserText, ReadText(kept[0]));
    for (int i = 0; i < kBlockedAt; ++i)
        if (i != 5) {
            EXPECT_FALSE(FileExists(Data(DataName(i)))) << i;
        }
    EXPECT_TRUE(FolderExists(Data(DataName(kBlockedAt))));
    EXPECT_FALSE(FileExists(JournalPath())) << "nothing is left to try again";

    const std::string namedKept = "\n" + Readme() + "\n    (conservé sous " + kept[0] + ")";
    const std::string namedChanged = "\n" + appended + "\n" + kChanged;
    const std::string start = GetParam() == Stop::Killed ? kKilledLead + std::string(kKeptHeading) : kKeptHeading;
    EXPECT_TRUE(StartsWith(text, start)) << text;
    EXPECT_NE(std::string::npos, text.find(namedKept)) << text;
    EXPECT_NE(std::string::npos, text.find(namedChanged)) << text;
    EXPECT_EQ(std::string::npos, text.find(unreached)) << text;
    EXPECT_EQ(std::string::npos, text.find("état d'avant")) << text;
}

// A file the run made, held open by another program through the undo: it stays, is
// named, and the journal stays; the next start, once it is closed, finishes the undo.
TEST_P(UndoCase, AFileHeldOpenIsTakenBackByTheNextStart) {
    SetupProcess process(folder / "setup.exe");
    WizardDriver wizard;
    ASSERT_NO_FATAL_FAILURE(RunToTheStop(&process, &wizard));
    const std::string held = Data(DataName(3));
    HANDLE holder = INVALID_HANDLE_VALUE;
    const std::string text = Undo(GetParam(), &process, wizard, [&] {
        holder = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    });
    CloseHandle(holder);
    EXPECT_NE(std::string::npos, text.find("\n" + held + "\n" + kInUse)) << text;
    EXPECT_NE(std::string::npos, text.find("Fermez les programmes qui les utilisent")) << text;
    EXPECT_EQ(std::string::npos, text.find("état d'avant")) << text;
    EXPECT_TRUE(FileExists(held));
    EXPECT_TRUE(FileExists(JournalPath()));
    EXPECT_EQ(kUserText, ReadText(Readme()));  // what could be undone was
    EXPECT_TRUE(KeptFiles(dir).empty());

    EXPECT_EQ(kRolledBackWhole, RestartAndQuit());
    EXPECT_FALSE(FileExists(held));
    EXPECT_FALSE(FileExists(JournalPath()));
    EXPECT_EQ(kUserText, ReadText(Readme()));
}

// A second setup of the same application while the first is stopped at its failure: it
// may not begin (the journal is the live run's); once that run is killed, it takes the
// dead run back first, then installs with a journal of its own, and leaves no kept file.
TEST_F(UndoFixture, ASecondSetupWaitsForTheLiveRunThenTakesItsDeathBack) {
    SetupProcess first(folder / "setup.exe");
    WizardDriver firstWizard;
    ASSERT_NO_FATAL_FAILURE(RunToTheStop(&first, &firstWizard));

    SetupProcess second(folder / "setup.exe");
    WizardDriver wizard;
    ASSERT_TRUE(wizard.Attach("Installation : " + std::string(kAppName), second.Id()));
    ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, dir));
    std::string text;
    ASSERT_TRUE(wizard.AnswerMessageBox(IDOK, &text, 60000));
    EXPECT_EQ("Une autre installation de Reprise 1.0 est en cours. Attendez qu'elle se termine, puis "
              "cliquez à nouveau sur Installer.", text);
    // The live run is left alone: its lisez-moi.txt stands, the user's is kept aside.
    EXPECT_EQ(kPayloadReadme, ReadText(Readme()));
    EXPECT_EQ(1u, KeptFiles(dir).size());

    HANDLE handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, first.Id());
    ASSERT_NE(nullptr, handle);
    TerminateProcess(handle, 9);
    WaitForSingleObject(handle, 60000);
    CloseHandle(handle);
    ASSERT_TRUE(RemoveDirectoryA(Data(DataName(kBlockedAt)).c_str()));

    ASSERT_TRUE(WaitUntil([&] { return !wizard.WaitForOtherDialog(0) && wizard.ButtonEnabled(IDC_NEXT); }));
    ASSERT_TRUE(wizard.Next());  // "Installer" again
    ASSERT_TRUE(wizard.AnswerMessageBox(IDOK, &text, 60000));
    EXPECT_EQ(kRolledBackWhole, text);
    ASSERT_NO_FATAL_FAILURE(FinishOnSuccess(wizard, &second));
    EXPECT_TRUE(KeptFiles(dir).empty());
    EXPECT_TRUE(KeptFiles(Data("")).empty());
    EXPECT_FALSE(FileExists(JournalPath()));
    EXPECT_EQ(kPayloadReadme, ReadText(Readme()));
    EXPECT_EQ("fichier " + std::to_string(kFiles - 1), ReadText(Data(DataName(kFiles - 1))));
}

// The uninstaller of an installed version, run while a later setup of the application lies
// dead part-way: it takes that run back first (the same replay, the message naming the run
// that died), then removes its own installation; the user's file stays.
TEST_F(UndoFixture, TheUninstallerTakesADeadRunBackFirst) {
    TempFolder earlier;
    PackedApp app{kAppName, "Reprise 0.9", target.Path(), "Appli", "", true, {{"lisez-moi.txt", ""}}};
    std::vector<std::string> contents{"le lisez-moi d'avant"};
    for (int i = 0; i < 10; ++i) {
        app.files.push_back({DataName(i), "data"});
        contents.push_back("avant " + std::to_string(i));
    }
    ASSERT_EQ("", InstallThroughWizard(earlier, app, contents, dir));

    SetupProcess process(folder / "setup.exe");
    WizardDriver wizard;
    ASSERT_NO_FATAL_FAILURE(RunToTheStop(&process, &wizard));
    HANDLE handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process.Id());
    ASSERT_NE(nullptr, handle);
    TerminateProcess(handle, 9);
    WaitForSingleObject(handle, 60000);
    CloseHandle(handle);
    ASSERT_TRUE(WriteWholeFile(Data("mine.txt"), "à moi"));

    UninstallRun removal = RunUninstaller(dir + "\\uninst.exe");
    std::vector<std::string> expected = ExpectedBoxes("Reprise 0.9");
    expected.insert(expected.begin(), "Désinstallation de Reprise 0.9|" + std::string(kRolledBackWhole));
    EXPECT_EQ(expected, removal.boxes);
    EXPECT_TRUE(WaitUntil([&] { return !FileExists(dir + "\\uninst.exe"); }, 60000));
    EXPECT_TRUE(WaitForNoSelfDeleteBatch());
    EXPECT_FALSE(FileExists(JournalPath()));
    EXPECT_EQ((std::vector<std::string>{DataName(kBlockedAt), "mine.txt"}), FolderEntries(Data("")));
    EXPECT_FALSE(FileExists(Readme()));
    EXPECT_TRUE(KeptFiles(dir).empty());
    EXPECT_FALSE(UninstallKeyExists(kAppName));
}

INSTANTIATE_TEST_SUITE_P(Stops, UndoCase, testing::Values(Stop::Killed, Stop::Abandoned),
                         [](const testing::TestParamInfo<Stop>& info) {
                             return std::string(info.param == Stop::Killed ? "Killed" : "Abandoned");
                         });

}  // namespace
