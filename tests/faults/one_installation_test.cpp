// One installation per application, removed completely: the folder's owner is checked on
// every attempt; a second folder for an installed application is refused; the uninstaller
// deletes only the key that names it; a log found on disk is carried only from the
// registered installation and only for its own places; the folders an installation made
// go with it (parents included) and no others; a typed trailing backslash is not doubled.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>

#include "faults_support.h"
#include "model/wizard_ids.h"
#include "pages/page_directory.h"
#include "pages/page_start_menu.h"
#include "resource_names.h"
#include "string_sink.h"
#include "uninstall_log.h"

namespace {

const char kElsewhere[] =
    " est déjà installé dans le dossier %s.\nGardez ce dossier pour l'installer à nouveau, ou "
    "désinstallez d'abord l'installation existante.";

std::string InstalledElsewhere(const std::string& displayName, const std::string& folder) {
    std::string text = displayName + kElsewhere;
    text.replace(text.find("%s"), 2, folder);
    return text;
}

std::string OtherApplication(const std::string& folder) {
    return "Le dossier " + folder +
           " contient déjà une autre application.\nChoisissez un autre dossier d'installation.";
}

bool SetUninstallString(const std::string& appName, const std::string& command) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKeyPath(appName).c_str(), 0, KEY_SET_VALUE,
                      &key) != ERROR_SUCCESS)
        return false;
    LONG status = RegSetValueExA(key, "UninstallString", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(command.c_str()),
                                 static_cast<DWORD>(command.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// Replaces the log embedded in `uninstaller` by one naming `appName` with `rows`
// ("F path" or "D path"), as a user who can write that folder could.
bool PlantLog(const std::string& uninstaller, const std::string& appName,
              const std::vector<std::string>& rows) {
    UninstallLogNames names = {};
    appName.copy(names.AppName, kPathSize - 1);
    appName.copy(names.DisplayName, kPathSize - 1);
    TList<InstalledItem> items;
    for (const std::string& row : rows) {
        InstalledItem item = {};
        row.substr(2).copy(item.path, kPathSize - 1);
        item.isFolder = row[0] == 'D';
        items.Append(&item);
    }
    std::string log;
    bool written = WriteUninstallLogTo(names, items, AppendToString, &log);
    items.Clear();
    HANDLE update = written ? BeginUpdateResourceA(uninstaller.c_str(), FALSE) : nullptr;
    if (!update) return false;
    bool replaced = UpdateResourceA(update, kDataResourceType, kUninstallLogResourceName,
                                    kNeutralLanguage, &log[0], static_cast<DWORD>(log.size()));
    return EndUpdateResourceA(update, !replaced) && replaced;
}

bool Contains(const std::vector<std::string>& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// The wizard of a started setup, driven from its welcome page to the folder page.
void ReachFolderPage(WizardDriver* wizard, const SetupProcess& process, const std::string& appName) {
    ASSERT_TRUE(wizard->Attach("Installation : " + appName, process.Id()));
    ASSERT_TRUE(wizard->WaitForPage(kWelcome));
    ASSERT_TRUE(wizard->NextTo(kFolder));
}

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// Removes through uninst.exe and waits for its batch file: the two usual boxes.
void RemoveAll(const std::string& uninstaller, const std::string& displayName) {
    UninstallRun removal = RunUninstaller(uninstaller);
    EXPECT_EQ(ExpectedBoxes(displayName), removal.boxes);
    EXPECT_TRUE(WaitUntil([&] { return !FileExists(uninstaller); }, 60000));
    EXPECT_TRUE(WaitForNoSelfDeleteBatch());
}

// A first attempt fails (a folder named uninst.exe in the way); another application is
// then installed there; "Installer" again is refused instead of taking its uninst.exe.
TEST(OneInstallation, TheFolderOwnerIsCheckedOnEveryAttempt) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder first, other, target;
    const std::string dir = target / "Commun";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((dir + "\\uninst.exe").c_str(), nullptr));
    PackedApp a{"Proprio_A", "Proprio A", target.Path(), "Commun", "", true, {{"a.exe", ""}}};
    const std::string setup = PackWithFiles(first, a, {PatternBytes(2000, 5)});
    ASSERT_FALSE(setup.empty());
    SetupProcess process(setup);
    WizardDriver wizard;
    ASSERT_TRUE(wizard.Attach("Installation : Proprio_A", process.Id()));
    ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, dir));
    ASSERT_NO_FATAL_FAILURE(ExpectFailureWithReason(wizard, "On ne peut pas créer le programme de désinstallation :\n" +
                                        dir + "\\uninst.exe"));
    ASSERT_TRUE(WaitUntil([&] { return !wizard.WaitForOtherDialog(0) && wizard.ButtonEnabled(IDC_NEXT); }));

    ASSERT_TRUE(RemoveDirectoryA((dir + "\\uninst.exe").c_str()));
    PackedApp b{"Proprio_B", "Proprio B", target.Path(), "Commun", "", true, {{"b.exe", ""}}};
    ASSERT_EQ("", InstallThroughWizard(other, b, {PatternBytes(3000, 6)}, dir));
    std::string before, after;
    ASSERT_TRUE(ReadWholeFile(dir + "\\uninst.exe", &before));

    ASSERT_TRUE(wizard.Next());  // "Installer" again
    std::string text;
    ASSERT_TRUE(wizard.AnswerMessageBox(IDOK, &text));
    EXPECT_EQ(OtherApplication(dir), text);
    EXPECT_EQ(kSummary, wizard.PageName());
    ASSERT_NO_FATAL_FAILURE(QuitWithYes(wizard, &process));
    EXPECT_TRUE(ReadWholeFile(dir + "\\uninst.exe", &after) && after == before);
    EXPECT_EQ("\"" + dir + "\\uninst.exe\"", UninstallText("Proprio_B", "UninstallString"));
    EXPECT_FALSE(UninstallKeyExists("Proprio_A"));

    ASSERT_NO_FATAL_FAILURE(RemoveAll(dir + "\\uninst.exe", "Proprio B"));
    EXPECT_FALSE(FileExists(dir + "\\b.exe"));
    EXPECT_FALSE(UninstallKeyExists("Proprio_B"));
    RemoveUninstallKey("Proprio_A");
    RemoveUninstallKey("Proprio_B");
}

// Installed in one folder: the folder page proposes it; another folder, typed or fixed by
// the setup ("FolderEditable = non"), is refused with the installed folder named.
TEST(OneInstallation, ASecondFolderIsRefusedWhileTheApplicationIsInstalled) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder packing, again, fixed, target;
    const std::string installed = target / "Ici", elsewhere = target / "Ailleurs";
    PackedApp app{"Une_Seule", "Une Seule 1.0", target.Path(), "Ici", "", true, {{"u.exe", ""}}};
    ASSERT_EQ("", InstallThroughWizard(packing, app, {PatternBytes(1500, 7)}, installed));

    PackedApp moved = app;
    moved.subFolder = "Ailleurs";
    PackedApp stuck = moved;
    stuck.folderFixed = true;
    struct Case {
        const char* name;
        const TempFolder& folder;
        const PackedApp& app;
        std::string shown;  // what the folder page proposes
    } cases[] = {{"editable", again, moved, installed}, {"fixed", fixed, stuck, elsewhere}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string setup = PackWithFiles(c.folder, c.app, {PatternBytes(1500, 8)});
        ASSERT_FALSE(setup.empty());
        SetupProcess process(setup);
        WizardDriver wizard;
        ASSERT_NO_FATAL_FAILURE(ReachFolderPage(&wizard, process, "Une_Seule"));
        EXPECT_EQ(c.shown, wizard.Text(IDC_FOLDER));
        ASSERT_TRUE(wizard.Back());
        ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, elsewhere));
        std::string text;
        ASSERT_TRUE(wizard.AnswerMessageBox(IDOK, &text));
        EXPECT_EQ(InstalledElsewhere("Une Seule 1.0", installed), text);
        EXPECT_EQ(kSummary, wizard.PageName());
        ASSERT_NO_FATAL_FAILURE(QuitWithYes(wizard, &process));
        EXPECT_FALSE(FolderExists(elsewhere));
    }
    EXPECT_EQ("\"" + installed + "\\uninst.exe\"", UninstallText("Une_Seule", "UninstallString"));
    ASSERT_NO_FATAL_FAILURE(RemoveAll(installed + "\\uninst.exe", "Une Seule 1.0"));
    EXPECT_FALSE(FolderExists(installed));
    EXPECT_FALSE(UninstallKeyExists("Une_Seule"));
}

// A key that names another uninst.exe (the application installed again elsewhere) is
// that installation's: this uninst.exe removes its own files and leaves the key.
TEST(OneInstallation, TheUninstallerDeletesOnlyTheKeyThatNamesIt) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder packing, target;
    const std::string dir = target / "Clef";
    PackedApp app{"Clef_Autre", "Clef 1.0", target.Path(), "Clef", "", true, {{"c.exe", ""}}};
    ASSERT_EQ("", InstallThroughWizard(packing, app, {PatternBytes(1000, 9)}, dir));
    const std::string otherCommand = "\"" + (target / "Autre") + "\\uninst.exe\"";
    ASSERT_TRUE(SetUninstallString("Clef_Autre", otherCommand));

    ASSERT_NO_FATAL_FAILURE(RemoveAll(dir + "\\uninst.exe", "Clef 1.0"));
    EXPECT_FALSE(FolderExists(dir));
    EXPECT_EQ(otherCommand, UninstallText("Clef_Autre", "UninstallString"));
    RemoveUninstallKey("Clef_Autre");
}

// A log planted into uninst.exe names a file outside the application's places. Installing
// again carries the registered log's own rows only; an unregistered uninst.exe of the same
// AppName carries nothing. The outside file survives every removal.
TEST(OneInstallation, OnlyTheRegisteredLogsOwnPlacesAreCarried) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder first, second, third, target;
    const std::string dir = target / "Porte", victim = target / "victime.txt";
    ASSERT_TRUE(WriteWholeFile(victim, "fichier d'un autre"));
    PackedApp app{"Porte_Ouverte", "Porte 1.0", target.Path(), "Porte", "", true, {{"p.exe", ""}}};
    ASSERT_EQ("", InstallThroughWizard(first, app, {PatternBytes(1000, 10)}, dir));
    const std::vector<std::string> own = {"D " + dir, "F " + dir + "\\p.exe"};
    ASSERT_EQ(own, EmbeddedLogItems(dir + "\\uninst.exe"));
    ASSERT_TRUE(PlantLog(dir + "\\uninst.exe", "Porte_Ouverte",
                         {"D " + dir, "F " + dir + "\\p.exe", "F " + victim, "D " + target.Path()}));

    ASSERT_EQ("", InstallThroughWizard(second, app, {PatternBytes(1000, 11)}, dir));
    EXPECT_EQ(own, EmbeddedLogItems(dir + "\\uninst.exe"));

    // Not registered (the key gone): nothing carried at all.
    RemoveUninstallKey("Porte_Ouverte");
    ASSERT_TRUE(PlantLog(dir + "\\uninst.exe", "Porte_Ouverte",
                         {"F " + dir + "\\ancien.txt", "F " + victim}));
    ASSERT_EQ("", InstallThroughWizard(third, app, {PatternBytes(1000, 12)}, dir));
    std::vector<std::string> rows = EmbeddedLogItems(dir + "\\uninst.exe");
    EXPECT_EQ(std::vector<std::string>{"F " + dir + "\\p.exe"}, rows);

    ASSERT_NO_FATAL_FAILURE(RemoveAll(dir + "\\uninst.exe", "Porte 1.0"));
    EXPECT_TRUE(FileExists(victim));
    EXPECT_TRUE(FolderExists(target.Path()));
    RemoveUninstallKey("Porte_Ouverte");
}

// A planted row climbing out of the folder with ".." reads, as text, as a file inside it:
// it is not carried, and the removal after the next installation leaves the file it names
// in the Windows folder byte for byte.
TEST(OneInstallation, ARowClimbingOutOfTheFolderIsNotCarried) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    char windows[MAX_PATH] = "";
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    const std::string victimFolder = std::string(windows) + "\\VictimeRemonte";
    const std::string victim = victimFolder + "\\x.dll", bytes = "bibliothèque du système";
    DeleteTree(victimFolder);
    ASSERT_TRUE(CreateDirectoryA(victimFolder.c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(victim, bytes));
    TempFolder first, second, target;
    const std::string dir = target / "Remonte";
    PackedApp app{"Remonte_Chemin", "Remonte 1.0", target.Path(), "Remonte", "", true, {{"r.exe", ""}}};
    ASSERT_EQ("", InstallThroughWizard(first, app, {PatternBytes(1000, 14)}, dir));
    const std::vector<std::string> own = {"D " + dir, "F " + dir + "\\r.exe"};
    ASSERT_EQ(own, EmbeddedLogItems(dir + "\\uninst.exe"));
    std::string climbing = dir;  // C:\...\Remonte\..\..\(as many)\Windows\VictimeRemonte\x.dll
    for (size_t i = 0, names = std::count(dir.begin(), dir.end(), '\\'); i < names; ++i) climbing += "\\..";
    climbing += victim.substr(2);
    ASSERT_TRUE(PlantLog(dir + "\\uninst.exe", "Remonte_Chemin", {"D " + dir, "F " + dir + "\\r.exe", "F " + climbing}));

    ASSERT_EQ("", InstallThroughWizard(second, app, {PatternBytes(1000, 15)}, dir));
    EXPECT_EQ(own, EmbeddedLogItems(dir + "\\uninst.exe"));
    ASSERT_NO_FATAL_FAILURE(RemoveAll(dir + "\\uninst.exe", "Remonte 1.0"));
    std::string after;
    EXPECT_TRUE(ReadWholeFile(victim, &after));
    EXPECT_EQ(bytes, after);
    RemoveUninstallKey("Remonte_Chemin");
    DeleteTree(victimFolder);
}

// Menus and folders made on the way ("Editeur\Appli", group "…\Gamma") are logged and go;
// a folder the user had made stays, even empty; a folder in a logged file's place keeps its
// attributes.
TEST(OneInstallation, TheFoldersItMadeGoWithItAndNoOthers) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder packing, kept, target;
    const std::string top = target / "Editeur", dir = top + "\\Appli";
    const std::string group = "Editeur Essai\\Gamma";
    const std::string programs = ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Editeur Essai";
    const std::string menu = ShellFolder(CSIDL_COMMON_STARTMENU) + "\\Editeur Essai";
    PackedApp app{"Editeur_Gamma", "Gamma 1.0", target.Path(), "Appli", group, false,
                  {{"gamma.exe", ""}}};
    const std::string setup = PackWithFiles(packing, app, {PatternBytes(2500, 13)});
    ASSERT_FALSE(setup.empty());
    {
        SetupProcess process(setup);
        WizardDriver wizard;
        ASSERT_NO_FATAL_FAILURE(ReachFolderPage(&wizard, process, "Editeur_Gamma"));
        wizard.Type(IDC_FOLDER, dir);
        ASSERT_TRUE(WaitUntil([&] { return wizard.Text(IDC_FOLDER) == dir; }));
        ASSERT_TRUE(wizard.NextTo(kStartMenu));
        if (!wizard.Checked(IDC_START_MENU)) wizard.Click(IDC_START_MENU);
        if (!wizard.Checked(IDC_PROGRAMS)) wizard.Click(IDC_PROGRAMS);
        ASSERT_TRUE(WaitUntil([&] { return wizard.Checked(IDC_START_MENU) && wizard.Checked(IDC_PROGRAMS); }));
        ASSERT_TRUE(wizard.NextTo(kTasks));
        ASSERT_TRUE(wizard.NextTo(kSummary));
        ASSERT_TRUE(wizard.Next());
        ASSERT_NO_FATAL_FAILURE(FinishOnSuccess(wizard, &process));
    }
    std::vector<std::string> rows = EmbeddedLogItems(dir + "\\uninst.exe");
    for (const std::string& folder : {top, dir, menu, menu + "\\Gamma", programs, programs + "\\Gamma"})
        EXPECT_TRUE(Contains(rows, "D " + folder)) << folder;
    EXPECT_FALSE(Contains(rows, "D " + target.Path()));
    ASSERT_NO_FATAL_FAILURE(RemoveAll(dir + "\\uninst.exe", "Gamma 1.0"));
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(top); }, 60000));
    EXPECT_FALSE(FolderExists(programs));
    EXPECT_FALSE(FolderExists(menu));
    EXPECT_TRUE(FolderExists(target.Path()));

    // The user's own empty folder, chosen as the installation folder.
    const std::string games = target / "Jeux";
    ASSERT_TRUE(CreateDirectoryA(games.c_str(), nullptr));
    PackedApp mine{"Jeux_Perso", "Jeux 1.0", target.Path(), "Jeux", "", true, {{"jeu.exe", ""}}};
    ASSERT_EQ("", InstallThroughWizard(kept, mine, {PatternBytes(800, 14)}, games));
    EXPECT_EQ(std::vector<std::string>{"F " + games + "\\jeu.exe"},
              EmbeddedLogItems(games + "\\uninst.exe"));
    ASSERT_NO_FATAL_FAILURE(RemoveAll(games + "\\uninst.exe", "Jeux 1.0"));
    EXPECT_TRUE(FolderExists(games));
    EXPECT_TRUE(FolderContents(games).empty());
    RemoveUninstallKey("Editeur_Gamma");
    RemoveUninstallKey("Jeux_Perso");
}

// The user puts a folder of their own, hidden and read-only, where a logged file was: it
// stays with its file and its attributes.
TEST(OneInstallation, AFolderInALoggedFilesPlaceKeepsItsAttributes) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder packing, target;
    const std::string dir = target / "Notes", notes = dir + "\\notes.txt";
    PackedApp app{"Notes_Gardees", "Notes 1.0", target.Path(), "Notes", "", true,
                  {{"n.exe", ""}, {"notes.txt", ""}}};
    ASSERT_EQ("", InstallThroughWizard(packing, app, {PatternBytes(600, 16), "notes"}, dir));
    ASSERT_TRUE(DeleteFileA(notes.c_str()));
    ASSERT_TRUE(CreateDirectoryA(notes.c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(notes + "\\mien.txt", "à moi"));
    const DWORD marked = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;
    ASSERT_TRUE(SetFileAttributesA(notes.c_str(), marked));
    // What the file system keeps of them (Wine keeps no read-only flag on a folder).
    const DWORD before = Attributes(notes);
    ASSERT_TRUE(before & FILE_ATTRIBUTE_HIDDEN);

    ASSERT_NO_FATAL_FAILURE(RemoveAll(dir + "\\uninst.exe", "Notes 1.0"));
    EXPECT_FALSE(FileExists(dir + "\\n.exe"));
    std::string mine;
    EXPECT_TRUE(ReadWholeFile(notes + "\\mien.txt", &mine) && mine == "à moi");
    EXPECT_EQ(before, Attributes(notes));
    SetFileAttributesA(notes.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveUninstallKey("Notes_Gardees");
}

// A folder typed with a trailing backslash: one backslash in every path formed from it.
TEST(OneInstallation, ATrailingBackslashIsNotDoubled) {
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder packing, target;
    const std::string dir = target / "Barre";
    PackedApp app{"Barre_Finale", "Barre 1.0", target.Path(), "Autre", "", true, {{"b.exe", ""}}};
    ASSERT_EQ("", InstallThroughWizard(packing, app, {PatternBytes(700, 15)}, dir + "\\"));
    EXPECT_EQ("\"" + dir + "\\uninst.exe\"", UninstallText("Barre_Finale", "UninstallString"));
    EXPECT_EQ(dir + "\\uninst.exe", UninstallText("Barre_Finale", "DisplayIcon"));
    EXPECT_EQ(dir, UninstallText("Barre_Finale", "InstallLocation"));
    EXPECT_EQ(std::vector<std::string>({"D " + dir, "F " + dir + "\\b.exe"}),
              EmbeddedLogItems(dir + "\\uninst.exe"));
    ASSERT_NO_FATAL_FAILURE(RemoveAll(dir + "\\uninst.exe", "Barre 1.0"));
    EXPECT_FALSE(FolderExists(dir));
    EXPECT_FALSE(UninstallKeyExists("Barre_Finale"));
}

}  // namespace
