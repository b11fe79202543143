// An installation the user abandons leaves the disk as it found it: after a full disk,
// after Cancel in the progress dialog, after an uninst.exe that cannot be written. Each
// failure is told in one message; quitting the wizard then takes back what the run made.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "engine/progress_ids.h"
#include "faults_support.h"

namespace {

// The two failure reasons the tests expect; in the failure message each is followed by the path
// and a blank line.
const char kCopyFailed[] = "On ne peut pas copier le fichier :\n";
const char kUninstallerFailed[] = "On ne peut pas créer le programme de désinstallation :\n";

TEST(Abandon, AfterAFullDiskTheDriveIsAsBefore) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    std::unique_ptr<ScratchDrive> drive(ScratchDrive::SmallDisk('u', "2m"));
    if (!drive->Mounted()) GTEST_SKIP() << "no small disk could be mounted: " << drive->Refusal();
    const std::string installDir = drive->Root() + "\\Appli\\Niveau";
    TempFolder folder;
    PackedApp app{"Abandon_Plein", "Abandon Plein 1.0", drive->Root() + "\\", "Appli\\Niveau", "", true,
                  {{"a.bin", ""}, {"b.bin", "données"}, {"c.bin", "données"}}};
    ASSERT_FALSE(PackWithFiles(folder, app, {PatternBytes(300000, 1), PatternBytes(300000, 2),
                                             PatternBytes(300000, 3)}).empty());
    ULARGE_INTEGER available{}, total{}, free{};
    GetDiskFreeSpaceExA((drive->Root() + "\\").c_str(), &available, &total, &free);
    // The filler leaves about 450000 bytes free, and asking for more than 458192 available keeps
    // it at least 8192 bytes long; with three 300000-byte files a.bin fits and b.bin does not, so
    // the failure names données\b.bin.
    ASSERT_GT(available.QuadPart, 458192u);
    ASSERT_TRUE(WriteWholeFile(drive->Root() + "\\remplissage.bin",
                               std::string(available.QuadPart - 450000, 'x')));
    ASSERT_TRUE(WriteWholeFile(drive->Root() + "\\à moi.txt", "mes données"));
    // The snapshot includes the filler and the user's file, so the comparison after quitting shows
    // the run's Appli\Niveau folders and a.bin were taken away.
    const auto before = FolderContents(drive->Root());

    SetupProcess process(folder / "setup.exe");
    WizardDriver wizard;
    ASSERT_TRUE(wizard.Attach("Installation : Abandon_Plein", process.Id()));
    ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, installDir));
    ASSERT_NO_FATAL_FAILURE(ExpectFailureWithReason(wizard, kCopyFailed + installDir + "\\données\\b.bin\n\n"));
    ASSERT_NO_FATAL_FAILURE(QuitAfterFailure(wizard, &process));

    EXPECT_EQ(before, FolderContents(drive->Root()));
    EXPECT_FALSE(UninstallKeyExists("Abandon_Plein"));
}

TEST(Abandon, AfterCancelDuringTheCopyTheFoldersAreAsBefore) {
    TempFolder folder, target;
    const std::string installDir = target / "Existant\\Nouveau\\Profond";
    PackedApp app{"Abandon_Annule", "Abandon Annulé 1.0", target.Path(), "Existant\\Nouveau\\Profond",
                  "", true, {}};
    std::vector<std::string> contents;
    const int kFiles = 3000;  // long enough a copy to press Cancel half-way through it
    for (int i = 0; i < kFiles; ++i) {
        // Odd-numbered files go under sous\dossier, so the run also creates nested folders that
        // the abandon must remove.
        app.files.push_back({"f" + std::to_string(i) + ".txt", i % 2 ? "sous\\dossier" : ""});
        contents.push_back("fichier " + std::to_string(i));
    }
    ASSERT_FALSE(PackWithFiles(folder, app, contents).empty());
    // Existant is there before the run and holds the user's file: it must stay, while
    // Nouveau\Profond, made by the run, must go.
    ASSERT_TRUE(CreateDirectoryA((target / "Existant").c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(target / "Existant\\à moi.txt", "mes données"));
    const auto before = FolderContents(target.Path());
    // The setup's own folder is snapshotted too, to show the abandon leaves nothing behind there
    // either.
    const auto setupFolder = FolderContents(folder.Path());

    SetupProcess process(folder / "setup.exe");
    WizardDriver wizard;
    ASSERT_TRUE(wizard.Attach("Installation : Abandon_Annule", process.Id()));
    ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, installDir));
    HWND progress = wizard.WaitForOtherDialog(60000);
    ASSERT_NE(nullptr, progress);
    DWORD_PTR position = 0;
    // The position is read with a 5-second timeout so a busy dialog cannot hang the wait; a window
    // already gone also ends the wait, and the checks that follow then tell whether Cancel came in
    // time.
    ASSERT_TRUE(WaitUntil([&] {
        SendMessageTimeoutA(GetDlgItem(progress, IDC_PROGRESS), PBM_GETPOS, 0, 0, SMTO_NORMAL, 5000, &position);
        return position >= 10 || !IsWindow(progress);
    }, 60000));
    // Cancel is posted, not sent, so the test does not wait on the dialog's handling of it.
    PostMessageA(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(progress); }, 60000));
    ASSERT_TRUE(FolderExists(installDir)) << "the copy had begun";
    EXPECT_FALSE(FileExists(installDir + "\\f" + std::to_string(kFiles - 1) + ".txt"))
        << "Cancel came too late to stop the copy";
    EXPECT_EQ("", AnswerStrayBox(wizard)) << "Cancel says nothing";
    ASSERT_NO_FATAL_FAILURE(QuitAfterFailure(wizard, &process));

    EXPECT_EQ(before, FolderContents(target.Path()));
    EXPECT_EQ(setupFolder, FolderContents(folder.Path()));
    EXPECT_FALSE(UninstallKeyExists("Abandon_Annule"));
}

// The user's own lisez-moi.txt in the folder they chose, where the application installs
// one: kept aside during the run, and back with its bytes once the run is abandoned.
TEST(Abandon, AfterAnUninstallerThatCannotBeWrittenNothingIsLeftAndReplacedFilesComeBack) {
    TempFolder folder, target;
    const std::string installDir = target / "Mes Documents";
    PackedApp app{"Abandon_Uninst", "Abandon Uninst 1.0", target.Path(), "Mes Documents", "", true,
                  {{"programme.exe", ""}, {"lisez-moi.txt", ""}, {"aide.txt", "doc"}}};
    ASSERT_FALSE(PackWithFiles(folder, app, {PatternBytes(5000, 4), "Lisez-moi de l'application", "Aide"}).empty());
    // A folder named uninst.exe stands where the uninstaller would go.
    ASSERT_TRUE(CreateDirectoryA(installDir.c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(installDir + "\\lisez-moi.txt", "mes notes à moi"));
    ASSERT_TRUE(CreateDirectoryA((installDir + "\\uninst.exe").c_str(), nullptr));
    // The snapshot holds the user's lisez-moi.txt and the blocking uninst.exe folder, both of
    // which must be back as they were after the abandon.
    const auto before = FolderContents(target.Path());

    SetupProcess process(folder / "setup.exe");
    WizardDriver wizard;
    ASSERT_TRUE(wizard.Attach("Installation : Abandon_Uninst", process.Id()));
    ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, installDir));
    ASSERT_NO_FATAL_FAILURE(ExpectFailureWithReason(wizard, kUninstallerFailed + installDir + "\\uninst.exe\n\n"));
    EXPECT_TRUE(FileExists(installDir + "\\doc\\aide.txt"));  // copied, not yet taken back
    // Until the quit, the application's text stands in the user's lisez-moi.txt while the user's
    // own bytes are kept aside.
    std::string replaced;
    EXPECT_TRUE(ReadWholeFile(installDir + "\\lisez-moi.txt", &replaced));
    EXPECT_EQ("Lisez-moi de l'application", replaced);
    ASSERT_NO_FATAL_FAILURE(QuitAfterFailure(wizard, &process));

    EXPECT_EQ(before, FolderContents(target.Path()));
    EXPECT_FALSE(UninstallKeyExists("Abandon_Uninst"));
}

// A replaced file whose name is taken again before the abandon (here by a folder): it
// cannot be put back, so it stays under its kept name, and one message names both.
TEST(Abandon, AKeptFileThatCannotComeBackIsNamedAndKept) {
    TempFolder folder, target;
    const std::string installDir = target / "Mes Documents";
    PackedApp app{"Abandon_Pris", "Abandon Pris 1.0", target.Path(), "Mes Documents", "", true,
                  {{"programme.exe", ""}, {"lisez-moi.txt", ""}}};
    ASSERT_FALSE(PackWithFiles(folder, app, {PatternBytes(5000, 5), "Lisez-moi de l'application"}).empty());
    ASSERT_TRUE(CreateDirectoryA(installDir.c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(installDir + "\\lisez-moi.txt", "mes notes à moi"));
    ASSERT_TRUE(CreateDirectoryA((installDir + "\\uninst.exe").c_str(), nullptr));

    SetupProcess process(folder / "setup.exe");
    WizardDriver wizard;
    ASSERT_TRUE(wizard.Attach("Installation : Abandon_Pris", process.Id()));
    ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, installDir));
    ASSERT_NO_FATAL_FAILURE(ExpectFailureWithReason(wizard, kUninstallerFailed + installDir + "\\uninst.exe\n\n"));
    const std::string taken = installDir + "\\lisez-moi.txt";
    // Replacing the user's file with a folder of the same name after the failure stops the kept
    // original from being renamed back.
    ASSERT_TRUE(DeleteFileA(taken.c_str()));
    ASSERT_TRUE(CreateDirectoryA(taken.c_str(), nullptr));

    // The wizard takes Cancel once no other dialog is open and the button reports enabled; the
    // first box is answered Yes and the second, whose text is kept, OK.
    ASSERT_TRUE(WaitUntil([&] { return !wizard.WaitForOtherDialog(0) && wizard.ButtonEnabled(1000); }));
    ASSERT_TRUE(wizard.Press(IDCANCEL));
    std::string text;
    ASSERT_TRUE(wizard.AnswerMessageBox(IDYES, &text));
    ASSERT_TRUE(wizard.AnswerMessageBox(IDOK, &text));
    const std::string start = "Ces fichiers n'ont pas pu être remis en place ; ils sont conservés sous un "
                              "autre nom :\n\n" + taken + "\n    (conservé sous " + installDir + "\\~k";
    EXPECT_TRUE(StartsWith(text, start)) << text;
    // The kept path runs from the last "\~k" under the install folder to the end of the message;
    // its final character, which closes the note around it, is dropped before reading.
    const std::string keptPath = text.substr(text.rfind(installDir + "\\~k"));
    ASSERT_GT(keptPath.size(), 1u);
    std::string kept;
    EXPECT_TRUE(ReadWholeFile(keptPath.substr(0, keptPath.size() - 1), &kept));
    // The file kept under the other name still holds the user's original bytes.
    EXPECT_EQ("mes notes à moi", kept);
    EXPECT_TRUE(process.WaitForExit());
    // The rest of the run is still taken back even though one file stays kept aside.
    EXPECT_FALSE(FileExists(installDir + "\\programme.exe"));
    EXPECT_FALSE(UninstallKeyExists("Abandon_Pris"));
}

}  // namespace
