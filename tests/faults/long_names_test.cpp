// Names as long as the packer accepts (259 characters) through the whole road: every
// caption, message, registry value and path is cut or refused cleanly, and one character
// more is refused by the packer itself.
#include <gtest/gtest.h>

#include "faults_support.h"
#include "model/wizard_ids.h"
#include "pages/page_directory.h"
#include "pages/page_start_menu.h"

namespace {

// One character more than a slot holds, or a name Windows refuses (a file, folder or key
// name above 255 characters, "<AppName>.lnk" included), never becomes a setup.exe.
TEST(LongNames, WhatCannotWorkIsRefusedByThePacker) {
    TempFolder folder;
    const std::string tooLong(260, 'x');
    struct Case { const char* key; PackedApp app; };
    const PackedApp sound{"Nom", "Nom 1.0", folder.Path(), "Nom", "Groupe", false, {{"a.txt", ""}}};
    std::vector<Case> cases(6, Case{"", sound});
    cases[0].key = "AppName", cases[0].app.appName = tooLong;
    cases[1].key = "DisplayName", cases[1].app.displayName = tooLong;
    cases[2].key = "GroupName", cases[2].app.groupName = tooLong;
    cases[3].key = "SubFolder", cases[3].app.subFolder = tooLong;
    cases[4].key = "AppName of 252", cases[4].app.appName = std::string(252, 'n');
    cases[5].key = "GroupName part of 256", cases[5].app.groupName = "G\\" + std::string(256, 'g');
    PackedApp longest = sound;
    longest.appName = std::string(251, 'n');
    longest.groupName = std::string(255, 'g') + "\\g";
    ASSERT_FALSE(PackWithFiles(folder, sound, {"a"}).empty()) << "the sound project must pack";
    ASSERT_FALSE(PackWithFiles(folder, longest, {"a"}).empty()) << "the longest names must pack";
    for (const Case& c : cases) {
        DeleteFileA((folder / "setup.exe").c_str());
        EXPECT_EQ("", PackWithFiles(folder, c.app, {"a"})) << c.key;
        EXPECT_FALSE(FileExists(folder / "setup.exe")) << c.key;
    }
}

TEST(LongNames, TheWholeRoadCutsOrRefusesEveryTextCleanly) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder folder, target;
    const std::string appName = Long("Application_", 251, 'A');  // the packer's longest
    const std::string displayName = Long("Logiciel très long ", 259, 'e');
    const std::string group = Long("Groupe ", 127, 'G') + "\\" + Long("Sous-groupe ", 131, 'g');
    const std::string tooDeep = FolderOfLength(target.Path(), 259);
    // The longest folder CreateDirectoryA makes (room is left for an 8.3 name).
    const std::string installDir = FolderOfLength(target.Path(), 247);
    PackedApp app{appName, displayName, target.Path(), installDir.substr(target.Path().size() + 1),
                  group, false, {{"a.exe", ""}}};
    std::string setup = PackWithFiles(folder, app, {PatternBytes(3000, 5)});
    ASSERT_FALSE(setup.empty());

    SetupProcess process(setup);
    WizardDriver wizard;
    const std::string title = ("Installation : " + appName).substr(0, 259);
    ASSERT_TRUE(wizard.Attach(title, process.Id()));
    ASSERT_TRUE(wizard.WaitForPage(kWelcome));
    ASSERT_TRUE(wizard.NextTo(kFolder));
    EXPECT_EQ(installDir, wizard.Text(IDC_FOLDER));
    wizard.Type(IDC_FOLDER, tooDeep);
    ASSERT_TRUE(WaitUntil([&] { return wizard.Text(IDC_FOLDER) == tooDeep; }));
    ASSERT_TRUE(wizard.NextTo(kStartMenu));
    wizard.Click(IDC_START_MENU);  // the Start-menu and Programs shortcuts
    ASSERT_TRUE(WaitUntil([&] { return wizard.Checked(IDC_START_MENU); }));
    ASSERT_TRUE(wizard.NextTo(kTasks));
    ASSERT_TRUE(wizard.NextTo(kSummary));

    // No file fits below a folder of 259 characters: refused before anything is copied.
    ASSERT_TRUE(wizard.Next());
    std::vector<std::string> boxes;
    ASSERT_TRUE(WaitUntil([&] {
        std::string box = AnswerStrayBox(wizard);
        if (!box.empty()) boxes.push_back(box);
        return !boxes.empty() && !wizard.WaitForOtherDialog(0) && wizard.ButtonEnabled(IDC_NEXT) &&
               wizard.PageName() == kSummary;
    }, 120000));
    const std::vector<std::string> refused = {
        title + "|Le chemin du dossier d'installation est trop long pour les fichiers à "
                "installer.\nChoisissez un dossier dont le chemin est plus court."};
    EXPECT_EQ(refused, boxes);
    EXPECT_FALSE(FolderExists(tooDeep));
    boxes.clear();

    ASSERT_TRUE(wizard.BackTo(kTasks));
    ASSERT_TRUE(wizard.BackTo(kStartMenu));
    ASSERT_TRUE(wizard.BackTo(kFolder));
    wizard.Type(IDC_FOLDER, installDir);
    ASSERT_TRUE(WaitUntil([&] { return wizard.Text(IDC_FOLDER) == installDir; }));
    ASSERT_TRUE(wizard.NextTo(kStartMenu));
    ASSERT_TRUE(wizard.NextTo(kTasks));
    ASSERT_TRUE(wizard.NextTo(kSummary));
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(WaitUntil([&] {
        std::string box = AnswerStrayBox(wizard);
        if (!box.empty()) boxes.push_back(box);
        return wizard.PageName() == kSuccess;
    }, 120000));
    // The group's shortcuts do not fit a path: they are not made, and nothing is said.
    for (const std::string& box : boxes) ADD_FAILURE() << "second attempt: " << box;
    ASSERT_NO_FATAL_FAILURE(FinishOnSuccess(wizard, &process));

    const std::string uninstaller = installDir + "\\uninst.exe";
    ASSERT_TRUE(FileExists(uninstaller));
    EXPECT_EQ(displayName, UninstallText(appName, "DisplayName"));
    EXPECT_EQ("\"" + uninstaller + "\"", UninstallText(appName, "UninstallString"));
    // The folder made on the way to it first, then the installation folder.
    const std::string parent = installDir.substr(0, installDir.rfind('\\'));
    const std::vector<std::string> logged = {"D " + parent, "D " + installDir,
                                             "F " + installDir + "\\a.exe"};
    EXPECT_EQ(logged, EmbeddedLogItems(uninstaller));

    UninstallRun removal = RunUninstaller(uninstaller);
    const std::string caption = ("Désinstallation de " + displayName).substr(0, 255);
    const std::vector<std::string> cut = {
        caption + "|" + ("Etes-vous certain de vouloir désinstaller totalement " + displayName +
                         " et tous ses composants ?").substr(0, 259),
        caption + "|" + (displayName + " a été désinstallé avec succès de votre ordinateur.").substr(0, 259)};
    EXPECT_EQ(cut, removal.boxes);
    EXPECT_TRUE(removal.ended);
    EXPECT_EQ(0u, removal.exitCode);
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(target / "Dossier dddddddddddd"); }, 60000));
    EXPECT_FALSE(UninstallKeyExists(appName));
    EXPECT_TRUE(WaitForNoSelfDeleteBatch());
}

}  // namespace
