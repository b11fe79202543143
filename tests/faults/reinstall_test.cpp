// Installing again into a folder that holds an uninst.exe: the same application's log is
// carried forward, so one removal removes both installations; another application's
// folder (or an uninst.exe without a log) is refused before anything is copied. A user's
// file named Temp_002.log, beside setup.exe, survives.
#include <gtest/gtest.h>

#include "faults_support.h"
#include "pages/page_directory.h"

namespace {

const char kAppName[] = "Deux_Fois";
const char kDisplayName[] = "Deux Fois 1.0";

TEST(Reinstall, TheSameApplicationWithFewerFilesThenOneRemovalLeavesNothing) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder first, second, target;
    const std::string dir = target / "Appli";
    const std::string userLog = first / "Temp_002.log";
    ASSERT_TRUE(WriteWholeFile(userLog, "journal de l'utilisateur"));
    PackedApp big{kAppName, kDisplayName, target.Path(), "Appli", "", true,
                  {{"programme.exe", ""}, {"lisezmoi.txt", ""}, {"guide.txt", "docs\\fr"}}};
    ASSERT_EQ("", InstallThroughWizard(first, big, {PatternBytes(4000, 1), "Lisez-moi", "Guide"}, dir));
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(userLog, &bytes) && bytes == "journal de l'utilisateur");
    const std::vector<std::string> firstLog = {"D " + dir, "F " + dir + "\\programme.exe",
                                               "F " + dir + "\\lisezmoi.txt",
                                               "D " + dir + "\\docs", "D " + dir + "\\docs\\fr",
                                               "F " + dir + "\\docs\\fr\\guide.txt"};
    ASSERT_EQ(firstLog, EmbeddedLogItems(dir + "\\uninst.exe"));

    PackedApp small{kAppName, "Deux Fois 2.0", target.Path(), "Appli", "", true,
                    {{"programme.exe", ""}, {"nouveau.txt", "docs"}}};
    ASSERT_EQ("", InstallThroughWizard(second, small, {PatternBytes(5000, 2), "Nouveau"}, dir));
    // The first log in its order, then what is new, each path once.
    std::vector<std::string> both = firstLog;
    both.push_back("F " + dir + "\\docs\\nouveau.txt");
    EXPECT_EQ(both, EmbeddedLogItems(dir + "\\uninst.exe"));
    EXPECT_TRUE(ReadWholeFile(dir + "\\programme.exe", &bytes) && bytes == PatternBytes(5000, 2));

    UninstallRun removal = RunUninstaller(dir + "\\uninst.exe");
    EXPECT_EQ(ExpectedBoxes("Deux Fois 2.0"), removal.boxes);
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(dir); }, 60000));
    EXPECT_FALSE(UninstallKeyExists(kAppName));
    EXPECT_TRUE(WaitForNoSelfDeleteBatch());
    RemoveUninstallKey(kAppName);
}

// Another application's uninst.exe, or an uninst.exe without a readable log: refused on
// "Installer" before the copy, with the reason; the folder is left exactly as it was.
TEST(Reinstall, AnotherApplicationsFolderIsRefusedBeforeCopying) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder owner, intruder, target;
    const std::string installed = target / "Installée", foreign = target / "Étrangère";
    PackedApp first{"Premiere_Appli", "Première 1.0", target.Path(), "Installée", "", true,
                    {{"premier.exe", ""}}};
    ASSERT_EQ("", InstallThroughWizard(owner, first, {PatternBytes(3000, 3)}, installed));
    ASSERT_TRUE(CreateDirectoryA(foreign.c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(foreign + "\\uninst.exe", "MZ pas un journal"));

    PackedApp second{"Seconde_Appli", "Seconde 1.0", target.Path(), "Installée", "", true,
                     {{"second.exe", ""}}};
    ASSERT_FALSE(PackWithFiles(intruder, second, {PatternBytes(2000, 4)}).empty());
    std::string before;
    ASSERT_TRUE(ReadWholeFile(installed + "\\uninst.exe", &before));
    SetupProcess process(intruder / "setup.exe");
    WizardDriver wizard;
    ASSERT_TRUE(wizard.Attach("Installation : Seconde_Appli", process.Id()));
    for (const std::string& dir : {installed, foreign}) {
        SCOPED_TRACE(dir);
        if (wizard.PageName() == kSummary) {
            ASSERT_TRUE(wizard.BackTo(kFolder));
            wizard.Type(IDC_FOLDER, dir);
            ASSERT_TRUE(WaitUntil([&] { return wizard.Text(IDC_FOLDER) == dir; }));
            ASSERT_TRUE(wizard.NextTo(kSummary));
            ASSERT_TRUE(wizard.Next());
        } else {
            ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, dir));
        }
        std::string text;
        ASSERT_TRUE(wizard.AnswerMessageBox(IDOK, &text));
        EXPECT_EQ("Le dossier " + dir +
                      " contient déjà une autre application.\nChoisissez un autre dossier "
                      "d'installation.",
                  text);
        EXPECT_EQ(kSummary, wizard.PageName());
        EXPECT_FALSE(FileExists(dir + "\\second.exe"));
    }
    ASSERT_NO_FATAL_FAILURE(QuitWithYes(wizard, &process));
    std::string after;
    EXPECT_TRUE(ReadWholeFile(installed + "\\uninst.exe", &after) && after == before);
    EXPECT_FALSE(UninstallKeyExists("Seconde_Appli"));

    UninstallRun removal = RunUninstaller(installed + "\\uninst.exe");
    EXPECT_EQ(ExpectedBoxes("Première 1.0"), removal.boxes);
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(installed); }, 60000));
    EXPECT_TRUE(WaitForNoSelfDeleteBatch());
    RemoveUninstallKey("Premiere_Appli");
}

}  // namespace
