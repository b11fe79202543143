// RunInstallation: the two refusals, and whole installations in the host process: the log
// embedded into uninst.exe, the uninstall key, Cancel, a dialog that cannot be shown, and
// a SetupDir that cannot take the log file.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "common/text.h"
#include "common/uninstall_log.h"
#include "engine/installation.h"
#include "engine/journal.h"
#include "engine_support.h"
#include "message_box_watcher.h"
#include "model/globals.h"
#include "model/setup_object.h"
#include "resource_names.h"

namespace {

const char kTitle[] = "Installation : Complète";

struct Installation {
    TempFolder folder;
    std::string appName = UniqueName("Mon_App");
    std::string installDir = folder / "Program Files\\Mon App";
    std::string setupDir = folder / "Setup";
    std::vector<PayloadFile> files;

    explicit Installation(size_t fileCount) {
        CreateDirectoryA(setupDir.c_str(), nullptr);
        for (size_t i = 0; i < fileCount; ++i)
            files.push_back({"", "f" + std::to_string(i) + ".dat", SampleBytes(500 + i, unsigned(i))});
    }
    ~Installation() { RemoveUninstallKey(appName); }

    std::string Job() const {
        return std::string("step=install\nTitle=") + kTitle + "\nNoShortcuts=1\nAppName=" +
               appName + "\nDisplayName=Mon App 1.0\nExtraString=fin du journal\nInstallDir=" +
               installDir + "\nSetupDir=" + setupDir + "\n" + FileLines(files);
    }
    std::string Host() const {
        std::string payload = JoinBytes(files);
        return MakeHost(folder, &payload);
    }
    std::string Uninstaller() const { return installDir + "\\uninst.exe"; }

    // The items a complete copy into the new InstallDir records: its new parent first.
    std::vector<RecordedItem> CopiedItems() const {
        std::vector<RecordedItem> items{{1, folder / "Program Files"}, {1, installDir}};
        for (const PayloadFile& file : files) items.push_back({0, installDir + "\\" + file.name});
        return items;
    }
};

std::vector<RecordedItem> Items(const TList<InstalledItem>& list) {
    std::vector<RecordedItem> items;
    for (auto* node = list.First(); node; node = node->next)
        items.push_back({node->value.isFolder, node->value.path});
    return items;
}

// The log embedded into an installed uninst.exe: its bytes and its items.
bool EmbeddedLog(const std::string& uninstaller, std::string* bytes,
                 std::vector<RecordedItem>* items) {
    if (!ReadResource(uninstaller, kDataResourceType, kUninstallLogResourceName, bytes)) return false;
    TList<InstalledItem> list;
    UninstallLogNames names;
    if (!ParseUninstallLog(bytes->data(), bytes->size(), &names, &list)) return false;
    *items = Items(list);
    return true;
}


const std::vector<std::string> kNothing;

uint32_t Count(const std::string& log) {
    uint32_t count = 0;
    std::memcpy(&count, log.data() + 520, 4);
    return count;
}

}  // namespace

TEST(RunInstallation, TwentyFilesEndWithTheLogInsideUninstAndTheKeyRegistered) {
    Installation setup(20);
    ASSERT_TRUE(RanQuietly(RunHost(setup.Host(), setup.Job()), 1));

    std::string log;
    std::vector<RecordedItem> items;
    ASSERT_TRUE(EmbeddedLog(setup.Uninstaller(), &log, &items));
    // The two folders made (InstallDir and its parent), then the 20 files.
    EXPECT_EQ(784u + 264u * 22, log.size());
    EXPECT_EQ(22u, Count(log));
    EXPECT_STREQ(setup.appName.c_str(), log.data());
    EXPECT_STREQ("Mon App 1.0", log.data() + 260);
    EXPECT_STREQ("fin du journal", log.data() + 524 + 264 * 22);
    EXPECT_EQ(setup.CopiedItems(), items);  // uninst.exe is never an item
    // Nothing beside the setup program: the log is embedded from memory.
    EXPECT_EQ(kNothing, FolderEntries(setup.setupDir));

    std::string value;
    ASSERT_TRUE(ReadUninstallValue(setup.appName, "DisplayName", &value));
    EXPECT_EQ(std::string("Mon App 1.0", 12), value);
    ASSERT_TRUE(ReadUninstallValue(setup.appName, "UninstallString", &value));
    EXPECT_EQ("\"" + setup.Uninstaller() + "\"" + std::string(1, '\0'), value);
}

struct CancelCase {
    const char* name;
    int position;  // files completed when Cancel arrives
    const char* by;
};

class CancelledInstallation : public testing::TestWithParam<CancelCase> {};

// Cancel arrives while the worker closes the given file, before it looks at the
// next one: that file stays complete and recorded, the later ones are never written.
TEST_P(CancelledInstallation, KeepsTheCopiedFilesAndMakesNothingRemovable) {
    const CancelCase& c = GetParam();
    Installation setup(5);
    HostRun run = RunHost(setup.Host(), setup.Job() + "cancelAt=" + std::to_string(c.position) +
                                            "\ncancelBy=" + c.by + "\n");
    ASSERT_TRUE(RanQuietly(run, 0));
    std::vector<RecordedItem> expected = setup.CopiedItems();
    expected.resize(2 + c.position);
    EXPECT_EQ(expected, run.items);
    for (size_t i = 0; i < setup.files.size(); ++i) {
        std::string target = setup.installDir + "\\" + setup.files[i].name;
        std::string bytes;
        if (static_cast<int>(i) < c.position) {
            EXPECT_TRUE(ReadWholeFile(target, &bytes) && bytes == setup.files[i].bytes) << target;
        } else {
            EXPECT_FALSE(FileExists(target)) << target;
        }
    }
    EXPECT_FALSE(FileExists(setup.Uninstaller()));
    EXPECT_EQ(kNothing, FolderEntries(setup.setupDir));
    EXPECT_FALSE(UninstallKeyExists(setup.appName));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CancelledInstallation,
    testing::Values(CancelCase{"ThirdFileByButton", 3, "command"},
                    CancelCase{"ThirdFileByCloseBox", 3, "close"},
                    CancelCase{"FirstFileByButton", 1, "command"}),
    [](const testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

namespace {

BOOL CALLBACK FirstLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR found) {
    *reinterpret_cast<WORD*>(found) = language;
    return FALSE;
}

// Replaces dialog 101 of an executable on disk by one whose control class does not exist,
// so that the dialog cannot be created. (Wine's UpdateResource cannot delete a resource.)
bool BreakProgressDialog(const std::string& exe) {
    WORD language = 0xFFFF;
    if (HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        EnumResourceLanguagesA(module, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(101), FirstLanguage,
                               reinterpret_cast<LONG_PTR>(&language));
        FreeLibrary(module);
    }
    if (language == 0xFFFF) return false;
    std::vector<WORD> words(12, 0);  // DLGTEMPLATE, no menu, standard class, no title
    DLGTEMPLATE header = {WS_POPUP, 0, 1, 0, 0, 100, 20};
    std::memcpy(words.data(), &header, sizeof header);
    std::vector<WORD> item(9, 0);
    DLGITEMTEMPLATE control = {WS_CHILD | WS_VISIBLE, 0, 0, 0, 10, 10, 1};
    std::memcpy(item.data(), &control, sizeof control);
    for (const wchar_t* c = L"NoSuchClass"; *c; ++c) item.push_back(static_cast<WORD>(*c));
    item.insert(item.end(), {0, 0, 0});  // end of class, no text, no creation data
    words.insert(words.end(), item.begin(), item.end());

    HANDLE update = BeginUpdateResourceA(exe.c_str(), FALSE);
    return update &&
           UpdateResourceA(update, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(101), language,
                           words.data(), static_cast<DWORD>(words.size() * sizeof(WORD))) &&
           EndUpdateResourceA(update, FALSE);
}

}  // namespace

TEST(RunInstallation, AProgressDialogThatCannotBeShownIsAFailedCopy) {
    Installation setup(2);
    std::string host = setup.Host();
    ASSERT_TRUE(BreakProgressDialog(host));
    ASSERT_TRUE(RanQuietly(RunHost(host, setup.Job()), 0));
    EXPECT_FALSE(FileExists(setup.Uninstaller()));
    EXPECT_FALSE(UninstallKeyExists(setup.appName));
}

// A SetupDir that takes no file (a CD, a read-only share; here a folder that is not
// there) changes nothing: the log is embedded from memory, and no file of it is left in
// the temporary folder either.
TEST(RunInstallation, ASetupDirThatTakesNoFileNeedsNoLogFile) {
    Installation setup(3);
    std::string temp = setup.folder / "tmp";
    ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
    setup.setupDir = setup.folder / "absent";
    ASSERT_TRUE(RanQuietly(RunHost(setup.Host(), setup.Job(), {}, temp), 1));

    std::string log;
    std::vector<RecordedItem> items;
    ASSERT_TRUE(EmbeddedLog(setup.Uninstaller(), &log, &items));
    EXPECT_EQ(784u + 264u * 5, log.size());
    EXPECT_EQ(setup.CopiedItems(), items);
    EXPECT_EQ(kNothing, FolderEntries(temp));
}

// The log cannot be embedded (under Wine the resource update writes through the temporary
// folder, here absent): one message says so with the system's reason, the wizard's answer
// is 0 (no success page), and no entry is registered for an uninstaller without log.
TEST(RunInstallation, ALogThatCannotBeEmbeddedIsReportedAndNothingRegistered) {
    Installation setup(2);
    setup.setupDir = setup.folder / "absent";
    HostRun run = RunHost(setup.Host(), setup.Job(), {}, setup.folder / "absent too");

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.result);
    ASSERT_EQ(1u, run.boxes.size());
    EXPECT_EQ(kTitle, run.boxes[0].caption);
    const std::string step = "On ne peut pas enregistrer la liste des fichiers installés dans :\n";
    EXPECT_EQ(step, run.boxes[0].text.substr(0, step.size()));
    EXPECT_GT(run.boxes[0].text.size(), step.size());  // the system's reason follows
    // The copied files only: neither an uninst.exe without its log nor the staged copy
    // ("~u*.tmp") it was to be made from.
    std::vector<std::string> copied;
    for (const PayloadFile& file : setup.files) copied.push_back(file.name);
    EXPECT_FALSE(FileExists(setup.Uninstaller()));
    EXPECT_EQ(copied, FolderEntries(setup.installDir));
    EXPECT_FALSE(UninstallKeyExists(setup.appName));
}

// A user's own file named Temp_002.log, beside the setup program, is neither read,
// overwritten nor deleted.
TEST(RunInstallation, AUserFileNamedTemp002LogSurvives) {
    Installation setup(2);
    const std::string mine = setup.setupDir + "\\Temp_002.log";
    ASSERT_TRUE(WriteWholeFile(mine, "mes notes"));
    ASSERT_TRUE(RanQuietly(RunHost(setup.Host(), setup.Job()), 1));
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(mine, &bytes) && bytes == "mes notes");
    EXPECT_EQ(std::vector<std::string>{"Temp_002.log"}, FolderEntries(setup.setupDir));
    std::string log;
    std::vector<RecordedItem> items;
    ASSERT_TRUE(EmbeddedLog(setup.Uninstaller(), &log, &items));
    EXPECT_EQ(setup.CopiedItems(), items);
}

struct StepFailure {
    const char* name;
    const char* blocked;  // a folder made in InstallDir under this name blocks a step
    const char* message;  // the message's start; the path and the reason follow
};

class FailedStep : public testing::TestWithParam<StepFailure> {};

// A copy that cannot write a file, or an uninst.exe that cannot be written: one message
// naming the step, the file and the system's reason; the answer is 0; nothing registered.
TEST_P(FailedStep, IsReportedOnceWithItsReasonAndIsNoSuccess) {
    const StepFailure& c = GetParam();
    Installation setup(3);
    ASSERT_TRUE(CreateDirectoryA((setup.folder / "Program Files").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(setup.installDir.c_str(), nullptr));
    const std::string blocked = setup.installDir + "\\" + c.blocked;
    ASSERT_TRUE(CreateDirectoryA(blocked.c_str(), nullptr));
    HostRun run = RunHost(setup.Host(), setup.Job());

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.result);
    ASSERT_EQ(1u, run.boxes.size());
    EXPECT_EQ(kTitle, run.boxes[0].caption);
    const std::string start = std::string(c.message) + blocked + "\n\n";
    EXPECT_EQ(start, run.boxes[0].text.substr(0, start.size()));
    EXPECT_GT(run.boxes[0].text.size(), start.size());
    EXPECT_FALSE(UninstallKeyExists(setup.appName));
    EXPECT_EQ(kNothing, FolderEntries(setup.setupDir));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedStep,
    testing::Values(
        StepFailure{"CopyOfTheSecondFile", "f1.dat", "On ne peut pas copier le fichier :\n"},
        StepFailure{"Uninstaller", "uninst.exe",
                    "On ne peut pas créer le programme de désinstallation :\n"}),
    [](const testing::TestParamInfo<StepFailure>& info) { return info.param.name; });

// Abandoned after a cancelled copy: every folder this run made (the missing parents of
// InstallDir included) and every file it created go; a file that was there before the run
// comes back with its own bytes (it was kept aside), and its folder stays.
TEST(RunInstallation, AnAbandonedCopyTakesBackOnlyWhatTheRunCreated) {
    Installation fresh(4);
    fresh.installDir = fresh.folder / "Nouveau\\Program Files\\Mon App";
    HostRun run = RunHost(fresh.Host(), fresh.Job() + "cancelAt=2\nabandon=1\n");
    ASSERT_TRUE(RanQuietly(run, 0));
    // The log's list itself is left as the copy made it: three folders, two files.
    EXPECT_EQ(5u, run.items.size());
    EXPECT_FALSE(FolderExists(fresh.folder / "Nouveau"));

    Installation kept(4);
    ASSERT_TRUE(CreateDirectoryA((kept.folder / "Program Files").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(kept.installDir.c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(kept.installDir + "\\f0.dat", "à moi"));
    ASSERT_TRUE(WriteWholeFile(kept.installDir + "\\notes.txt", "à moi aussi"));
    run = RunHost(kept.Host(), kept.Job() + "cancelAt=3\nabandon=1\n");
    ASSERT_TRUE(RanQuietly(run, 0));
    EXPECT_EQ((std::vector<std::string>{"f0.dat", "notes.txt"}), FolderEntries(kept.installDir));
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(kept.installDir + "\\f0.dat", &bytes));
    EXPECT_EQ("à moi", bytes);
}

// A file that another program makes where the copy goes after the plan found none there
// (the copy then creates its file new, which fails): it is kept aside like a file the plan
// found, comes back when the run is abandoned, and goes when the run succeeds.
TEST(RunInstallation, AFileThatAppearsAfterThePlanIsKeptAsideLikeAnyOther) {
    for (bool abandon : {true, false}) {
        SCOPED_TRACE(abandon ? "abandoned" : "succeeded");
        Installation setup(4);
        const std::string appeared = setup.installDir + "\\f2.dat";
        std::string job = setup.Job() + "appearAt=2|" + appeared + "\n";
        if (abandon) job += "cancelAt=3\nabandon=1\n";
        HostRun run = RunHost(setup.Host(), job);
        ASSERT_TRUE(RanQuietly(run, abandon ? 0 : 1));
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(appeared, &bytes));
        if (abandon) {
            EXPECT_EQ("apparu", bytes);
            EXPECT_EQ((std::vector<std::string>{"f2.dat"}), FolderEntries(setup.installDir));
        } else {
            EXPECT_EQ(setup.files[2].bytes, bytes);
            EXPECT_EQ((std::vector<std::string>{"f0.dat", "f1.dat", "f2.dat", "f3.dat", "uninst.exe"}),
                      FolderEntries(setup.installDir))
                << "a kept file was left behind";
        }
    }
}

// The kept name planned for a file of the user's, taken by another program after the plan:
// the user's file is never renamed over it, the copy stops there, and the abandon leaves
// both files as they are.
TEST(RunInstallation, AKeptNameTakenAfterThePlanStopsTheCopyAndLosesNothing) {
    Installation setup(4);
    ASSERT_TRUE(CreateDirectoryA((setup.folder / "Program Files").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(setup.installDir.c_str(), nullptr));
    const std::string users = setup.installDir + "\\f2.dat";
    ASSERT_TRUE(WriteWholeFile(users, "à moi"));
    HostRun run = RunHost(setup.Host(), setup.Job() + "keptTakenAt=1|2\nabandon=1\n");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.result);
    ASSERT_EQ(1u, run.boxes.size());
    EXPECT_EQ(0u, run.boxes[0].text.find("On ne peut pas copier le fichier :\n" + users + "\n\n"))
        << run.boxes[0].text;
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(users, &bytes));
    EXPECT_EQ("à moi", bytes);
    const std::vector<std::string> left = FolderEntries(setup.installDir);
    ASSERT_EQ(2u, left.size());
    EXPECT_EQ("f2.dat", left[0]);
    ASSERT_EQ(0u, left[1].find("~k"));
    EXPECT_TRUE(ReadWholeFile(setup.installDir + "\\" + left[1], &bytes));
    EXPECT_EQ("pris", bytes);
}

// Abandoned after an uninst.exe that could not be placed: the shortcuts and the group
// folders this run made go with the files; the run's log items list them.
TEST(RunInstallation, AnAbandonedInstallationTakesBackItsShortcutsAndGroupFolders) {
    Installation setup(2);
    const std::string group = UniqueName("Groupe Abandon") + "\\Sous-groupe";
    ASSERT_TRUE(CreateDirectoryA((setup.folder / "Program Files").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(setup.installDir.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((setup.installDir + "\\uninst.exe").c_str(), nullptr));
    std::string job = setup.Job();
    job.replace(job.find("NoShortcuts=1"), 13, "NoShortcuts=0");
    job += "GroupName=" + group + "\nDesktopShortcut=1\nStartMenuShortcut=1\nProgramsShortcut=1\n"
           "abandon=1\n";
    HostRun run = RunHost(setup.Host(), job);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.result);
    ASSERT_EQ(1u, run.boxes.size());

    std::vector<std::string> links, groups;
    for (const RecordedItem& item : run.items) {
        if (item.path.size() > 4 && item.path.substr(item.path.size() - 4) == ".lnk")
            links.push_back(item.path);
        if (item.path.find(group.substr(0, group.find('\\'))) != std::string::npos &&
            item.flag == 1)
            groups.push_back(item.path);
    }
    EXPECT_EQ(3u, links.size());
    EXPECT_EQ(4u, groups.size());  // the group and its sub-group, in both menus
    for (const RecordedItem& item : run.items) EXPECT_FALSE(FileExists(item.path)) << item.path;
    for (const std::string& folder : groups) EXPECT_FALSE(FolderExists(folder)) << folder;
    EXPECT_EQ(std::vector<std::string>{"uninst.exe"}, FolderEntries(setup.installDir));
}

// A registration refused by the registry (here a key name longer than it takes): no
// success, one message with the reason, and abandoning takes uninst.exe back.
TEST(RunInstallation, ARefusedRegistrationIsNoSuccessAndIsTakenBack) {
    Installation setup(2);
    setup.appName = std::string(300, 'R');
    HostRun run = RunHost(setup.Host(), setup.Job() + "abandon=1\n");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.result);
    ASSERT_EQ(1u, run.boxes.size());
    const std::string start =
        "On ne peut pas inscrire Mon App 1.0 dans la liste des programmes installés.\n\n";
    EXPECT_EQ(start, run.boxes[0].text.substr(0, start.size()));
    EXPECT_FALSE(FolderExists(setup.installDir));
    EXPECT_EQ(kNothing, FolderEntries(setup.setupDir));
}

struct RefusalCase {
    const char* name;
    const char* installDir;  // "*" stands for a new folder below the test's own
    uint32_t noShortcuts;
    const char* group;
    const char* message;
};

const char kNoFolder[] = "Séléctionnez un dossier d'installation des fichiers.";
const char kNoGroup[] = "Saisissez un nom de groupe pour votre application.";
const char kNotAbsolute[] =
    "Saisissez le chemin complet du dossier d'installation, avec sa lettre de lecteur "
    "(par exemple C:\\Program Files\\Application).";
const char kForbidden[] =
    "Le nom du dossier d'installation ne doit pas contenir les caractères / : * ? \" < > |.";
const char kTooLong[] =
    "Le chemin du dossier d'installation est trop long pour les fichiers à installer.\n"
    "Choisissez un dossier dont le chemin est plus court.";
const char kBadGroup[] =
    "Le nom de groupe doit être un nom de dossier du menu Démarrer, sans lettre de lecteur, "
    "sans \\ au début, sans dossier « . » ou « .. » et sans les caractères / : * ? \" < > |.";

class Refusal : public testing::TestWithParam<RefusalCase> {};

// In this test program there is no payload: a run that passes the checks reaches the
// worker's "Pas de fichiers à extraire.", which proves that no check refused it.
TEST_P(Refusal, ShowsItsMessageAndDoesNothing) {
    const RefusalCase& c = GetParam();
    g_hInstance = GetModuleHandleA(nullptr);
    InitCommonControls();
    CopyText(g_wizardTitle, sizeof g_wizardTitle, kTitle);
    TempFolder folder;
    std::string installDir = std::string(c.installDir) == "*" ? folder / "App" : c.installDir;
    // "long<n>": a folder of n characters (240 without a number).
    if (std::string(c.installDir).compare(0, 4, "long") == 0) {
        size_t length = c.installDir[4] ? std::stoul(c.installDir + 4) : 240;
        installDir = folder.Path() + "\\" + std::string(length - folder.Path().size() - 1, 'L');
    }
    CSetup setup;
    CopyText(setup.SetupStrings.InstallDir, kPathSize, installDir.c_str());
    CopyText(setup.SetupStrings.GroupName, kPathSize, c.group);
    setup.SetupOptions.NoShortcuts = c.noShortcuts;
    FileEntry entry = {};
    CopyText(entry.name, kPathSize, "prog.exe");
    CopyText(entry.folder, kPathSize, "un sous-dossier");  // 24 characters with the name
    setup.FileList.Append(&entry);

    MessageBoxWatcher watcher(kTitle, IDOK);
    RunJournal journal;
    EXPECT_EQ(0, RunInstallation(&setup, &journal, nullptr));
    ASSERT_TRUE(watcher.Answered());
    EXPECT_EQ(c.message, watcher.Text());
    EXPECT_EQ(0, setup.InstalledItemList.Count());
    EXPECT_FALSE(FolderExists(installDir));
    journal.Close(true);  // a run that reached the copy announced it; no next start takes it back
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    testing::Values(
        RefusalCase{"NoFolder", "", 0, "Groupe", kNoFolder},
        RefusalCase{"NoFolderWithoutShortcuts", "", 1, "", kNoFolder},
        RefusalCase{"NoGroup", "*", 0, "", kNoGroup},
        RefusalCase{"NoGroupNeededWithoutShortcuts", "*", 1, "", "Pas de fichiers à extraire."},
        RefusalCase{"RelativeFolder", "Appli", 1, "", kNotAbsolute},
        RefusalCase{"DriveWithoutBackslash", "C:Appli", 1, "", kNotAbsolute},
        RefusalCase{"RootedWithoutDrive", "\\Appli", 1, "", kNotAbsolute},
        RefusalCase{"ServerWithoutShare", "\\\\serveur", 1, "", kNotAbsolute},
        RefusalCase{"MissingDrive", "Q:\\Appli", 1, "",
                    "Le lecteur Q:\\ est introuvable.\nSélectionnez un dossier d'installation sur "
                    "un autre lecteur."},
        RefusalCase{"ForbiddenCharacter", "C:\\Appli|x", 1, "", kForbidden},
        RefusalCase{"SecondColon", "C:\\Appli:x", 1, "", kForbidden},
        RefusalCase{"TooLongForTheFiles", "long", 1, "", kTooLong},
        // Its files would fit (233 + 1 + 24 = 258), but its sub-folder (233 + 1 + 15 = 249)
        // leaves CreateDirectoryA no room for an 8.3 name; 247 is the longest folder it makes.
        RefusalCase{"SubFolderLeavingNoRoomForAShortName", "long233", 1, "", kTooLong},
        RefusalCase{"SubFolderOfTheLongestLength", "long231", 1, "", "Pas de fichiers à extraire."},
        RefusalCase{"GroupClimbingOut", "*", 0, "..\\..\\x", kBadGroup},
        RefusalCase{"GroupWithDots", "*", 0, "Groupe\\.", kBadGroup},
        RefusalCase{"GroupWithColon", "*", 0, "a:b", kBadGroup},
        RefusalCase{"GroupWithDrive", "*", 0, "C:\\Groupe", kBadGroup},
        RefusalCase{"GroupFromTheRoot", "*", 0, "\\Groupe", kBadGroup},
        RefusalCase{"GroupWithStar", "*", 0, "Gr*upe", kBadGroup},
        RefusalCase{"NestedGroupAccepted", "*", 0, "Éditeur\\Groupe .net",
                    "Pas de fichiers à extraire."}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });
