// Links a standard user can plant (a junction in a folder of theirs; under Wine a Unix
// symbolic link in drive_c stands for it) never carry an elevated setup's writes, undo or
// journal elsewhere: the folder they lead to (under C:\windows here, a protected folder on
// Windows) stays byte for byte as it was, and the setup names what it refused.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "faults_support.h"
#include "message_box_watcher.h"
#include "native_process.h"

namespace {

const char kCopyFailed[] = "On ne peut pas copier le fichier :\n";
const char kThroughLink[] =
    "Ce chemin passe par un lien (jonction, point de montage ou lien symbolique) qui mène ailleurs : le "
    "programme d'installation n'écrit rien à travers un lien, et n'a rien écrit à cet endroit.";
const char kJournalFailed[] = "On ne peut pas écrire le journal de l'installation :\n";
const char kUntrustedFolder[] =
    "Le dossier de ce journal n'est pas réservé aux administrateurs : c'est un lien, ou d'autres utilisateurs "
    "peuvent le modifier. Le programme d'installation ne s'en sert pas. Un administrateur doit le supprimer ; "
    "il sera recréé à la prochaine installation.";

std::string WindowsFolder() {
    char windows[MAX_PATH] = {};
    GetSystemWindowsDirectoryA(windows, sizeof windows);
    return windows;
}

// A folder of the test's with files of its own, removed with them at the end (the test
// takes its links out first: none is ever followed by the removal).
class OwnFolder {
public:
    OwnFolder(const std::string& at, const std::map<std::string, std::string>& files) : path(at) {
        DeleteTree(path);
        EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
        for (const auto& file : files) {
            if (file.second == "<folder>") {
                EXPECT_TRUE(CreateDirectoryA((path + "\\" + file.first).c_str(), nullptr)) << file.first;
            } else {
                EXPECT_TRUE(WriteWholeFile(path + "\\" + file.first, file.second)) << file.first;
            }
        }
    }
    ~OwnFolder() { DeleteTree(path); }
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;
    std::map<std::string, std::string> Contents() const { return FolderContents(path); }
    const std::string path;
};

// A link planted at `at`, taken out natively at the end (the link only, never its target).
class PlantedLink {
public:
    PlantedLink(const std::string& target, const std::string& at) : link(at) {
        planted = MakeUnixLink(target, at);
    }
    ~PlantedLink() { Remove(); }
    PlantedLink(const PlantedLink&) = delete;
    PlantedLink& operator=(const PlantedLink&) = delete;
    void Remove() {
        std::string output;
        const std::string native = NativePath(link);
        if (planted && !native.empty()) RunNativeProgram({"rm", "-f", native}, &output);
        planted = false;
    }
    bool planted = false;

private:
    std::string link;
};

// C:\Jeux, made for the test when missing and removed after when left empty.
class GamesFolder {
public:
    GamesFolder() { CreateDirectoryA(path.c_str(), nullptr); }
    ~GamesFolder() { RemoveDirectoryA(path.c_str()); }
    const std::string path = "C:\\Jeux";
};

}  // namespace

// Reproduction: an existing C:\Jeux\App2 whose Documentation is a link to a protected
// folder. Whichever of the setup's writes meets the link first (a file it replaces, a new
// file, a sub-folder it makes), the step stops there with a message naming the item.
TEST(Links, AnInstallationWritesNothingThroughALinkInItsFolder) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // after programme.exe
        std::string refused;  // below the installation folder
    };
    const Case cases[] = {
        {"un fichier remplacé", {{"guide.txt", "Documentation"}, {"nouveau.txt", "Documentation"}},
         "Documentation\\guide.txt"},
        {"un fichier nouveau", {{"nouveau.txt", "Documentation"}, {"guide.txt", "Documentation"}},
         "Documentation\\nouveau.txt"},
        {"un sous-dossier", {{"grande.png", "Documentation\\images"}}, "Documentation\\images"},
    };
    GamesFolder games;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnFolder victim(WindowsFolder() + "\\Victime2", {{"guide.txt", "le guide du système"},
                                                          {"autre.txt", "un autre fichier du système"}});
        OwnFolder installDir(games.path + "\\App2", {{"lisez-moi.txt", "à l'utilisateur"}});
        PlantedLink link(victim.path, installDir.path + "\\Documentation");
        ASSERT_TRUE(link.planted);
        const auto before = victim.Contents();
        const auto installedBefore = FolderContents(installDir.path);

        TempFolder folder;
        PackedApp app{"Liens_Installation", "Liens Installation 1.0", games.path, "App2", "", true,
                      {{"programme.exe", ""}}};
        std::vector<std::string> contents{PatternBytes(5000, 7)};
        for (const auto& file : c.files) {
            app.files.push_back(file);
            contents.push_back("les octets de " + file.first);
        }
        ASSERT_FALSE(PackWithFiles(folder, app, contents).empty());
        SetupProcess process(folder / "setup.exe");
        WizardDriver wizard;
        ASSERT_TRUE(wizard.Attach("Installation : Liens_Installation", process.Id()));
        ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, installDir.path));
        std::string text;
        ASSERT_TRUE(wizard.AnswerMessageBox(IDOK, &text, 120000));
        EXPECT_EQ(kCopyFailed + installDir.path + "\\" + c.refused + "\n\n" + kThroughLink, text);
        ASSERT_NO_FATAL_FAILURE(QuitAfterFailure(wizard, &process));

        EXPECT_EQ(before, victim.Contents());
        EXPECT_EQ(installedBefore, FolderContents(installDir.path));  // programme.exe taken back
        EXPECT_FALSE(UninstallKeyExists("Liens_Installation"));
        link.Remove();
    }
}

// Reproduction: a run stopped part-way (killed, or abandoned after a copy failure and
// "Quitter"), a sub-folder it wrote in replaced meanwhile by a link to a protected folder
// holding files of the same names, the kept file's guessed name included. The undo reaches
// nothing through the link: the victim stays as it was, and the file that could not be put
// back is named.
TEST(Links, AnUndoReachesNothingThroughALink) {
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "tué" : "abandonné");
        GamesFolder games;
        OwnFolder victim(WindowsFolder() + "\\Victime3", {{"guide.txt", "le guide du système"},
                                                          {"aide.txt", "l'aide du système"}});
        // The user's own guide.txt, which the run keeps aside, and a folder where the
        // payload's last file goes, which stops the copy.
        OwnFolder installDir(games.path + "\\App3", {{"Documentation", "<folder>"},
                                                     {"Documentation\\guide.txt", "mes notes"},
                                                     {"zz", "<folder>"},
                                                     {"zz\\bloque.txt", "<folder>"}});
        TempFolder folder;
        PackedApp app{"Liens_Annulation", "Liens Annulation 1.0", games.path, "App3", "", true,
                      {{"programme.exe", ""}, {"guide.txt", "Documentation"}, {"aide.txt", "Documentation"},
                       {"bloque.txt", "zz"}}};
        ASSERT_FALSE(PackWithFiles(folder, app, {PatternBytes(5000, 8), "Guide", "Aide", "jamais écrit"}).empty());
        SetupProcess process(folder / "setup.exe");
        WizardDriver wizard;
        ASSERT_TRUE(wizard.Attach("Installation : Liens_Annulation", process.Id()));
        ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, installDir.path));
        ASSERT_NE(nullptr, wizard.WaitForMessageBox(120000));

        // While the failure box is up: the real Documentation moved aside, the victim given
        // a file of the kept name, and a link put in its place.
        const std::string documentation = installDir.path + "\\Documentation";
        const std::vector<std::string> kept = FolderEntries(documentation);
        ASSERT_EQ(3u, kept.size()) << "aide.txt, guide.txt and the user's guide.txt kept aside";
        std::string keptName;
        for (const std::string& name : kept)
            if (name.compare(0, 2, "~k") == 0) keptName = name;
        ASSERT_FALSE(keptName.empty());
        ASSERT_TRUE(WriteWholeFile(victim.path + "\\" + keptName, "un fichier du système au nom deviné"));
        ASSERT_TRUE(MoveFileA(documentation.c_str(), (documentation + ".vraie").c_str()));
        PlantedLink link(victim.path, documentation);
        ASSERT_TRUE(link.planted);
        const auto before = victim.Contents();

        std::string text;
        if (killed) {
            HANDLE handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process.Id());
            ASSERT_NE(nullptr, handle);
            TerminateProcess(handle, 9);
            WaitForSingleObject(handle, 60000);
            CloseHandle(handle);
            SetupProcess next(folder / "setup.exe");
            HWND box = WaitForProcessDialog(next.Id(), 60000);
            ASSERT_NE(nullptr, box);
            text = MessageBoxText(box);
            PressDialogButton(box, IDOK);
            ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));  // the box bears the wizard's title
            WizardDriver again;
            ASSERT_TRUE(again.Attach("Installation : Liens_Annulation", next.Id()));
            ASSERT_TRUE(again.WaitForPage(kWelcome));
            ASSERT_NO_FATAL_FAILURE(QuitWithYes(again, &next));
        } else {
            ASSERT_TRUE(wizard.AnswerMessageBox(IDOK, &text));
            ASSERT_TRUE(WaitUntil([&] { return !wizard.WaitForOtherDialog(0) && wizard.ButtonEnabled(IDC_NEXT); }));
            ASSERT_TRUE(wizard.Press(IDCANCEL));
            ASSERT_TRUE(wizard.AnswerMessageBox(IDYES, &text));
            ASSERT_TRUE(wizard.AnswerMessageBox(IDOK, &text));
            EXPECT_TRUE(process.WaitForExit());
        }
        EXPECT_NE(std::string::npos, text.find(documentation + "\\guide.txt\n")) << text;
        EXPECT_EQ(before, victim.Contents());
        EXPECT_FALSE(FileExists(installDir.path + "\\programme.exe"));
        EXPECT_FALSE(UninstallKeyExists("Liens_Annulation"));
        link.Remove();
        DeleteTree(documentation + ".vraie");
    }
}

// Reproduction: the journals' folder replaced by a link to a folder a user chose. The
// setup refuses to write its journal there, and so to install, with a message naming it.
// The journals' folder moved aside for one test, and back at its end whatever happened.
class JournalsMovedAside {
public:
    JournalsMovedAside() : existed(FolderExists(journals)) {
        if (existed) moved = MoveFileA(journals.c_str(), aside.c_str()) != FALSE;
    }
    ~JournalsMovedAside() {
        if (moved) MoveFileA(aside.c_str(), journals.c_str());
    }
    JournalsMovedAside(const JournalsMovedAside&) = delete;
    JournalsMovedAside& operator=(const JournalsMovedAside&) = delete;
    bool Ready() const { return !existed || moved; }
    const std::string journals = WindowsFolder() + "\\Journaux d'installation";

private:
    const std::string aside = journals + ".mis de côté";
    bool existed;
    bool moved = false;
};

TEST(Links, AJournalFolderThatIsALinkIsRefused) {
    JournalsMovedAside journals;
    ASSERT_TRUE(journals.Ready());
    OwnFolder victim(WindowsFolder() + "\\Victime7", {{"note.txt", "à personne"}});
    PlantedLink link(victim.path, journals.journals);
    ASSERT_TRUE(link.planted);
    const auto before = victim.Contents();
    TempFolder folder, target;
    const std::string installDir = target / "App7";
    PackedApp app{"Liens_Journal", "Liens Journal 1.0", target.Path(), "App7", "", true, {{"programme.exe", ""}}};
    ASSERT_FALSE(PackWithFiles(folder, app, {PatternBytes(3000, 9)}).empty());
    SetupProcess process(folder / "setup.exe");
    WizardDriver wizard;
    ASSERT_TRUE(wizard.Attach("Installation : Liens_Journal", process.Id()));
    ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, installDir));
    std::string text;
    ASSERT_TRUE(wizard.AnswerMessageBox(IDOK, &text, 120000));
    EXPECT_TRUE(StartsWith(text, kJournalFailed + journals.journals + "\\")) << text;
    EXPECT_NE(std::string::npos, text.find(std::string(".jnl\n\n") + kUntrustedFolder)) << text;
    ASSERT_NO_FATAL_FAILURE(QuitAfterFailure(wizard, &process));
    EXPECT_EQ(before, victim.Contents());
    EXPECT_FALSE(FolderExists(installDir));
    EXPECT_FALSE(UninstallKeyExists("Liens_Journal"));
}
