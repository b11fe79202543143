// End to end: the built setup.exe started in its own process and driven from this one as
// a person would. Each case runs its own copy, in its own folder, with its own names.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "e2e_support.h"

namespace {

const char kNoFolder[] = "Séléctionnez un dossier d'installation des fichiers.";
const char kNoGroup[] = "Saisissez un nom de groupe pour votre application.";

// A bare copy of setup.exe (no description: the defaults), or a packed one.
std::string MakeSetup(const TempFolder& folder, const PackedApp* app) {
    std::string setup = folder / "setup.exe";
    if (!app) return CopyFileA(BuiltProgram("setup.exe").c_str(), setup.c_str(), FALSE) ? setup : "";
    if (!CreateDirectoryA((folder / "source").c_str(), nullptr) ||
        !WriteWholeFile(folder / "source\\programme.exe", "MZ programme"))
        return "";
    return PackSetup(folder, *app);
}

PackedApp Described(const TempFolder& folder, const char* appName, const char* subFolder,
                    const char* groupName) {
    return PackedApp{appName, std::string(appName) + " 1.0", folder.Path(), subFolder, groupName,
                     false, {{"programme.exe", ""}}};
}

TEST(SetupExe, WithoutDescriptionFourPagesAndTheQuestion) {
    TempFolder folder;
    std::string setup = MakeSetup(folder, nullptr);
    ASSERT_FALSE(setup.empty());
    SetupProcess process(setup);
    ASSERT_TRUE(process.Started());
    WizardDriver wizard;
    ASSERT_TRUE(wizard.Attach("Installation : Mon_Application", process.Id()));
    ASSERT_TRUE(wizard.WaitForPage(kWelcome));
    EXPECT_EQ("Bienvenue dans l'assistant d'installation de Mon_Application",
              wizard.PageTexts().at(2));
    EXPECT_FALSE(wizard.ButtonVisible(1001));
    EXPECT_EQ("Suivant  >", wizard.ButtonText(1000));
    EXPECT_EQ("Annuler", wizard.ButtonText(IDCANCEL));

    ASSERT_TRUE(wizard.NextTo(kFolder));
    EXPECT_EQ("<  Precedent", wizard.ButtonText(1001));
    EXPECT_TRUE(wizard.ButtonVisible(1001));
    std::string shownFolder = wizard.Text(4100);
    ASSERT_TRUE(wizard.NextTo(kSummary));  // NoShortcuts by default: no menu, no tasks
    EXPECT_EQ("Dossier d'installation:\r\n   " + shownFolder + "\r\n\r\n", wizard.Text(4500));
    EXPECT_EQ("Installer", wizard.ButtonText(1000));
    ASSERT_TRUE(wizard.BackTo(kFolder));
    EXPECT_EQ("Suivant  >", wizard.ButtonText(1000));

    wizard.Type(4100, "C:\\Tapé à la main");
    HWND page = wizard.Page();
    wizard.CloseBox();
    std::string text;
    ASSERT_TRUE(wizard.AnswerMessageBox(IDNO, &text));
    EXPECT_EQ(kQuitQuestion, text);
    EXPECT_EQ(page, wizard.Page());
    EXPECT_EQ("C:\\Tapé à la main", wizard.Text(4100));
    ASSERT_TRUE(wizard.BackTo(kWelcome));
    EXPECT_FALSE(wizard.ButtonVisible(1001));
    QuitWithYes(wizard, &process);
}

TEST(SetupExe, DescriptionGivesSixPagesWithItsNames) {
    TempFolder folder;
    PackedApp app = Described(folder, "Essai_Six", "Essai Six", "Groupe Six");
    std::string setup = MakeSetup(folder, &app);
    ASSERT_FALSE(setup.empty());
    SetupProcess process(setup);
    WizardDriver wizard;
    ASSERT_TRUE(wizard.Attach("Installation : Essai_Six", process.Id()));
    ASSERT_TRUE(wizard.NextTo(kFolder));
    EXPECT_EQ(folder / "Essai Six", wizard.Text(4100));
    ASSERT_TRUE(wizard.NextTo(kStartMenu));
    EXPECT_EQ("Groupe Six", wizard.Text(4200));
    ASSERT_TRUE(wizard.NextTo(kTasks));
    ASSERT_TRUE(wizard.NextTo(kSummary));
    EXPECT_EQ("L'assistant est prêt à installer Essai_Six 1.0 sur votre ordinateur.",
              wizard.Text(4002));
    EXPECT_EQ("Dossier d'installation:\r\n   " + (folder / "Essai Six") +
                  "\r\n\r\nRaccourcis à créer:\r\n   Icône sur le bureau.\r\n"
                  "   Raccourcis menu programme.\r\n",
              wizard.Text(4500));
    ASSERT_TRUE(wizard.BackTo(kTasks));
    QuitWithYes(wizard, &process);
}

// An empty folder and an empty group name are refused with their messages; the summary
// page stays, still offering "Installer". The folder case needs no description.
TEST(SetupExe, EmptyFolderOrGroupKeepsTheSummary) {
    const struct {
        const char* appName;
        int emptied;
        const char* message;
        bool described;
    } cases[] = {{"Mon_Application", 4100, kNoFolder, false},
                 {"Essai_Sans_Groupe", 4200, kNoGroup, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TempFolder folder;
        PackedApp app = Described(folder, c.appName, "Vide", "Groupe");
        std::string setup = MakeSetup(folder, c.described ? &app : nullptr);
        ASSERT_FALSE(setup.empty());
        SetupProcess process(setup);
        WizardDriver wizard;
        ASSERT_TRUE(wizard.Attach(std::string("Installation : ") + c.appName, process.Id()));
        ASSERT_TRUE(wizard.WaitForPage(kWelcome));
        while (wizard.PageName() != kSummary) {
            if (wizard.Control(c.emptied)) wizard.Type(c.emptied, "");
            HWND before = wizard.Page();
            ASSERT_TRUE(wizard.Next());
            ASSERT_TRUE(WaitUntil([&] { return wizard.Page() != before && !wizard.PageName().empty(); }));
        }
        HWND summary = wizard.Page();
        ASSERT_TRUE(wizard.Next());
        std::string text;
        ASSERT_TRUE(wizard.AnswerMessageBox(IDOK, &text));
        EXPECT_EQ(c.message, text);
        EXPECT_EQ(summary, wizard.Page());
        EXPECT_EQ("Installer", wizard.ButtonText(1000));
        EXPECT_FALSE(FolderExists(folder / "Vide"));
        QuitWithYes(wizard, &process);
    }
}

}  // namespace
