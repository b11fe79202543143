// CreateShortcut through the real shell-link object: each .lnk is read back with
// IShellLinkA, the group folders and shortcuts are recorded, and the replace question.
#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include "common/text.h"
#include "engine/journal.h"
#include "engine/kept_files.h"
#include "engine/shortcuts.h"
#include "engine_support.h"
#include "message_box_watcher.h"
#include "model/globals.h"
#include "model/setup_object.h"

namespace {

const char kTitle[] = "Installation : Raccourcis";

struct LinkContents {
    std::string target, folder, description;
};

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
    TempFolder folder;
    std::string installDir = folder / "App";
    std::string appName = UniqueName("Mon_Application");
    std::string group = UniqueName("Groupe");
    CSetup setup;

    ShortcutSetup() {
        CopyText(g_wizardTitle, sizeof g_wizardTitle, kTitle);
        CreateDirectoryA(installDir.c_str(), nullptr);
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
    }
    ~ShortcutSetup() {
        JournalCommit(&setup);  // the replaced shortcuts go, as after a finished run
        for (auto* node = setup.InstalledItemList.First(); node; node = node->next)
            if (!node->value.isFolder) DeleteFileA(node->value.path);
        for (auto* node = setup.InstalledItemList.First(); node; node = node->next)
            if (node->value.isFolder) RemoveDirectoryA(node->value.path);
        DeleteFileA(Path(CSIDL_COMMON_DESKTOPDIRECTORY, false).c_str());
    }
    void SetAppName(const std::string& name) {
        appName = name;
        CopyText(setup.SetupStrings.AppName, kPathSize, name.c_str());
    }
    std::string Folder(int csidl, bool grouped) const {
        return SpecialFolder(csidl) + (grouped ? "\\" + group : "");
    }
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
    EXPECT_EQ(1, CreateShortcut(&s.setup, nullptr, c.kind));

    std::string path = s.Path(c.csidl, c.grouped);
    std::vector<RecordedItem> expected;
    if (c.grouped) expected.push_back({1, s.Folder(c.csidl, true)});
    expected.push_back({0, path});
    EXPECT_EQ(expected, Items(s.setup));

    LinkContents link;
    ASSERT_TRUE(LoadLink(path, &link)) << path;
    EXPECT_EQ(s.installDir + "\\prog.exe", link.target);
    EXPECT_EQ(s.installDir, link.folder);
    EXPECT_EQ("Mon Application 2.0", link.description);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ShortcutKinds,
    // All users' folders: the installation is per machine.
    testing::Values(KindCase{"Desktop", LinkDesktop, CSIDL_COMMON_DESKTOPDIRECTORY, false},
                    KindCase{"StartMenu", LinkStartMenu, CSIDL_COMMON_STARTMENU, true},
                    KindCase{"Programs", LinkPrograms, CSIDL_COMMON_PROGRAMS, true},
                    KindCase{"UnknownKindIsDesktop", 7, CSIDL_COMMON_DESKTOPDIRECTORY, false}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

TEST(CreateShortcut, TheFileNameAlwaysEndsInLnk) {
    struct Case {
        std::string appName, fileName;
    } cases[] = {{"Mon App 1.0", "Mon App 1.0.lnk"}, {"Outil.LNK", "Outil.LNK"}};
    for (const Case& c : cases) {
        ShortcutSetup s;
        std::string unique = UniqueName("x");
        s.SetAppName(unique + c.appName);
        EXPECT_EQ(1, CreateShortcut(&s.setup, nullptr, LinkDesktop));
        std::string path = s.Path(CSIDL_COMMON_DESKTOPDIRECTORY, false, unique + c.fileName);
        EXPECT_EQ((std::vector<RecordedItem>{{0, path}}), Items(s.setup));
        LinkContents link;
        EXPECT_TRUE(LoadLink(path, &link)) << path;
    }
}

TEST(CreateShortcut, EachMenuRecordsItsGroupFolderOnce) {
    ShortcutSetup s;
    EXPECT_EQ(1, CreateShortcut(&s.setup, nullptr, LinkStartMenu));
    EXPECT_EQ(1, CreateShortcut(&s.setup, nullptr, LinkPrograms));
    {
        MessageBoxWatcher watcher(kTitle, IDYES);  // the Start-menu shortcut exists now
        EXPECT_EQ(1, CreateShortcut(&s.setup, nullptr, LinkStartMenu));
        EXPECT_TRUE(watcher.Answered());
    }
    std::vector<RecordedItem> expected{{1, s.Folder(CSIDL_COMMON_STARTMENU, true)},
                                       {0, s.Path(CSIDL_COMMON_STARTMENU, true)},
                                       {1, s.Folder(CSIDL_COMMON_PROGRAMS, true)},
                                       {0, s.Path(CSIDL_COMMON_PROGRAMS, true)},
                                       {0, s.Path(CSIDL_COMMON_STARTMENU, true)}};
    EXPECT_EQ(expected, Items(s.setup));
}

TEST(CreateShortcut, AnExistingShortcutIsReplacedOnlyOnYes) {
    for (int answer : {IDYES, IDNO}) {
        ShortcutSetup s;
        std::string path = s.Path(CSIDL_COMMON_DESKTOPDIRECTORY, false);
        ASSERT_TRUE(WriteWholeFile(path, "ancien"));
        int result;
        {
            MessageBoxWatcher watcher(kTitle, answer);
            result = CreateShortcut(&s.setup, nullptr, LinkDesktop);
            ASSERT_TRUE(watcher.Answered());
            EXPECT_EQ("Le raccourcis " + s.appName + ".lnk existe déjà.\nVoulez-vous le remplacer ?",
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

TEST(CreateShortcut, MakesNothingWithoutShortcutsOrWithoutAProgram) {
    for (int variant = 0; variant < 2; ++variant) {
        ShortcutSetup s;
        if (variant == 0) s.setup.SetupOptions.NoShortcuts = 1;
        else s.setup.FileList.Clear();
        EXPECT_EQ(0, CreateShortcut(&s.setup, nullptr, LinkStartMenu)) << variant;
        EXPECT_TRUE(Items(s.setup).empty()) << variant;
        EXPECT_FALSE(FolderExists(s.Folder(CSIDL_COMMON_STARTMENU, true))) << variant;
    }
}

}  // namespace
