// setup.exe started from a folder that refuses every write: the uninstall log goes through
// the temporary folder instead, the wizard ends on its success page without an error box,
// and the installed uninst.exe really removes the installation.
#include <gtest/gtest.h>

#include <memory>

#include "faults_support.h"

namespace {

const char kAppName[] = "Lecture_Seule";
const char kDisplayName[] = "Lecture Seule 1.0";

// The uninstall logs left in the temporary folder ("Temp_*.log"): none, once embedded.
std::vector<std::string> TempLogs() {
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    std::vector<std::string> logs;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((std::string(temp) + "Temp_*.log").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return logs;
    do logs.push_back(found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
    return logs;
}

TEST(ReadOnlySetupFolder, InstallsWithItsLogThroughTheTemporaryFolderAndUninstalls) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder folder, target;
    const std::string installDir = target / "Installé";
    PackedApp app{kAppName, kDisplayName, target.Path(), "Installé", "", true,
                  {{"programme.exe", ""}, {"aide.txt", "doc"}}};
    ASSERT_FALSE(PackWithFiles(folder, app, {PatternBytes(5000, 4), "Aide : été\r\n"}).empty());

    std::unique_ptr<ScratchDrive> drive(ScratchDrive::ReadOnlyView('r', folder.Path()));
    if (!drive->Mounted()) GTEST_SKIP() << "no read-only view could be mounted: " << drive->Refusal();
    const std::string probe = drive->Root() + "\\essai.txt";
    ASSERT_FALSE(WriteWholeFile(probe, "x")) << "the view must refuse writes";

    const std::vector<std::string> logsBefore = TempLogs();
    {
        SetupProcess process(drive->Root() + "\\setup.exe");
        WizardDriver wizard;
        ASSERT_TRUE(wizard.Attach(std::string("Installation : ") + kAppName, process.Id()));
        ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, installDir));
        // A refused log would show "On ne peut pas créer un fichier log." before the page.
        EXPECT_EQ("", WaitForSuccessOrBox(wizard));
        ASSERT_NO_FATAL_FAILURE(FinishOnSuccess(wizard, &process));
    }
    EXPECT_EQ(logsBefore, TempLogs());
    const std::string uninstaller = installDir + "\\uninst.exe";
    const std::vector<std::string> logged = {"D " + installDir, "F " + installDir + "\\programme.exe",
                                             "D " + installDir + "\\doc",
                                             "F " + installDir + "\\doc\\aide.txt"};
    EXPECT_EQ(logged, EmbeddedLogItems(uninstaller));

    UninstallRun removal = RunUninstaller(uninstaller);
    EXPECT_EQ(ExpectedBoxes(kDisplayName), removal.boxes);
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(installDir); }, 60000));
    EXPECT_FALSE(UninstallKeyExists(kAppName));
    EXPECT_TRUE(WaitForNoSelfDeleteBatch());
    RemoveUninstallKey(kAppName);
}

}  // namespace
