// Installing again into a folder that holds an uninst.exe: the same application's log is
// carried forward, the folders made above the installation folder included, so one removal
// removes every installation; another application's folder (or an uninst.exe without a
// log) is refused before anything is copied; an older version asks first. A user's file
// named Temp_002.log, beside setup.exe, survives. The longest folder accepted takes an
// installation again.
#include <gtest/gtest.h>

#include "faults_support.h"
#include "pages/page_directory.h"
#include "pages/page_ending.h"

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

// Installing again over files the user marked read-only, hidden, or both: each is kept aside
// while the run lasts, and goes with the run's success like any other kept file.
TEST(Reinstall, ReplacedReadOnlyAndHiddenFilesLeaveNoKeptCopyOnceItSucceeds) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder first, second, target;
    const std::string dir = target / "Appli";
    const struct Marked {
        const char* name;
        DWORD attributes;
    } marked[] = {{"lisezmoi.txt", FILE_ATTRIBUTE_READONLY},
                  {"guide.txt", FILE_ATTRIBUTE_HIDDEN},
                  {"notes.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}};
    PackedApp app{kAppName, kDisplayName, target.Path(), "Appli", "", true, {{"programme.exe", ""}}};
    std::vector<std::string> firstBytes{PatternBytes(3000, 1)};
    std::vector<std::string> secondBytes{PatternBytes(3000, 2)};
    for (const Marked& file : marked) {
        app.files.push_back({file.name, ""});
        firstBytes.push_back(std::string("1.0 : ") + file.name);
        secondBytes.push_back(std::string("2.0 : ") + file.name);
    }
    ASSERT_EQ("", InstallThroughWizard(first, app, firstBytes, dir));
    for (const Marked& file : marked)
        ASSERT_TRUE(SetFileAttributesA((dir + "\\" + file.name).c_str(), file.attributes)) << file.name;

    app.displayName = "Deux Fois 2.0";
    ASSERT_EQ("", InstallThroughWizard(second, app, secondBytes, dir));
    for (size_t i = 0; i < sizeof marked / sizeof marked[0]; ++i) {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(dir + "\\" + marked[i].name, &bytes)) << marked[i].name;
        EXPECT_EQ(secondBytes[i + 1], bytes) << marked[i].name;
    }
    for (const std::string& name : FolderEntries(dir)) EXPECT_NE(0u, name.find("~k")) << name << " is left";
    EXPECT_TRUE(JournalsOf(kAppName).paths.empty());

    UninstallRun removal = RunUninstaller(dir + "\\uninst.exe");
    EXPECT_EQ(ExpectedBoxes("Deux Fois 2.0"), removal.boxes);
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(dir); }, 60000));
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

// Once `folder` is gone, `root` holds nothing.
void ExpectEmptyAfterRemoval(const std::string& root, const std::string& folder) {
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(folder); }, 60000)) << folder;
    EXPECT_TRUE(WaitForNoSelfDeleteBatch());
    EXPECT_EQ((std::map<std::string, std::string>{}), FolderContents(root));
}

// Neither folder of "Éditions Exemple\Démineur Plus" existed: the first installation made
// both, and however often it is installed again, one removal leaves nothing of them.
TEST(Reinstall, FoldersMadeAboveTheInstallationFolderGoAfterAnyNumberOfReinstalls) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder target;
    const std::string parent = target / "Éditions Exemple", dir = parent + "\\Démineur Plus";
    PackedApp app{"Demineur_Plus", "Démineur Plus", target.Path(), "Éditions Exemple\\Démineur Plus",
                  "", true, {{"demineur.exe", ""}}};
    const std::vector<std::string> logged = {"D " + parent, "D " + dir, "F " + dir + "\\demineur.exe"};
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        TempFolder setup;
        ASSERT_EQ("", InstallThroughWizard(setup, app, {PatternBytes(3000, 10 + run)}, dir));
        EXPECT_EQ(logged, EmbeddedLogItems(dir + "\\uninst.exe"));
    }
    UninstallRun removal = RunUninstaller(dir + "\\uninst.exe");
    EXPECT_EQ(ExpectedBoxes("Démineur Plus"), removal.boxes);
    ExpectEmptyAfterRemoval(target.Path(), parent);
    EXPECT_FALSE(UninstallKeyExists("Demineur_Plus"));
    RemoveUninstallKey("Demineur_Plus");
}

// The summary's text up to the shortcuts (none here), with the installed version's line.
std::string SummaryText(const std::string& dir, const std::string& installed) {
    std::string text = "Dossier d'installation:\r\n   " + dir + "\r\n\r\n";
    if (!installed.empty()) text += "Version déjà installée: " + installed + "\r\n\r\n";
    return text;
}

// 2.9, then 2.10 over it without a word (a newer version, compared number by number);
// then 2.3 asks, "Non" by default: "Non" leaves every file, the uninstall entry and the
// journals as they were and stays on the summary page; "Oui" installs 2.3. The removal
// then leaves nothing, the folder made above the installation folder included.
TEST(Reinstall, AnOlderVersionAsksFirstAndNonChangesNothing) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder target;
    const char appName[] = "Versions_Appli";
    const std::string parent = target / "Éditeur", dir = parent + "\\Appli";
    PackedApp app{appName, "Versions Appli", target.Path(), "Éditeur\\Appli", "", true,
                  {{"programme.exe", ""}, {"notes.txt", "docs"}}};
    for (const char* version : {"2.9", "2.10"}) {
        SCOPED_TRACE(version);
        TempFolder setup;
        app.version = version;
        ASSERT_EQ("", InstallThroughWizard(setup, app, {PatternBytes(4000, 20), version}, dir));
        EXPECT_EQ(version, UninstallText(appName, "DisplayVersion"));
    }
    char windows[MAX_PATH];
    ASSERT_NE(0u, GetSystemWindowsDirectoryA(windows, sizeof windows));
    const std::string journals = std::string(windows) + "\\Journaux d'installation";
    const auto filesBefore = FolderContents(target.Path()), journalsBefore = FolderContents(journals);
    const std::string keyBefore = UninstallText(appName, "UninstallString");

    TempFolder older;
    app.version = "2.3";
    const std::string setup = PackWithFiles(older, app, {PatternBytes(3000, 21), "2.3"});
    ASSERT_FALSE(setup.empty());
    SetupProcess process(setup);
    WizardDriver wizard;
    ASSERT_TRUE(wizard.Attach("Installation : Versions_Appli", process.Id()));
    ASSERT_TRUE(wizard.WaitForPage(kWelcome));
    ASSERT_TRUE(wizard.NextTo(kFolder));
    EXPECT_EQ(dir, wizard.Text(IDC_FOLDER));
    ASSERT_TRUE(wizard.NextTo(kSummary));
    EXPECT_EQ(SummaryText(dir, "2.10"), wizard.Text(IDC_SUMMARY));
    // Another folder has no version installed in it.
    const std::string elsewhere = target / "Ailleurs";
    ASSERT_TRUE(wizard.BackTo(kFolder));
    wizard.Type(IDC_FOLDER, elsewhere);
    ASSERT_TRUE(WaitUntil([&] { return wizard.Text(IDC_FOLDER) == elsewhere; }));
    ASSERT_TRUE(wizard.NextTo(kSummary));
    EXPECT_EQ(SummaryText(elsewhere, ""), wizard.Text(IDC_SUMMARY));
    ASSERT_TRUE(wizard.BackTo(kFolder));
    wizard.Type(IDC_FOLDER, dir);
    ASSERT_TRUE(WaitUntil([&] { return wizard.Text(IDC_FOLDER) == dir; }));
    ASSERT_TRUE(wizard.NextTo(kSummary));

    const std::string question =
        "Une version plus récente est déjà installée : la version 2.10.\nVoulez-vous la "
        "remplacer par la version 2.3, plus ancienne ?";
    ASSERT_TRUE(wizard.Next());
    HWND box = wizard.WaitForMessageBox();
    ASSERT_NE(nullptr, box);
    // The default button is drawn as such (Wine keeps IDOK as the dialog's default id).
    const auto isDefault = [box](int id) {
        return (GetWindowLongA(GetDlgItem(box, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    };
    EXPECT_TRUE(isDefault(IDNO) && !isDefault(IDYES)) << "Non by default";
    std::string text;
    ASSERT_TRUE(wizard.AnswerMessageBox(IDNO, &text));
    EXPECT_EQ(question, text);
    ASSERT_TRUE(wizard.WaitUntilIdle());
    EXPECT_EQ(nullptr, wizard.OtherDialog());
    EXPECT_EQ(kSummary, wizard.PageName());
    EXPECT_EQ("Installer", wizard.ButtonText(IDC_NEXT));
    EXPECT_TRUE(filesBefore == FolderContents(target.Path())) << "the installation changed";
    EXPECT_TRUE(journalsBefore == FolderContents(journals)) << "a journal was written";
    EXPECT_EQ("2.10", UninstallText(appName, "DisplayVersion"));
    EXPECT_EQ(keyBefore, UninstallText(appName, "UninstallString"));

    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(wizard.AnswerMessageBox(IDYES, &text));
    EXPECT_EQ(question, text);
    EXPECT_EQ("", WaitForSuccessOrBox(wizard));
    ASSERT_NO_FATAL_FAILURE(FinishOnSuccess(wizard, &process));
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(dir + "\\programme.exe", &bytes) && bytes == PatternBytes(3000, 21));
    EXPECT_TRUE(ReadWholeFile(dir + "\\docs\\notes.txt", &bytes) && bytes == "2.3");
    EXPECT_EQ("2.3", UninstallText(appName, "DisplayVersion"));

    UninstallRun removal = RunUninstaller(dir + "\\uninst.exe");
    EXPECT_EQ(ExpectedBoxes("Versions Appli"), removal.boxes);
    ExpectEmptyAfterRemoval(target.Path(), parent);
    RemoveUninstallKey(appName);
}

// Sixteen files in the folder and a seventeenth, "z", in "d": kept aside while it is
// replaced, it is named "~k<4 digits>10.tmp", 12 characters. The folder check counts that
// name: a folder one character longer than the longest accepted one is refused, and the
// longest one takes the installation and, over it, the same installation again.
TEST(Reinstall, TheLongestAcceptedFolderTakesAnInstallationAgain) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder target;
    const size_t keptName = 12;
    const size_t longest = 259 - (1 + 2 + keptName);  // folder "\" "d\" kept name
    const std::string dir = FolderOfLength(target.Path(), longest);
    const std::string tooLong = FolderOfLength(target.Path(), longest + 1);
    PackedApp app{"Dossier_Long", "Dossier Long", target.Path(), "Appli", "", true, {}};
    std::vector<std::string> contents;
    for (int i = 0; i < 16; ++i) {
        app.files.push_back({"f" + std::to_string(i) + ".txt", ""});
        contents.push_back("fichier " + std::to_string(i));
    }
    app.files.push_back({"z", "d"});
    contents.push_back("z");

    TempFolder first;
    const std::string setup = PackWithFiles(first, app, contents);
    ASSERT_FALSE(setup.empty());
    {
        SetupProcess process(setup);
        WizardDriver wizard;
        ASSERT_TRUE(wizard.Attach("Installation : Dossier_Long", process.Id()));
        ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, tooLong));
        std::string text;
        ASSERT_TRUE(wizard.AnswerMessageBox(IDOK, &text));
        EXPECT_EQ("Le chemin du dossier d'installation est trop long pour les fichiers à installer.\n"
                  "Choisissez un dossier dont le chemin est plus court.", text);
        ASSERT_TRUE(wizard.BackTo(kFolder));
        wizard.Type(IDC_FOLDER, dir);
        ASSERT_TRUE(WaitUntil([&] { return wizard.Text(IDC_FOLDER) == dir; }));
        ASSERT_TRUE(wizard.NextTo(kSummary));
        ASSERT_TRUE(wizard.Next());
        EXPECT_EQ("", WaitForSuccessOrBox(wizard));
        ASSERT_NO_FATAL_FAILURE(FinishOnSuccess(wizard, &process));
    }
    EXPECT_FALSE(FolderExists(tooLong));
    for (std::string& content : contents) content += " encore";
    TempFolder second;
    ASSERT_EQ("", InstallThroughWizard(second, app, contents, dir));
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(dir + "\\d\\z", &bytes) && bytes == "z encore");
    EXPECT_TRUE(ReadWholeFile(dir + "\\f15.txt", &bytes) && bytes == "fichier 15 encore");

    UninstallRun removal = RunUninstaller(dir + "\\uninst.exe");
    EXPECT_EQ(ExpectedBoxes("Dossier Long"), removal.boxes);
    ExpectEmptyAfterRemoval(target.Path(), dir.substr(0, dir.find('\\', target.Path().size() + 1)));
    RemoveUninstallKey("Dossier_Long");
}

}  // namespace
