// Folder utilities on real folder trees in a temporary folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_folder.h"
#include "utilities.h"

namespace {

// Builds a tree below root: entries ending in '\\' are folders, others files.
void MakeTree(const TempFolder& root, const std::vector<std::string>& entries) {
    // Entries are made in list order, so a folder must come before anything inside it; entries
    // must not be empty, since back() is read at once. An ASSERT failing here returns from
    // MakeTree only, and the calling test runs on.
    for (const std::string& entry : entries) {
        if (entry.back() == '\\') {
            // The trailing backslash is cut before joining, so "R\\a\\" makes root\R\a.
            std::string path = root / entry.substr(0, entry.size() - 1);
            ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
        } else {
            ASSERT_TRUE(WriteWholeFile(root / entry, "data")) << entry;
        }
    }
}

std::string Parent(const std::string& source) {
    // The buffer starts as "unchanged" so that a case expecting "" proves GetParentPath wrote an
    // empty string rather than leaving the buffer alone.
    char result[MAX_PATH] = "unchanged";
    GetParentPath(source.c_str(), result);
    return result;
}

}  // namespace

TEST(GetParentPath, CutsAtTheLastBackslash) {
    struct Case { const char* source; const char* parent; };
    const Case cases[] = {
        {"C:\\Programmes\\Setup\\setup.exe", "C:\\Programmes\\Setup"},
        {"C:\\dir\\", "C:\\dir"},
        {"C:\\setup.exe", "C:"},
        {"setup.exe", ""},
        {"", ""},
        {"\\a", ""},  // the first character is always the stop
        {"abc", ""},
    };
    // Only the last backslash counts: "C:\\dir\\" keeps "C:\\dir", and "\\a" cuts at index 0,
    // giving "".
    for (const Case& c : cases) EXPECT_EQ(c.parent, Parent(c.source)) << c.source;
}

TEST(CreateFolderChain, CreatesMissingFoldersOuterFirst) {
    TempFolder root;
    // namesFile nonzero treats the last name as a file that is never created; result is 1 when a
    // folder was made and 0 when all were already there, as the "E", "T\\" and "P\\file.txt" cases
    // show.
    struct Case { std::vector<std::string> existing; std::string path; int namesFile; int result;
                  std::vector<std::string> present; std::vector<std::string> absent; };
    const std::vector<Case> cases = {
        {{}, "A\\B", 0, 1, {"A", "A\\B"}, {}},
        {{"E\\"}, "E", 0, 0, {"E"}, {}},
        {{"T\\"}, "T\\", 0, 0, {"T"}, {}},
        {{}, "F\\file.txt", 1, 1, {"F"}, {"F\\file.txt"}},
        {{}, "G\\H\\I\\", 0, 1, {"G", "G\\H", "G\\H\\I"}, {}},
        {{"P\\"}, "P\\file.txt", 1, 0, {"P"}, {}},
    };
    for (const Case& c : cases) {
        // A fresh tree per case keeps folders from one case from counting as existing in the next.
        TempFolder tree;
        MakeTree(tree, c.existing);
        EXPECT_EQ(c.result, CreateFolderChain((tree / c.path).c_str(), c.namesFile)) << c.path;
        for (auto& p : c.present) EXPECT_TRUE(FolderExists(tree / p)) << c.path << ": " << p;
        for (auto& p : c.absent) EXPECT_FALSE(FolderExists(tree / p) || FileExists(tree / p)) << p;
    }
}

TEST(CreateFolderChain, RefusesPathsWithoutParentOrTooLong) {
    // Null, a name with no backslash and a single character all give 0, and nothing is made in the
    // current folder.
    EXPECT_EQ(0, CreateFolderChain(nullptr, 0));
    EXPECT_EQ(0, CreateFolderChain("nobackslash", 0));
    EXPECT_EQ(0, CreateFolderChain("x", 0));
    EXPECT_FALSE(FolderExists("nobackslash"));
    TempFolder root;
    // The root plus 300 characters is past MAX_PATH (260), so the chain is refused.
    std::string tooLong = root / std::string(300, 'z');
    EXPECT_EQ(0, CreateFolderChain(tooLong.c_str(), 0));
}

TEST(RemoveEmptyFolderTree, RemovesOnlyWhatHoldsNoFile) {
    struct Case { const char* name; std::vector<std::string> tree; int result;
                  std::vector<std::string> kept; std::vector<std::string> gone; };
    // A file anywhere below R makes the result 0, yet the empty branches beside it (R\c, R\a\d)
    // are still removed.
    const std::vector<Case> cases = {
        {"empty folder", {"R\\"}, 1, {}, {"R"}},
        {"only empty sub-folders", {"R\\", "R\\a\\", "R\\a\\b\\", "R\\c\\"}, 1, {}, {"R"}},
        {"file two levels down", {"R\\", "R\\a\\", "R\\a\\b\\", "R\\a\\b\\doc.txt", "R\\c\\", "R\\a\\d\\"},
         0, {"R", "R\\a", "R\\a\\b", "R\\a\\b\\doc.txt"}, {"R\\c", "R\\a\\d"}},
        {"file at the top", {"R\\", "R\\doc.txt", "R\\e\\"}, 0, {"R", "R\\doc.txt"}, {"R\\e"}},
    };
    for (const Case& c : cases) {
        TempFolder root;
        MakeTree(root, c.tree);
        EXPECT_EQ(c.result, RemoveEmptyFolderTree((root / "R").c_str())) << c.name;
        for (auto& p : c.kept) EXPECT_TRUE(FolderExists(root / p) || FileExists(root / p)) << c.name << ": " << p;
        for (auto& p : c.gone) EXPECT_FALSE(FolderExists(root / p)) << c.name << ": " << p;
    }
}

TEST(RemoveEmptyFolderTree, MissingFolderOrFileGivesZero) {
    TempFolder root;
    ASSERT_TRUE(WriteWholeFile(root / "file", "x"));
    EXPECT_EQ(0, RemoveEmptyFolderTree(nullptr));
    EXPECT_EQ(0, RemoveEmptyFolderTree((root / "missing").c_str()));
    // A path naming a file is not a folder tree: the result is 0 and the file stays.
    EXPECT_EQ(0, RemoveEmptyFolderTree((root / "file").c_str()));
    EXPECT_TRUE(FileExists(root / "file"));
}

TEST(CountFolderFiles, CountsFilesNeverFolders) {
    TempFolder root;
    // R holds 1 and 2, R\a holds 3, and R\a\b holds 4 and 5, so R gives 2 on its own level and 5
    // recursively, and R\a gives 1 and 3.
    MakeTree(root, {"R\\", "R\\1", "R\\2", "R\\a\\", "R\\a\\3", "R\\a\\b\\", "R\\a\\b\\4", "R\\a\\b\\5",
                    "R\\empty\\", "E\\"});
    struct Case { std::string folder; int recursive; unsigned count; };
    const Case cases[] = {
        {root / "R", 0, 2}, {root / "R", 1, 5}, {root / "R\\a", 0, 1}, {root / "R\\a", 1, 3},
        {root / "E", 1, 0}, {root / "missing", 1, 0}, {root / "R\\1", 1, 0},
    };
    // A missing folder, an empty one and a file path each count 0.
    for (const Case& c : cases)
        EXPECT_EQ(c.count, CountFolderFiles(c.folder.c_str(), c.recursive)) << c.folder << " " << c.recursive;
    EXPECT_EQ(0u, CountFolderFiles(nullptr, 1));
}
