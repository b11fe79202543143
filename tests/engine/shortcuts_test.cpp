// CreateShortcut through the real shell-link object: each .lnk is read back with
// IShellLinkA, the group folders and shortcuts are recorded, and the replace question.
#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "common/text.h"
#include "engine/journal.h"
#include "engine/kept_files.h"
#include "engine/shortcuts.h"
#include "engine_support.h"
#include "message_box_watcher.h"
#include "model/globals.h"
#include "model/setup_object.h"
#include "wait.h"

namespace {

// The caption of the wizard's message boxes; the constructor copies it into g_wizardTitle so that
// MessageBoxWatcher and WaitForDialog can find the replace question by this title.
const char kTitle[] = "Installation : Raccourcis";

// What LoadLink reads back from a .lnk: the stored target, the working directory and the
// description, for comparison with what CreateShortcut was given.
struct LinkContents {
    std::string target, folder, description;
};

// Initialises COM for its own call and uninitialises it before returning; true only when the
// shell-link object is created, its IPersistFile is obtained and the file loads, and on false
// `contents` is left untouched.
bool LoadLink(const std::string& path, LinkContents* contents) {
    CoInitialize(nullptr);
    bool loaded = false;
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Load(wide, STGM_READ))) {
            char text[MAX_PATH] = {};
            // SLGP_RAWPATH returns the target exactly as stored, without expanding environment
            // strings, so it can be compared with the install path as plain text.
            link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
            contents->target = text;
            link->GetWorkingDirectory(text, MAX_PATH);
            contents->folder = text;
            link->GetDescription(text, MAX_PATH);
            contents->description = text;
            loaded = true;
        }
        if (file) file->Release();
        link->Release();
    }
    CoUninitialize();
    return loaded;
}

std::string SpecialFolder(int csidl) {
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, csidl, nullptr, 0, path);
    return path;
}

// A CSetup whose program file exists, as after a copy; cleans the shortcuts it made.
struct ShortcutSetup {
    // Declared before installDir so it is constructed first: members initialise in declaration
    // order and installDir is built from it.
    TempFolder folder;
    std::string installDir = folder / "App";
    std::string appName = UniqueName("Mon_Application");
    std::string group = UniqueName("Groupe");
    CSetup setup;
    RunJournal journal;

    ShortcutSetup() {
        CopyText(g_wizardTitle, sizeof g_wizardTitle, kTitle);
        CreateDirectoryA(installDir.c_str(), nullptr);
        // The tests expect every link to target installDir\prog.exe, the first entry of the file
        // list, so a file stands there as after a copy.
        WriteWholeFile(installDir + "\\prog.exe", "MZ");
        CopyText(setup.SetupStrings.InstallDir, kPathSize, installDir.c_str());
        CopyText(setup.SetupStrings.DisplayName, kPathSize, "Mon Application 2.0");
        CopyText(setup.SetupStrings.GroupName, kPathSize, group.c_str());
        SetAppName(appName);
        setup.SetupOptions.NoShortcuts = 0;
        FileEntry first = {}, second = {};
        CopyText(first.name, kPathSize, "prog.exe");
        CopyText(second.folder, kPathSize, "doc");
        CopyText(second.name, kPathSize, "aide.txt");
        setup.FileList.Append(&first);
        setup.FileList.Append(&second);
        // The plan itself is dropped: Create builds a fresh PlannedShortcut for each call, and
        // only the prepared journal is kept.
        FinishPlan plan;
        journal.PlanFinish(&setup, &plan);  // the journal the shortcuts are recorded in
    }
    ~ShortcutSetup() {
        journal.Commit();  // the replaced shortcuts go, as after a finished run
        // Files go in a first pass and folders in a second, because RemoveDirectoryA fails on a
        // group folder that still holds its shortcut.
        for (auto* node = setup.InstalledItemList.First(); node; node = node->next)
            if (!node->value.isFolder) DeleteFileA(node->value.path);
        for (auto* node = setup.InstalledItemList.First(); node; node = node->next)
            if (node->value.isFolder) RemoveDirectoryA(node->value.path);
        // The desktop path is deleted by name too, which covers a file this setup never recorded,
        // such as the old one left there after a No.
        DeleteFileA(Path(CSIDL_COMMON_DESKTOPDIRECTORY, false).c_str());
    }
    // The shortcut of `kind` as a plan gives it to the step: at its place, a shortcut there
    // kept aside under a name announced then.
    int Create(int kind) {
        // Zero-initialisation leaves file.keptName empty, as a plan gives it when no shortcut
        // stood at the place; a place that ShortcutPlace refuses yields -1, kept apart from
        // CreateShortcut's own 0 and 1.
        PlannedShortcut planned = {};
        planned.kind = kind;
        if (!ShortcutPlace(&setup, kind, planned.folder, planned.file.path)) return -1;
        return CreateShortcut(&setup, &journal, nullptr, planned);
    }
    void SetAppName(const std::string& name) {
        appName = name;
        CopyText(setup.SetupStrings.AppName, kPathSize, name.c_str());
    }
    std::string Folder(int csidl, bool grouped) const {
        return SpecialFolder(csidl) + (grouped ? "\\" + group : "");
    }
    // With the default name, Path(CSIDL_COMMON_STARTMENU, true) gives the all-users Start menu
    // folder, then the group, then appName followed by ".lnk".
    std::string Path(int csidl, bool grouped, const std::string& name = "") const {
        return Folder(csidl, grouped) + "\\" + (name.empty() ? appName + ".lnk" : name);
    }
};

std::vector<RecordedItem> Items(const CSetup& setup) {
    std::vector<RecordedItem> items;
    for (auto* node = setup.InstalledItemList.First(); node; node = node->next)
        items.push_back({node->value.isFolder, node->value.path});
    return items;
}

// Pairs a shortcut kind with the all-users folder it should land in and whether it goes under the
// group folder.
struct KindCase {
    const char* name;
    int kind;
    int csidl;
    bool grouped;
};

class ShortcutKinds : public testing::TestWithParam<KindCase> {};

TEST_P(ShortcutKinds, PointAtTheProgramAndAreRecorded) {
    const KindCase& c = GetParam();
    ShortcutSetup s;
    EXPECT_EQ(1, s.Create(c.kind));

    std::string path = s.Path(c.csidl, c.grouped);
    std::vector<RecordedItem> expected;
    // For the menus the group folder is recorded before its shortcut; the desktop kind records
    // only the link.
    if (c.grouped) expected.push_back({1, s.Folder(c.csidl, true)});
    expected.push_back({0, path});
    EXPECT_EQ(expected, Items(s.setup));

    LinkContents link;
    ASSERT_TRUE(LoadLink(path, &link)) << path;
    EXPECT_EQ(s.installDir + "\\prog.exe", link.target);
    EXPECT_EQ(s.installDir, link.folder);
    EXPECT_EQ("Mon Application 2.0", link.description);
}

// The last value passes kind 7, which is none of the named kinds, and expects the desktop; each
// name field becomes the instantiated test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ShortcutKinds,
    // All users' folders: the installation is per machine.
    testing::Values(KindCase{"Desktop", LinkDesktop, CSIDL_COMMON_DESKTOPDIRECTORY, false},
                    KindCase{"StartMenu", LinkStartMenu, CSIDL_COMMON_STARTMENU, true},
                    KindCase{"Programs", LinkPrograms, CSIDL_COMMON_PROGRAMS, true},
                    KindCase{"UnknownKindIsDesktop", 7, CSIDL_COMMON_DESKTOPDIRECTORY, false}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// "Mon App 1.0" gains ".lnk" even though ".0" looks like an extension, while "Outil.LNK" keeps its
// name because the ending is matched without regard to case; the unique prefix keeps away from
// real shortcuts on the shared desktop.
TEST(CreateShortcut, TheFileNameAlwaysEndsInLnk) {
    struct Case {
        std::string appName, fileName;
    } cases[] = {{"Mon App 1.0", "Mon App 1.0.lnk"}, {"Outil.LNK", "Outil.LNK"}};
    for (const Case& c : cases) {
        ShortcutSetup s;
        std::string unique = UniqueName("x");
        s.SetAppName(unique + c.appName);
        EXPECT_EQ(1, s.Create(LinkDesktop));
        std::string path = s.Path(CSIDL_COMMON_DESKTOPDIRECTORY, false, unique + c.fileName);
        EXPECT_EQ((std::vector<RecordedItem>{{0, path}}), Items(s.setup));
        LinkContents link;
        EXPECT_TRUE(LoadLink(path, &link)) << path;
    }
}

// The second Start-menu shortcut meets the first, is replaced on Yes and recorded again, but its
// group folder is not: each menu's folder is recorded once and each written shortcut every time,
// which gives five items.
TEST(CreateShortcut, EachMenuRecordsItsGroupFolderOnce) {
    ShortcutSetup s;
    EXPECT_EQ(1, s.Create(LinkStartMenu));
    EXPECT_EQ(1, s.Create(LinkPrograms));
    {
        MessageBoxWatcher watcher(kTitle, IDYES);  // the Start-menu shortcut exists now
        EXPECT_EQ(1, s.Create(LinkStartMenu));
        EXPECT_TRUE(watcher.Answered());
    }
    std::vector<RecordedItem> expected{{1, s.Folder(CSIDL_COMMON_STARTMENU, true)},
                                       {0, s.Path(CSIDL_COMMON_STARTMENU, true)},
                                       {1, s.Folder(CSIDL_COMMON_PROGRAMS, true)},
                                       {0, s.Path(CSIDL_COMMON_PROGRAMS, true)},
                                       {0, s.Path(CSIDL_COMMON_STARTMENU, true)}};
    EXPECT_EQ(expected, Items(s.setup));
}

// Yes records and rewrites the link; No returns 0, records nothing and leaves the old bytes where
// they were.
TEST(CreateShortcut, AnExistingShortcutIsReplacedOnlyOnYes) {
    for (int answer : {IDYES, IDNO}) {
        ShortcutSetup s;
        std::string path = s.Path(CSIDL_COMMON_DESKTOPDIRECTORY, false);
        ASSERT_TRUE(WriteWholeFile(path, "ancien"));
        int result;
        {
            MessageBoxWatcher watcher(kTitle, answer);
            result = s.Create(LinkDesktop);
            ASSERT_TRUE(watcher.Answered());
            EXPECT_EQ("Le raccourcis " + s.appName + ".lnk existe déjà.\nVoulez-vous le remplacer ?"
                      "\n\nSur le bureau :\n" + path,
                      watcher.Text());
        }
        LinkContents link;
        std::string bytes;
        if (answer == IDYES) {
            EXPECT_EQ(1, result);
            EXPECT_EQ((std::vector<RecordedItem>{{0, path}}), Items(s.setup));
            EXPECT_TRUE(LoadLink(path, &link));
        } else {
            EXPECT_EQ(0, result);
            EXPECT_TRUE(Items(s.setup).empty());
            EXPECT_TRUE(ReadWholeFile(path, &bytes));
            EXPECT_EQ("ancien", bytes);
        }
    }
}

// What a replace question showed: its text, whether its icon is the question's, and the
// kept-aside files that the desktop held meanwhile, each with whether it was hidden.
struct ReplaceQuestion {
    std::string text;
    bool questionIcon = false;
    std::vector<std::pair<std::string, bool>> keptOnDesktop;
};

// Walks the box's direct children for a static control with the SS_ICON style and compares its
// icon handle; LoadIconA with a null instance returns the shared system icon, so an equal handle
// means the box shows the question icon.
bool ShowsIcon(HWND box, HICON icon) {
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
            reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0)) == icon)
            return true;
    return false;
}

// Lists files matching "~k*.tmp", the kept-aside names, each marked true only when both the hidden
// and system attributes are set; the list is empty when none match.
std::vector<std::pair<std::string, bool>> KeptFiles(const std::string& folder) {
    std::vector<std::pair<std::string, bool>> kept;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\~k*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return kept;
    do {
        const DWORD hidden = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        kept.push_back({found.cFileName, (found.dwFileAttributes & hidden) == hidden});
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return kept;
}

// Answers `count` replace questions Yes, on a thread of its own, as a person would.
std::vector<ReplaceQuestion> AnswerReplaceQuestions(int count, const std::string& desktop,
                                                    const std::function<void()>& run) {
    // Filled on the person thread and read only after join, so it needs no lock.
    std::vector<ReplaceQuestion> questions;
    const HICON questionIcon = LoadIconA(nullptr, IDI_QUESTION);
    // Waits up to 30 seconds for each box in this process, records its text, icon and the
    // desktop's kept files while it is still open, presses Yes, then waits for it to close so the
    // next wait cannot find the same window; a box that never comes ends the thread early with
    // fewer answers.
    std::thread person([&] {
        for (int i = 0; i < count; ++i) {
            HWND box = WaitForDialog(kTitle, 30000, GetCurrentProcessId());
            if (!box) return;
            ReplaceQuestion question;
            question.text = MessageBoxText(box);
            question.questionIcon = ShowsIcon(box, questionIcon);
            question.keptOnDesktop = KeptFiles(desktop);
            questions.push_back(question);
            PressDialogButton(box, IDYES);
            WaitUntil([&] { return !IsWindow(box); });
        }
    });
    // run() stays on the calling thread, where CreateShortcut shows each question and waits until
    // the person thread answers it.
    run();
    person.join();
    return questions;
}

// Installing again over the three shortcuts: three questions, each naming its place, with
// the question icon; the desktop's replaced shortcut, kept aside, is hidden meanwhile.
TEST(CreateShortcut, EachReplaceQuestionNamesItsPlace) {
    ShortcutSetup s;
    const int kinds[] = {LinkDesktop, LinkStartMenu, LinkPrograms};
    for (int kind : kinds) ASSERT_EQ(1, s.Create(kind));
    const std::string desktop = SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
    // Kept files already on the desktop from other runs are noted first, so that only those of
    // this run are counted.
    const std::vector<std::pair<std::string, bool>> keptBefore = KeptFiles(desktop);
    std::vector<ReplaceQuestion> questions = AnswerReplaceQuestions(3, desktop, [&] {
        for (int kind : kinds) EXPECT_EQ(1, s.Create(kind));
    });
    ASSERT_EQ(3u, questions.size());
    const std::string sentence =
        "Le raccourcis " + s.appName + ".lnk existe déjà.\nVoulez-vous le remplacer ?\n\n";
    const std::string expected[] = {
        sentence + "Sur le bureau :\n" + s.Path(CSIDL_COMMON_DESKTOPDIRECTORY, false),
        sentence + "Dans le menu démarrer :\n" + s.Path(CSIDL_COMMON_STARTMENU, true),
        sentence + "Dans le menu programme :\n" + s.Path(CSIDL_COMMON_PROGRAMS, true)};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(expected[i], questions[i].text) << i;
        EXPECT_TRUE(questions[i].questionIcon) << i;
    }
    // The desktop's shortcut was kept aside before the menus were asked about.
    for (size_t i = 1; i < 3; ++i) {
        // Questions 1 and 2 come after the desktop's was answered, so each must see exactly one
        // new kept file and it must be hidden; question 0 is skipped because the desktop link was
        // not yet replaced.
        size_t kept = 0;
        for (const auto& file : questions[i].keptOnDesktop) {
            if (std::find(keptBefore.begin(), keptBefore.end(), file) != keptBefore.end()) continue;
            ++kept;
            EXPECT_TRUE(file.second) << file.first << " is not hidden";
        }
        EXPECT_EQ(1u, kept) << i;
    }
}

// With an empty file list there is nothing to point at: CreateShortcut returns 0, records nothing
// and does not even create the group folder.
TEST(CreateShortcut, MakesNothingWithoutAProgram) {
    ShortcutSetup s;
    s.setup.FileList.Clear();
    EXPECT_EQ(0, s.Create(LinkStartMenu));
    EXPECT_TRUE(Items(s.setup).empty());
    EXPECT_FALSE(FolderExists(s.Folder(CSIDL_COMMON_STARTMENU, true)));
}

// Which shortcuts are made is the plan's choice, made once: the steps only follow it.
TEST(PlanFinish, ChoosesTheShortcutsTheUserChoseInTheLogsOrder) {
    // DesktopShortcut sits in SetupOptions while StartMenuShortcut and ProgramsShortcut are
    // members of CSetup itself.
    struct Case {
        uint32_t noShortcuts, desktop, startMenu, programs;
        std::vector<int> planned;
    } cases[] = {
        {0, 1, 1, 1, {LinkDesktop, LinkStartMenu, LinkPrograms}},
        {0, 0, 1, 0, {LinkStartMenu}},
        {0, 1, 0, 1, {LinkDesktop, LinkPrograms}},
        {0, 0, 0, 0, {}},
        {1, 1, 1, 1, {}},  // a setup without shortcuts makes none, whatever the words say
    };
    for (const Case& c : cases) {
        ShortcutSetup s;
        s.setup.SetupOptions.NoShortcuts = c.noShortcuts;
        s.setup.SetupOptions.DesktopShortcut = c.desktop;
        s.setup.StartMenuShortcut = c.startMenu;
        s.setup.ProgramsShortcut = c.programs;
        FinishPlan plan;
        ASSERT_TRUE(s.journal.PlanFinish(&s.setup, &plan));
        std::vector<int> kinds;
        for (int i = 0; i < plan.shortcutCount; ++i) {
            kinds.push_back(plan.shortcuts[i].kind);
            char folder[MAX_PATH], path[MAX_PATH];
            ASSERT_TRUE(ShortcutPlace(&s.setup, plan.shortcuts[i].kind, folder, path));
            EXPECT_STREQ(path, plan.shortcuts[i].file.path);
            EXPECT_STREQ(folder, plan.shortcuts[i].folder);
            EXPECT_STREQ("", plan.shortcuts[i].file.keptName);  // none there: made new
        }
        EXPECT_EQ(c.planned, kinds);
        EXPECT_EQ(s.installDir + "\\uninst.exe", std::string(plan.uninstaller.path));
    }
}

}  // namespace
