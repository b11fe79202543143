// End to end: the built setup.exe started in its own process and driven from this one as
// a person would. Each case runs its own copy, in its own folder, with its own names.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "e2e_support.h"
#include "model/wizard_ids.h"
#include "pages/page_directory.h"
#include "pages/page_ending.h"
#include "pages/page_layout.h"
#include "pages/page_start_menu.h"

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

// "Installer" on the summary page is refused with `message`: the box, answered OK, then
// the same summary page, its button still "Installer".
void ExpectRefusedOnInstall(const WizardDriver& wizard, const std::string& message) {
    HWND summary = wizard.Page();
    ASSERT_TRUE(wizard.Next());
    std::string text;
    ASSERT_TRUE(wizard.AnswerMessageBox(IDOK, &text));
    EXPECT_EQ(message, text);
    EXPECT_EQ(summary, wizard.Page());
    EXPECT_EQ("Installer", wizard.ButtonText(IDC_NEXT));
}

// A setup of its own folder, started in its own process, the driver attached to its wizard:
// packed with these names, or (described false) a bare copy with the defaults, whose
// AppName is "Mon_Application".
// Unpacked in each test as [folder, app, process, wizard, attached].
struct StartedSetup {
    StartedSetup(const char* appName, const char* subFolder, const char* groupName,
                 bool described = true)
        : app(Described(folder, appName, subFolder, groupName)),
          process(MakeSetup(folder, described ? &app : nullptr)) {
        attached = process.Started() &&
                   wizard.Attach(std::string("Installation : ") + appName, process.Id());
    }
    TempFolder folder;
    PackedApp app;
    SetupProcess process;
    WizardDriver wizard;
    bool attached = false;
};

TEST(SetupExe, WithoutDescriptionFourPagesAndTheQuestion) {
    StartedSetup started("Mon_Application", "", "", false);
    auto& [folder, app, process, wizard, attached] = started;
    ASSERT_TRUE(attached);
    ASSERT_TRUE(wizard.WaitForPage(kWelcome));
    EXPECT_EQ("Bienvenue dans l'assistant d'installation de Mon_Application",
              wizard.PageTexts().at(2));
    EXPECT_FALSE(wizard.ButtonVisible(IDC_BACK));
    EXPECT_EQ("Suivant  >", wizard.ButtonText(IDC_NEXT));
    EXPECT_EQ("Annuler", wizard.ButtonText(IDCANCEL));

    ASSERT_TRUE(wizard.NextTo(kFolder));
    EXPECT_EQ("<  Precedent", wizard.ButtonText(IDC_BACK));
    EXPECT_TRUE(wizard.ButtonVisible(IDC_BACK));
    std::string shownFolder = wizard.Text(IDC_FOLDER);
    ASSERT_TRUE(wizard.NextTo(kSummary));  // NoShortcuts by default: no menu, no tasks
    EXPECT_EQ("Dossier d'installation:\r\n   " + shownFolder + "\r\n\r\n", wizard.Text(IDC_SUMMARY));
    EXPECT_EQ("Installer", wizard.ButtonText(IDC_NEXT));
    ASSERT_TRUE(wizard.BackTo(kFolder));
    EXPECT_EQ("Suivant  >", wizard.ButtonText(IDC_NEXT));

    wizard.Type(IDC_FOLDER, "C:\\Tapé à la main");
    HWND page = wizard.Page();
    wizard.CloseBox();
    std::string text;
    ASSERT_TRUE(wizard.AnswerMessageBox(IDNO, &text));
    EXPECT_EQ(kQuitQuestion, text);
    EXPECT_EQ(page, wizard.Page());
    EXPECT_EQ("C:\\Tapé à la main", wizard.Text(IDC_FOLDER));
    ASSERT_TRUE(wizard.BackTo(kWelcome));
    EXPECT_FALSE(wizard.ButtonVisible(IDC_BACK));
    ASSERT_NO_FATAL_FAILURE(QuitWithYes(wizard, &process));
}

TEST(SetupExe, DescriptionGivesSixPagesWithItsNames) {
    StartedSetup started("Essai_Six", "Essai Six", "Groupe Six");
    auto& [folder, app, process, wizard, attached] = started;
    ASSERT_TRUE(attached);
    ASSERT_TRUE(wizard.NextTo(kFolder));
    EXPECT_EQ(folder / "Essai Six", wizard.Text(IDC_FOLDER));
    ASSERT_TRUE(wizard.NextTo(kStartMenu));
    EXPECT_EQ("Groupe Six", wizard.Text(IDC_GROUP));
    ASSERT_TRUE(wizard.NextTo(kTasks));
    ASSERT_TRUE(wizard.NextTo(kSummary));
    EXPECT_EQ("L'assistant est prêt à installer Essai_Six 1.0 sur votre ordinateur.",
              wizard.Text(IDC_HEADER_SUBTITLE));
    EXPECT_EQ("Dossier d'installation:\r\n   " + (folder / "Essai Six") +
                  "\r\n\r\nRaccourcis à créer:\r\n   Icône sur le bureau.\r\n"
                  "   Raccourcis menu programme.\r\n",
              wizard.Text(IDC_SUMMARY));
    ASSERT_TRUE(wizard.BackTo(kTasks));
    ASSERT_NO_FATAL_FAILURE(QuitWithYes(wizard, &process));
}

// An empty folder and an empty group name are refused with their messages; the summary
// page stays, still offering "Installer". The folder case needs no description.
TEST(SetupExe, EmptyFolderOrGroupKeepsTheSummary) {
    const struct {
        const char* appName;
        int emptied;
        const char* message;
        bool described;
    } cases[] = {{"Mon_Application", IDC_FOLDER, kNoFolder, false},
                 {"Essai_Sans_Groupe", IDC_GROUP, kNoGroup, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        StartedSetup started(c.appName, "Vide", "Groupe", c.described);
        auto& [folder, app, process, wizard, attached] = started;
        ASSERT_TRUE(attached);
        ASSERT_TRUE(wizard.WaitForPage(kWelcome));
        while (wizard.PageName() != kSummary) {
            if (wizard.Control(c.emptied)) wizard.Type(c.emptied, "");
            HWND before = wizard.Page();
            ASSERT_TRUE(wizard.Next());
            ASSERT_TRUE(WaitUntil([&] { return wizard.Page() != before && !wizard.PageName().empty(); }));
        }
        ASSERT_NO_FATAL_FAILURE(ExpectRefusedOnInstall(wizard, c.message));
        EXPECT_FALSE(FolderExists(folder / "Vide"));
        ASSERT_NO_FATAL_FAILURE(QuitWithYes(wizard, &process));
    }
}

}  // namespace

namespace {

const char kNotAbsolute[] =
    "Saisissez le chemin complet du dossier d'installation, avec sa lettre de lecteur "
    "(par exemple C:\\Program Files\\Application).";
const char kBadGroup[] =
    "Le nom de groupe doit être un nom de dossier du menu Démarrer, sans lettre de lecteur, "
    "sans \\ au début, sans dossier « . » ou « .. » et sans les caractères / : * ? \" < > |.";

// Types into a page's box and waits until the box shows it.
void TypeAndCheck(const WizardDriver& wizard, int id, const std::string& text) {
    wizard.Type(id, text);
    ASSERT_TRUE(WaitUntil([&] { return wizard.Text(id) == text; }));
}

// A folder or group the copy cannot use is refused on "Installer" with its own message;
// the summary page stays, and the pages keep what the user typed.
TEST(SetupExe, UnusableFolderOrGroupIsRefusedAndTheTextKept) {
    StartedSetup started("Essai_Refus", "Refus", "Groupe");
    auto& [folder, app, process, wizard, attached] = started;
    ASSERT_TRUE(attached);
    ASSERT_TRUE(wizard.NextTo(kFolder));
    const std::string good = folder / "Refus";
    const struct {
        std::string folder, group;
        std::string message;
    } cases[] = {
        {"Appli", "Groupe", kNotAbsolute},
        {"Q:\\Appli", "Groupe",
         "Le lecteur Q:\\ est introuvable.\nSélectionnez un dossier d'installation sur un autre "
         "lecteur."},
        {good, "..\\..\\x", kBadGroup},
        {good, "a:b", kBadGroup},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " | " + c.group);
        ASSERT_NO_FATAL_FAILURE(TypeAndCheck(wizard, IDC_FOLDER, c.folder));
        ASSERT_TRUE(wizard.NextTo(kStartMenu));
        ASSERT_NO_FATAL_FAILURE(TypeAndCheck(wizard, IDC_GROUP, c.group));
        ASSERT_TRUE(wizard.NextTo(kTasks));
        ASSERT_TRUE(wizard.NextTo(kSummary));
        ASSERT_NO_FATAL_FAILURE(ExpectRefusedOnInstall(wizard, c.message));
        ASSERT_TRUE(wizard.BackTo(kTasks));
        ASSERT_TRUE(wizard.BackTo(kStartMenu));
        EXPECT_EQ(c.group, wizard.Text(IDC_GROUP));
        ASSERT_TRUE(wizard.BackTo(kFolder));
        EXPECT_EQ(c.folder, wizard.Text(IDC_FOLDER));
    }
    EXPECT_FALSE(FolderExists(good));
    EXPECT_FALSE(FolderExists(folder / "Appli"));  // "Appli" is relative to setup.exe's folder
    ASSERT_NO_FATAL_FAILURE(QuitWithYes(wizard, &process));
}

void PressKey(HWND window, WPARAM key) {
    PostMessageA(window, WM_KEYDOWN, key, 1);
    PostMessageA(window, WM_KEYUP, key, 0xC0000001);
}

// Escape in the read-only summary box (a multi-line edit, which asks its parent to close)
// is Annuler: the question comes, No keeps the page whole and working, Yes quits.
TEST(SetupExe, EscapeInTheSummaryBoxAsksAndNeverDestroysThePage) {
    StartedSetup started("Mon_Application", "", "", false);
    auto& [folder, app, process, wizard, attached] = started;
    ASSERT_TRUE(attached);
    ASSERT_TRUE(wizard.NextTo(kFolder));
    ASSERT_TRUE(wizard.NextTo(kSummary));
    HWND page = wizard.Page();
    for (int escape = 0; escape < 2; ++escape) {
        PressKey(wizard.Control(IDC_SUMMARY), VK_ESCAPE);
        std::string text;
        ASSERT_TRUE(wizard.AnswerMessageBox(IDNO, &text));
        EXPECT_EQ(kQuitQuestion, text);
        EXPECT_TRUE(IsWindow(page));
        EXPECT_EQ(page, wizard.Page());
        EXPECT_EQ(kSummary, wizard.PageName());
    }
    ASSERT_TRUE(wizard.WaitUntilIdle());
    std::string extra;  // one question per Escape, not one more from the dialog itself
    EXPECT_FALSE(wizard.AnswerMessageBox(IDNO, &extra, 0)) << extra;
    ASSERT_TRUE(wizard.BackTo(kFolder));  // the buttons still work
    ASSERT_TRUE(wizard.NextTo(kSummary));
    PressKey(wizard.Control(IDC_SUMMARY), VK_ESCAPE);
    ASSERT_TRUE(wizard.AnswerMessageBox(IDYES, nullptr));
    EXPECT_TRUE(process.WaitForExit());
    EXPECT_EQ(0u, process.ExitCode());
}

HWND FocusOf(HWND window) {
    GUITHREADINFO info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

void SendKey(WORD key, bool shift) {
    INPUT inputs[4];
    ZeroMemory(inputs, sizeof inputs);
    int count = 0;
    auto add = [&](WORD vk, DWORD flags) {
        inputs[count].type = INPUT_KEYBOARD;
        inputs[count].ki.wVk = vk;
        inputs[count].ki.dwFlags = flags;
        ++count;
    };
    if (shift) add(VK_SHIFT, 0);
    add(key, 0);
    add(key, KEYEVENTF_KEYUP);
    if (shift) add(VK_SHIFT, KEYEVENTF_KEYUP);
    SendInput(count, inputs, sizeof(INPUT));
}

std::string OnPage(int id) { return "page " + std::to_string(id); }
std::string OnButton(int id) { return "button " + std::to_string(id); }

// Where the keyboard focus is: a page control (OnPage) or a button of the dialog (OnButton).
std::string FocusName(const WizardDriver& wizard) {
    HWND focus = FocusOf(wizard.Dialog());
    if (!focus) return "none";
    int id = GetDlgCtrlID(focus);
    return GetParent(focus) == wizard.Page() ? OnPage(id) : OnButton(id);
}

// With the keyboard alone: Tab and Shift+Tab go round the page's controls and the three
// buttons in order, Space toggles a check box, and the path boxes take long texts.
TEST(SetupExe, TheKeyboardAloneReachesEveryControl) {
    StartedSetup started("Essai_Clavier", "Clavier", "Groupe");
    auto& [folder, app, process, wizard, attached] = started;
    ASSERT_TRUE(attached);
    ASSERT_TRUE(wizard.WaitForPage(kWelcome));
    SetForegroundWindow(wizard.Dialog());
    ASSERT_TRUE(WaitUntil([&] { return FocusName(wizard) == OnButton(IDC_NEXT); }))
        << FocusName(wizard);
    SendKey(VK_SPACE, false);  // Suivant
    ASSERT_TRUE(wizard.WaitForPage(kFolder));

    const std::vector<std::string> round = {OnButton(IDC_NEXT), OnButton(IDCANCEL), OnPage(IDC_FOLDER),
                                            OnPage(IDC_BROWSE), OnButton(IDC_BACK)};
    for (size_t i = 0; i < round.size(); ++i) {
        ASSERT_TRUE(WaitUntil([&] { return FocusName(wizard) == round[i]; }))
            << "Tab " << i << ": " << FocusName(wizard);
        SendKey(VK_TAB, false);
    }
    ASSERT_TRUE(WaitUntil([&] { return FocusName(wizard) == round[0]; })) << FocusName(wizard);
    for (size_t i = round.size(); i-- > 0;) {
        SendKey(VK_TAB, true);
        ASSERT_TRUE(WaitUntil([&] { return FocusName(wizard) == round[i]; }))
            << "Shift+Tab " << i << ": " << FocusName(wizard);
    }

    // Typed into the folder box, beyond its visible width, up to 259 characters.
    const std::string typed = folder.Path() + "\\" + std::string(300, 'd');
    HWND edit = wizard.Control(IDC_FOLDER);
    wizard.Type(IDC_FOLDER, "");
    for (char c : typed) PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    ASSERT_TRUE(WaitUntil([&] { return wizard.Text(IDC_FOLDER) == typed.substr(0, 259); }))
        << wizard.Text(IDC_FOLDER).size();

    ASSERT_TRUE(wizard.NextTo(kStartMenu));
    ASSERT_EQ(OnButton(IDC_NEXT), FocusName(wizard));  // the focus stays on Suivant
    for (const std::string& name : {OnButton(IDCANCEL), OnPage(IDC_GROUP), OnPage(IDC_START_MENU)}) {
        SendKey(VK_TAB, false);
        ASSERT_TRUE(WaitUntil([&] { return FocusName(wizard) == name; })) << FocusName(wizard);
    }
    EXPECT_FALSE(wizard.Checked(IDC_START_MENU));
    SendKey(VK_SPACE, false);
    EXPECT_TRUE(WaitUntil([&] { return wizard.Checked(IDC_START_MENU); }));
    ASSERT_NO_FATAL_FAILURE(QuitWithYes(wizard, &process));
}

}  // namespace
