// The removal engine in this process, on real files and the real registry, with a real
// edit control standing in for the removal dialog's list.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "handles.h"
#include "installation.h"
#include "text.h"
#include "uninstall.h"

namespace {

// A hidden window holding an edit control with the list's id, as the dialog does.
class ListHost {
public:
    ListHost() {
        window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
        CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 400, 300,
                        window, reinterpret_cast<HMENU>(IDC_DELETEDFILES), nullptr, nullptr);
    }
    ~ListHost() { DestroyWindow(window); }
    HWND Get() const { return window; }
    std::string Lines() const {
        char text[8192] = {};
        GetWindowTextA(GetDlgItem(window, IDC_DELETEDFILES), text, sizeof text);
        return text;
    }
    std::string AllLines() const {
        HWND edit = GetDlgItem(window, IDC_DELETEDFILES);
        std::string text(GetWindowTextLengthA(edit) + 1, '\0');
        text.resize(GetWindowTextA(edit, &text[0], static_cast<int>(text.size())));
        return text;
    }

private:
    HWND window;
};

void Fill(CUninstall* uninstall, const std::string& appName, const std::vector<LogRow>& rows) {
    CopyText(uninstall->AppName, sizeof uninstall->AppName, appName.c_str());
    for (const LogRow& row : rows) {
        InstalledItem item{};
        CopyText(item.path, kPathSize, row.path.c_str());
        item.isFolder = row.isFolder;
        uninstall->Items.Append(&item);
    }
    uninstall->NotLoaded = 0;
}

// The running program: in these cases the uninstaller is this test process.
std::string OwnProgram() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

class Removal : public ::testing::Test {
protected:
    void TearDown() override { RemoveUninstallKey(appName); }
    std::string In(const std::string& relative) const { return root / relative; }

    TempFolder root;
    std::string appName = UniqueAppName("removal");
};

TEST_F(Removal, FilesFirstInLogOrderOneLineEachThenEmptyFoldersAndTheKey) {
    MakeEntries(root.Path(), {"App\\", "App\\b.dll", "App\\a.exe", "App\\lisez.txt",
                              "App\\sub\\", "App\\sub\\c.dat", "App\\sub\\vide\\"});
    ASSERT_TRUE(SetFileAttributesA(In("App\\lisez.txt").c_str(),
                                   FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(CreateUninstallKey(appName, "App", OwnProgram()));
    CUninstall uninstall;
    Fill(&uninstall, appName,
         {{In("App"), 1}, {In("App\\b.dll"), 0}, {In("App\\sub"), 1}, {In("App\\a.exe"), 0},
          {In("App\\absent.txt"), 0}, {In("App\\lisez.txt"), 0}, {In("App\\sub\\c.dat"), 0},
          {In("App\\b.dll"), 0}, {In("App\\sub\\vide"), 1}});
    ListHost host;

    // This test program's own folder holds many files: the result is 1.
    EXPECT_EQ(1, RemoveInstalledItems(&uninstall, host.Get()));

    EXPECT_EQ(In("App\\b.dll") + "\r\n" + In("App\\a.exe") + "\r\n" + In("App\\lisez.txt") +
                  "\r\n" + In("App\\sub\\c.dat") + "\r\n",
              host.Lines());
    EXPECT_FALSE(FolderExists(In("App")));
    EXPECT_FALSE(UninstallKeyExists(appName));
}

// More lines than one block of appended text: every line arrives, in log order.
TEST_F(Removal, ManyFilesGiveOneLineEachInOrder) {
    std::vector<std::string> entries{"Beaucoup\\"};
    std::vector<LogRow> rows{{In("Beaucoup"), 1}};
    std::string expected;
    for (int i = 0; i < 250; ++i) {
        std::string name = "Beaucoup\\fichier_au_nom_assez_long_" + std::to_string(i) + ".dat";
        entries.push_back(name);
        rows.push_back({In(name), 0});
        expected += In(name) + "\r\n";
    }
    ASSERT_GT(expected.size(), 16384u);
    MakeEntries(root.Path(), entries);
    CUninstall uninstall;
    Fill(&uninstall, appName, rows);
    ListHost host;

    EXPECT_EQ(1, RemoveInstalledItems(&uninstall, host.Get()));

    EXPECT_EQ(expected, host.AllLines());
    EXPECT_FALSE(FolderExists(In("Beaucoup")));
}

// A file that cannot be deleted keeps the key: the result says so, with the first such file
// in log order and how many there are, each path once whatever its letter case.
TEST_F(Removal, FilesThatCannotBeDeletedKeepTheKey) {
    MakeEntries(root.Path(), {"App\\", "App\\a.exe", "App\\b.dll", "App\\c.txt"});
    ASSERT_TRUE(CreateUninstallKey(appName, "App", OwnProgram()));
    CUninstall uninstall;
    Fill(&uninstall, appName,
         {{In("App"), 1}, {In("App\\a.exe"), 0}, {In("App\\c.txt"), 0}, {In("App\\b.dll"), 0},
          {In("APP\\C.TXT"), 0}});
    FileHandle c(CreateFileA(In("App\\c.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr));
    FileHandle b(CreateFileA(In("App\\b.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(c.Valid() && b.Valid());
    ListHost host;

    EXPECT_EQ(RemovalFilesLeft, RemoveInstalledItems(&uninstall, host.Get()));
    EXPECT_STREQ(In("App\\c.txt").c_str(), uninstall.FirstFileLeft);
    EXPECT_EQ(2u, uninstall.FilesLeft);
    EXPECT_FALSE(FileExists(In("App\\a.exe")));
    EXPECT_TRUE(UninstallKeyExists(appName));
    // The list of deleted files names only what went.
    EXPECT_EQ(In("App\\a.exe") + "\r\n", host.AllLines());

    c.Reset();
    b.Reset();
    EXPECT_EQ(RemovalDone, RemoveInstalledItems(&uninstall, host.Get()));
    EXPECT_EQ(0u, uninstall.FilesLeft);
    EXPECT_FALSE(FolderExists(In("App")));
    EXPECT_FALSE(UninstallKeyExists(appName));
}

TEST_F(Removal, NothingIsTouchedWithoutALog) {
    MakeEntries(root.Path(), {"App\\", "App\\a.exe"});
    ASSERT_TRUE(CreateUninstallKey(appName, "App", OwnProgram()));
    CUninstall uninstall;
    Fill(&uninstall, appName, {{In("App"), 1}, {In("App\\a.exe"), 0}});
    uninstall.NotLoaded = 1;
    ListHost host;

    EXPECT_EQ(0, RemoveInstalledItems(&uninstall, host.Get()));
    EXPECT_EQ("", host.Lines());
    EXPECT_TRUE(FileExists(In("App\\a.exe")));
    EXPECT_TRUE(UninstallKeyExists(appName));
}

// The key is deleted only when its "UninstallString" names this uninstaller (its letter
// case and quotation marks aside); a key naming another one belongs to that installation.
TEST_F(Removal, OnlyTheKeyThatNamesThisUninstallerIsDeleted) {
    std::string own = OwnProgram(), upper = own;
    CharUpperA(&upper[0]);
    struct Case {
        const char* name;
        std::string uninstaller;
        bool deleted;
    } cases[] = {{"this one", own, true},
                 {"this one in capitals", upper, true},
                 {"another folder's", root / "Ailleurs\\uninst.exe", false},
                 {"none named", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CreateUninstallKey(appName, "App", c.uninstaller));
        CUninstall uninstall;
        Fill(&uninstall, appName, {});
        EXPECT_EQ(1, DeleteUninstallKey(&uninstall));
        EXPECT_EQ(!c.deleted, UninstallKeyExists(appName));
        RemoveUninstallKey(appName);
    }
}

// A long name makes the key path longer than 260 characters. It is never cut: the cut path
// would name another application's key, which must stay.
TEST_F(Removal, ALongApplicationNameNeverDeletesTheKeyItsCutPathWouldName) {
    std::string cutName = appName + std::string(259 - UninstallKeyPath("").size() - appName.size(), 'x');
    ASSERT_TRUE(CreateUninstallKey(cutName, "other"));
    CUninstall uninstall;
    Fill(&uninstall, cutName + "yyy", {});

    EXPECT_EQ(1, DeleteUninstallKey(&uninstall));
    EXPECT_TRUE(UninstallKeyExists(cutName));
    RemoveUninstallKey(cutName);
}

TEST(UninstallObject, StartsWithItsDefaultsAndNothingLoaded) {
    CUninstall uninstall;
    EXPECT_STREQ("MonApplication", uninstall.AppName);
    EXPECT_STREQ("MonApplication 1.0", uninstall.DisplayName);
    EXPECT_STREQ("", uninstall.ExtraString);
    EXPECT_EQ(1u, uninstall.NotLoaded);
    EXPECT_EQ(nullptr, uninstall.Items.First());
}

}  // namespace
