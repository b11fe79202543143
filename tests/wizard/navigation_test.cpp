// Moving through the real wizard dialog: which pages exist, what the buttons read, what
// survives Back and Next in CSetup, the locked options, the summary text, the question
// on Cancel and the close box, and the success page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/globals.h"
#include "model/setup_object.h"
#include "model/wizard_ids.h"
#include "pages/page_additional.h"
#include "pages/page_directory.h"
#include "pages/page_ending.h"
#include "pages/page_start_menu.h"
#include "wizard_host.h"

namespace {

// Has two spaces before the arrow; it is compared exactly against the button text.
const char kNextLabel[] = "Suivant  >";
// Must match the wizard's Cancel question character for character, trailing newline included.
const char kQuestion[] =
    "L'installation n'est pas terminée. Si vous abandonnez maintenant, le programme ne sera "
    "pas installé.\nVoulez-vous vraiment quitter l'assistant d'installation ?\n";

// Copies the strings into CSetup's fixed buffers with lstrcpyA. The dialog title is built from
// appName, so "Navigation" yields "Installation : Navigation".
void Describe(CSetup* setup, const char* appName, uint32_t noShortcuts) {
    lstrcpyA(setup->SetupStrings.AppName, appName);
    lstrcpyA(setup->SetupStrings.DisplayName, "Navigation 1.0");
    lstrcpyA(setup->SetupStrings.InstallDir, "C:\\Programmes\\Navigation");
    lstrcpyA(setup->SetupStrings.GroupName, "Navigation");
    setup->SetupOptions.NoShortcuts = noShortcuts;
}

// One wizard on a described CSetup, opened by the test once it has set its options.
class OneWizard : public ::testing::Test {
protected:
    // Runs before each test body, so a test can change options on setup before calling Open.
    void SetUp() override { Describe(&setup, "Navigation", 0); }
    // Calling it again destroys the previous host. The returned driver belongs to the host and is
    // valid only while the host lives. EXPECT rather than ASSERT is used because this helper
    // returns a value.
    const WizardDriver& Open(int startPage = 0) {
        host.reset(new WizardHost(&setup, startPage));
        EXPECT_TRUE(host->Attached());
        return host->Driver();
    }

    CSetup setup;
    std::unique_ptr<WizardHost> host;
};

// With NoShortcuts set, the start menu and tasks pages are skipped, so three pages remain instead
// of five.
TEST(Navigation, PagesInOrderForwardAndBack) {
    const struct {
        uint32_t noShortcuts;
        std::vector<const char*> pages;
    } cases[] = {{0, {kWelcome, kFolder, kStartMenu, kTasks, kSummary}},
                 {1, {kWelcome, kFolder, kSummary}}};
    for (const auto& c : cases) {
        SCOPED_TRACE("NoShortcuts " + std::to_string(c.noShortcuts));
        CSetup setup;
        Describe(&setup, "Navigation", c.noShortcuts);
        WizardHost host(&setup);
        ASSERT_TRUE(host.Attached());
        const WizardDriver& wizard = host.Driver();
        EXPECT_EQ("Installation : Navigation", WindowText(wizard.Dialog()));
        ASSERT_TRUE(wizard.WaitForPage(kWelcome));
        EXPECT_FALSE(wizard.ButtonVisible(IDC_BACK));
        for (size_t i = 1; i < c.pages.size(); ++i) {
            ASSERT_TRUE(wizard.NextTo(c.pages[i]));
            EXPECT_TRUE(wizard.ButtonVisible(IDC_BACK));
            // The Next button reads "Installer" only on the last page. With five pages, i = 4 is
            // the summary page and all earlier pages show kNextLabel.
            EXPECT_EQ(i + 1 == c.pages.size() ? "Installer" : kNextLabel, wizard.ButtonText(IDC_NEXT));
        }
        // Walks back down to index 0; leaving the summary page turns the button label back to
        // kNextLabel.
        for (size_t i = c.pages.size() - 1; i > 0; --i) {
            ASSERT_TRUE(wizard.BackTo(c.pages[i - 1]));
            EXPECT_EQ(kNextLabel, wizard.ButtonText(IDC_NEXT));
        }
        // Once back on the welcome page, Back is hidden again and a forward move still works.
        EXPECT_FALSE(wizard.ButtonVisible(IDC_BACK));
        ASSERT_TRUE(wizard.NextTo(kFolder));
        EXPECT_TRUE(wizard.ButtonVisible(IDC_BACK));
    }
}

TEST_F(OneWizard, BackOnTheWelcomePageDoesNothing) {
    const WizardDriver& wizard = Open();
    ASSERT_TRUE(wizard.WaitForPage(kWelcome));
    HWND page = wizard.Page();
    // Sent, not posted: when it returns, the dialog has handled it.
    SendMessageA(wizard.Dialog(), WM_COMMAND, IDC_BACK, 0);
    // The same window handle shows the page was neither recreated nor replaced.
    EXPECT_EQ(page, wizard.Page());
    EXPECT_EQ(kWelcome, wizard.PageName());
    EXPECT_FALSE(wizard.ButtonVisible(IDC_BACK));
}

TEST_F(OneWizard, ChoicesSurviveBackAndNextThroughCSetup) {
    const WizardDriver& wizard = Open();
    ASSERT_TRUE(wizard.NextTo(kFolder));
    wizard.Type(IDC_FOLDER, "D:\\Ailleurs\\Dossier tapé");
    ASSERT_TRUE(wizard.NextTo(kStartMenu));
    // The typed folder reaches CSetup when the folder page is left.
    EXPECT_STREQ("D:\\Ailleurs\\Dossier tapé", setup.SetupStrings.InstallDir);
    // These are the default CSetup choices: start menu unchecked, programs checked.
    EXPECT_FALSE(wizard.Checked(IDC_START_MENU));
    EXPECT_TRUE(wizard.Checked(IDC_PROGRAMS));
    wizard.Type(IDC_GROUP, "Groupe modifié");
    wizard.Click(IDC_START_MENU);
    wizard.Click(IDC_PROGRAMS);
    // Clicks do not wait for the new state, so the test polls until both boxes show it.
    ASSERT_TRUE(WaitUntil([&] { return wizard.Checked(IDC_START_MENU) && !wizard.Checked(IDC_PROGRAMS); }));
    ASSERT_TRUE(wizard.NextTo(kTasks));
    EXPECT_TRUE(wizard.Checked(IDC_DESKTOP));
    wizard.Click(IDC_DESKTOP);
    ASSERT_TRUE(WaitUntil([&] { return !wizard.Checked(IDC_DESKTOP); }));

    ASSERT_TRUE(wizard.BackTo(kStartMenu));
    // Leaving a page backwards also stores its choices: the cleared desktop box is already 0 in
    // CSetup.
    EXPECT_EQ(0u, setup.SetupOptions.DesktopShortcut);
    EXPECT_EQ("Groupe modifié", wizard.Text(IDC_GROUP));
    EXPECT_TRUE(wizard.Checked(IDC_START_MENU));
    EXPECT_FALSE(wizard.Checked(IDC_PROGRAMS));
    ASSERT_TRUE(wizard.BackTo(kFolder));
    EXPECT_STREQ("Groupe modifié", setup.SetupStrings.GroupName);
    // The two menu choices are stored directly in CSetup, not in SetupOptions.
    EXPECT_EQ(1u, setup.StartMenuShortcut);
    EXPECT_EQ(0u, setup.ProgramsShortcut);
    EXPECT_EQ("D:\\Ailleurs\\Dossier tapé", wizard.Text(IDC_FOLDER));

    // On the way forward again, the tasks page shows the desktop choice read back from CSetup.
    for (const char* page : {kStartMenu, kTasks}) ASSERT_TRUE(wizard.NextTo(page));
    EXPECT_FALSE(wizard.Checked(IDC_DESKTOP));
    ASSERT_TRUE(wizard.NextTo(kSummary));
    // Only the start menu shortcut is listed, because the desktop and programs boxes were both
    // cleared.
    EXPECT_EQ(
        "Dossier d'installation:\r\n   D:\\Ailleurs\\Dossier tapé\r\n\r\n"
        "Raccourcis à créer:\r\n   Raccourcis menu démarrer.\r\n",
        wizard.Text(IDC_SUMMARY));
}

// "Parcourir" opens the folder browser with its prompt; cancelling it changes nothing.
TEST_F(OneWizard, CancelledBrowserLeavesTheFolder) {
    // Start page 1 opens the wizard directly on the folder page.
    const WizardDriver& wizard = Open(1);
    ASSERT_TRUE(wizard.WaitForPage(kFolder));
    wizard.Type(IDC_FOLDER, "C:\\Gardé");
    wizard.Click(IDC_BROWSE);
    HWND browser = wizard.WaitForOtherDialog();
    ASSERT_NE(nullptr, browser);
    bool prompt = false;
    // Looks through the browser's child windows for a control whose text is the prompt.
    for (HWND child = GetWindow(browser, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        prompt = prompt || WindowText(child) == "Choisir un dossier :";
    EXPECT_TRUE(prompt);
    // Cancels the browser, then polls until its window is gone before checking the folder edit
    // box.
    PostMessageA(browser, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(browser); }));
    EXPECT_EQ("C:\\Gardé", wizard.Text(IDC_FOLDER));
    ASSERT_TRUE(wizard.NextTo(kStartMenu));
    EXPECT_STREQ("C:\\Gardé", setup.SetupStrings.InstallDir);
}

// An empty folder is accepted on leaving the folder page.
TEST_F(OneWizard, ClearedFolderIsStoredEmpty) {
    setup.SetupOptions.NoShortcuts = 1;
    const WizardDriver& wizard = Open(1);
    ASSERT_TRUE(wizard.WaitForPage(kFolder));
    wizard.Type(IDC_FOLDER, "");
    ASSERT_TRUE(wizard.NextTo(kSummary));
    EXPECT_STREQ("", setup.SetupStrings.InstallDir);
    // The heading is still written, followed by an empty indented line. No shortcut section
    // follows because NoShortcuts is 1.
    EXPECT_EQ("Dossier d'installation:\r\n   \r\n\r\n", wizard.Text(IDC_SUMMARY));
}

// Each of the first three cases locks one option; the last locks all three.
TEST(Navigation, LockedOptionsDisableOrHideTheirControls) {
    const struct {
        uint32_t folderEditable, groupEditable, showMenuChoices;
    } cases[] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.folderEditable) + std::to_string(c.groupEditable) +
                     std::to_string(c.showMenuChoices));
        CSetup setup;
        Describe(&setup, "Navigation", 0);
        setup.SetupOptions.FolderEditable = c.folderEditable;
        setup.SetupOptions.GroupEditable = c.groupEditable;
        setup.SetupOptions.ShowMenuChoices = c.showMenuChoices;
        WizardHost host(&setup, 1);
        ASSERT_TRUE(host.Attached());
        const WizardDriver& wizard = host.Driver();
        ASSERT_TRUE(wizard.WaitForPage(kFolder));
        EXPECT_EQ(c.folderEditable != 0, wizard.Enabled(IDC_FOLDER));
        EXPECT_EQ(c.folderEditable != 0, wizard.Enabled(IDC_BROWSE));
        ASSERT_TRUE(wizard.NextTo(kStartMenu));
        EXPECT_EQ(c.groupEditable != 0, wizard.Enabled(IDC_GROUP));
        EXPECT_EQ(c.showMenuChoices != 0, wizard.Visible(IDC_START_MENU));
        EXPECT_EQ(c.showMenuChoices != 0, wizard.Visible(IDC_PROGRAMS));
        ASSERT_TRUE(wizard.NextTo(kTasks));
        // Nothing was changed on the pages, so the described folder and group and the default menu
        // choices are stored unchanged whatever is locked.
        EXPECT_STREQ("C:\\Programmes\\Navigation", setup.SetupStrings.InstallDir);
        EXPECT_STREQ("Navigation", setup.SetupStrings.GroupName);
        EXPECT_EQ(0u, setup.StartMenuShortcut);
        EXPECT_EQ(1u, setup.ProgramsShortcut);
        ASSERT_TRUE(wizard.BackTo(kStartMenu));
        ASSERT_TRUE(wizard.BackTo(kFolder));  // Back still works on a locked page
    }
}

// Shortcut lines appear in a fixed order: desktop, start menu, programs. The section is left out
// when none is chosen, and also when NoShortcuts is set even if every flag is 1.
TEST(Summary, ListsTheFolderAndTheChosenShortcuts) {
    const char* folder = "Dossier d'installation:\r\n   C:\\Programmes\\Navigation\r\n\r\n";
    const struct {
        uint32_t noShortcuts, desktop, startMenu, programs;
        std::string shortcuts;
    } cases[] = {
        {0, 1, 0, 1,
         "Raccourcis à créer:\r\n   Icône sur le bureau.\r\n   Raccourcis menu programme.\r\n"},
        {0, 1, 1, 1,
         "Raccourcis à créer:\r\n   Icône sur le bureau.\r\n   Raccourcis menu démarrer.\r\n"
         "   Raccourcis menu programme.\r\n"},
        {0, 0, 0, 0, ""},
        {0, 0, 1, 0, "Raccourcis à créer:\r\n   Raccourcis menu démarrer.\r\n"},
        {1, 1, 1, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortcuts);
        CSetup setup;
        Describe(&setup, "Navigation", c.noShortcuts);
        setup.SetupOptions.DesktopShortcut = c.desktop;
        setup.StartMenuShortcut = c.startMenu;
        setup.ProgramsShortcut = c.programs;
        // The summary is page 4 with shortcuts and page 2 without, because the two shortcut pages
        // drop out.
        WizardHost host(&setup, c.noShortcuts ? 2 : 4);
        ASSERT_TRUE(host.Attached());
        const WizardDriver& wizard = host.Driver();
        ASSERT_TRUE(wizard.WaitForPage(kSummary));
        EXPECT_EQ(folder + c.shortcuts, wizard.Text(IDC_SUMMARY));
        EXPECT_EQ("Installer", wizard.ButtonText(IDC_NEXT));
    }
}

// Cancel and the close box ask on every page before the success page; No keeps the page,
// its window and what was typed; Yes ends the wizard with 0.
TEST(Cancel, AsksOnEveryPageAndNoKeepsThePage) {
    // Positions 0 to 4 cover every page before the success page, which is position 5.
    for (int position = 0; position < 5; ++position) {
        SCOPED_TRACE("page " + std::to_string(position));
        CSetup setup;
        Describe(&setup, "Navigation", 0);
        WizardHost host(&setup, position);
        ASSERT_TRUE(host.Attached());
        const WizardDriver& wizard = host.Driver();
        // The test waits for any page name because the expected page differs per position.
        ASSERT_TRUE(WaitUntil([&] { return !wizard.PageName().empty(); }));
        HWND page = wizard.Page();
        // Only the folder page (1) and the start menu page (2) have an edit box to type into.
        int edit = position == 1 ? IDC_FOLDER : position == 2 ? IDC_GROUP : 0;
        if (edit) wizard.Type(edit, "Saisie gardée");

        for (bool closeBox : {false, true}) {
            if (closeBox) wizard.CloseBox();
            else ASSERT_TRUE(wizard.Press(IDCANCEL));
            std::string text;
            // Answering No must leave the same page window and the typed text in place.
            ASSERT_TRUE(wizard.AnswerMessageBox(IDNO, &text));
            EXPECT_EQ(kQuestion, text);
            EXPECT_EQ(page, wizard.Page());
            if (edit) {
                EXPECT_EQ("Saisie gardée", wizard.Text(edit));
            }
        }
        // One question per close command: no second one after the No.
        ASSERT_TRUE(wizard.WaitUntilIdle());
        std::string extra;
        // A timeout of 0 checks at once that no further box is open.
        EXPECT_FALSE(wizard.AnswerMessageBox(IDNO, &extra, 0)) << extra;
        // -1 means the wizard has not ended yet.
        EXPECT_EQ(-1, host.WaitForResult(0));

        ASSERT_TRUE(wizard.Press(IDCANCEL));
        ASSERT_TRUE(wizard.AnswerMessageBox(IDYES, nullptr));
        // Yes ends the wizard with result 0.
        EXPECT_EQ(0, host.WaitForResult());
    }
}

// On the success page the Next button reads "Fermer" and Back and Cancel are disabled. Both ways
// out end with result 1 and no question.
TEST(Success, FermerAndTheCloseBoxEndWithoutAQuestion) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Fermer");
        CSetup setup;
        Describe(&setup, "Navigation", 0);
        WizardHost host(&setup, 5);
        ASSERT_TRUE(host.Attached());
        const WizardDriver& wizard = host.Driver();
        ASSERT_TRUE(wizard.WaitForPage(kSuccess));
        EXPECT_EQ("Fermer", wizard.ButtonText(IDC_NEXT));
        EXPECT_FALSE(wizard.ButtonEnabled(IDC_BACK));
        EXPECT_FALSE(wizard.ButtonEnabled(IDCANCEL));
        EXPECT_EQ(1, g_installFinished);
        if (closeBox) wizard.CloseBox();
        else ASSERT_TRUE(wizard.Next());
        EXPECT_EQ(1, host.WaitForResult());
    }
}

}  // namespace

// A forward move that the summary page refuses (here the installation's folder check)
// keeps the page and its window; a step back from it is never refused.
TEST_F(OneWizard, RefusedInstallationKeepsTheSummaryButBackLeaves) {
    // Cleared before Open so the summary page's installation check sees an empty folder.
    setup.SetupStrings.InstallDir[0] = '\0';
    const WizardDriver& wizard = Open(4);
    ASSERT_TRUE(wizard.WaitForPage(kSummary));
    HWND page = wizard.Page();
    // A second attempt shows that the refusal repeats and the page stays.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(wizard.Next());
        std::string text;
        ASSERT_TRUE(wizard.AnswerMessageBox(IDOK, &text));
        EXPECT_EQ("Séléctionnez un dossier d'installation des fichiers.", text);
        EXPECT_EQ(page, wizard.Page());
        EXPECT_EQ("Installer", wizard.ButtonText(IDC_NEXT));
    }
    // A step back is not checked, so it leaves the summary page even though the folder is empty.
    ASSERT_TRUE(wizard.BackTo(kTasks));
    EXPECT_EQ(kNextLabel, wizard.ButtonText(IDC_NEXT));
}
