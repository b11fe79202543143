// The installation folder on a disk that fills up during the copy: no success is claimed,
// one message says why, the wizard stays on the summary page, and once space is freed a second "Installer"
// completes; its uninstaller then removes what both attempts wrote.
#include <gtest/gtest.h>

#include <memory>

#include "faults_support.h"
#include "model/wizard_ids.h"

namespace {

const char kAppName[] = "Disque_Plein";
const char kDisplayName[] = "Disque Plein 1.0";
const size_t kFileSize = 300000;
const ULONGLONG kLeftFree = 450000;  // room for the first file and half the second

ULONGLONG FreeBytes(const std::string& root) {
    ULARGE_INTEGER available{}, total{}, free{};
    GetDiskFreeSpaceExA((root + "\\").c_str(), &available, &total, &free);
    return available.QuadPart;
}

TEST(DiskFull, TheCopyEndsWithoutSuccessAndASecondAttemptCompletesAfterSpaceIsFreed) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    std::unique_ptr<ScratchDrive> drive(ScratchDrive::SmallDisk('t', "2m"));
    if (!drive->Mounted()) GTEST_SKIP() << "no small disk could be mounted: " << drive->Refusal();
    const std::string installDir = drive->Root() + "\\Appli";
    const std::string filler = drive->Root() + "\\remplissage.bin";

    TempFolder folder;
    // "T:" alone is relative to the drive's current folder; the packer wants "T:\".
    PackedApp app{kAppName, kDisplayName, drive->Root() + "\\", "Appli", "", true,
                  {{"a.bin", ""}, {"b.bin", "données"}, {"c.bin", "données"}}};
    const std::vector<std::string> contents = {PatternBytes(kFileSize, 1), PatternBytes(kFileSize, 2),
                                               PatternBytes(kFileSize, 3)};
    std::string setup = PackWithFiles(folder, app, contents);
    ASSERT_FALSE(setup.empty());
    ASSERT_GT(FreeBytes(drive->Root()), kLeftFree + 8192);
    ASSERT_TRUE(WriteWholeFile(filler, std::string(FreeBytes(drive->Root()) - kLeftFree, 'x')));

    SetupProcess process(setup);
    WizardDriver wizard;
    ASSERT_TRUE(wizard.Attach(std::string("Installation : ") + kAppName, process.Id()));
    ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, installDir));

    // The progress dialog comes and goes; one message names the file and the system's
    // reason; the wizard then answers again, on the summary.
    const std::string a = installDir + "\\a.bin", b = installDir + "\\données\\b.bin";
    ASSERT_NO_FATAL_FAILURE(ExpectFailureWithReason(wizard, "On ne peut pas copier le fichier :\n" + b + "\n\n"));
    ASSERT_TRUE(WaitUntil([&] {
        return FileExists(b) && !wizard.WaitForOtherDialog(0) && wizard.ButtonEnabled(IDC_NEXT);
    }, 120000));
    EXPECT_EQ(kSummary, wizard.PageName());
    EXPECT_EQ("Installer", wizard.ButtonText(IDC_NEXT));
    EXPECT_FALSE(FileExists(installDir + "\\données\\c.bin"));
    EXPECT_FALSE(FileExists(installDir + "\\uninst.exe"));
    EXPECT_FALSE(UninstallKeyExists(kAppName));

    ASSERT_TRUE(DeleteFileA(filler.c_str()));
    ASSERT_TRUE(wizard.Next());
    ASSERT_NO_FATAL_FAILURE(FinishOnSuccess(wizard, &process));

    for (size_t i = 0; i < contents.size(); ++i) {
        const std::string path = installDir + (i ? "\\données\\" : "\\") + app.files[i].first;
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(path, &bytes) && bytes == contents[i]) << path;
    }
    // The folders once (they existed at the second attempt), the first two files twice.
    const std::string uninstaller = installDir + "\\uninst.exe";
    const std::vector<std::string> logged = {
        "D " + installDir,   "F " + a, "D " + installDir + "\\données", "F " + b,
        "F " + a,            "F " + b, "F " + installDir + "\\données\\c.bin"};
    EXPECT_EQ(logged, EmbeddedLogItems(uninstaller));
    EXPECT_TRUE(UninstallKeyExists(kAppName));

    UninstallRun removal = RunUninstaller(uninstaller);
    EXPECT_EQ(ExpectedBoxes(kDisplayName), removal.boxes);
    EXPECT_TRUE(removal.ended);
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(installDir); }, 60000));
    EXPECT_FALSE(UninstallKeyExists(kAppName));
    EXPECT_TRUE(WaitForNoSelfDeleteBatch());
    RemoveUninstallKey(kAppName);
}

}  // namespace
