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
    ASSERT_GT(available.QuadPart, 458192u);
    ASSERT_TRUE(WriteWholeFile(drive->Root() + "\\remplissage.bin",
                               std::string(available.QuadPart - 450000, 'x')));
    ASSERT_TRUE(WriteWholeFile(drive->Root() + "\\à moi.txt", "mes données"));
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
        app.files.push_back({"f" + std::to_string(i) + ".txt", i % 2 ? "sous\\dossier" : ""});
        contents.push_back("fichier " + std::to_string(i));
    }
    ASSERT_FALSE(PackWithFiles(folder, app, contents).empty());
    ASSERT_TRUE(CreateDirectoryA((target / "Existant").c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(target / "Existant\\à moi.txt", "mes données"));
    const auto before = FolderContents(target.Path());
    const auto setupFolder = FolderContents(folder.Path());

    SetupProcess process(folder / "setup.exe");
    WizardDriver wizard;
    ASSERT_TRUE(wizard.Attach("Installation : Abandon_Annule", process.Id()));
    ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, installDir));
    HWND progress = wizard.WaitForOtherDialog(60000);
    ASSERT_NE(nullptr, progress);
    DWORD_PTR position = 0;
    ASSERT_TRUE(WaitUntil([&] {
        SendMessageTimeoutA(GetDlgItem(progress, IDC_PROGRESS), PBM_GETPOS, 0, 0, SMTO_NORMAL, 5000, &position);
        return position >= 10 || !IsWindow(progress);
    }, 60000));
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

TEST(Abandon, AfterAnUninstallerThatCannotBeWrittenNothingIsLeft) {
    TempFolder folder, target;
    const std::string installDir = target / "Appli";
    PackedApp app{"Abandon_Uninst", "Abandon Uninst 1.0", target.Path(), "Appli", "", true,
                  {{"programme.exe", ""}, {"aide.txt", "doc"}}};
    ASSERT_FALSE(PackWithFiles(folder, app, {PatternBytes(5000, 4), "Aide"}).empty());
    // A folder named uninst.exe stands where the uninstaller would go.
    ASSERT_TRUE(CreateDirectoryA(installDir.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((installDir + "\\uninst.exe").c_str(), nullptr));
    const auto before = FolderContents(target.Path());

    SetupProcess process(folder / "setup.exe");
    WizardDriver wizard;
    ASSERT_TRUE(wizard.Attach("Installation : Abandon_Uninst", process.Id()));
    ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, installDir));
    ASSERT_NO_FATAL_FAILURE(ExpectFailureWithReason(wizard, kUninstallerFailed + installDir + "\\uninst.exe\n\n"));
    EXPECT_TRUE(FileExists(installDir + "\\doc\\aide.txt"));  // copied, not yet taken back
    ASSERT_NO_FATAL_FAILURE(QuitAfterFailure(wizard, &process));

    EXPECT_EQ(before, FolderContents(target.Path()));
    EXPECT_FALSE(UninstallKeyExists("Abandon_Uninst"));
}

}  // namespace
