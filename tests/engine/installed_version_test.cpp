// Versions compared number by number, and the files an installation keeps aside: renamed,
// hidden while kept, and put back as they were.
#include <gtest/gtest.h>

#include <string>

#include "common/journal_replay.h"
#include "common/text.h"
#include "engine/installed_version.h"
#include "engine/kept_files.h"
#include "engine_support.h"
#include "model/setup_object.h"

namespace {

struct VersionCase {
    const char* left;
    const char* right;
    bool comparable;
    int order;  // -1, 0 or 1
};

TEST(CompareVersions, ComparesNumberByNumber) {
    const VersionCase cases[] = {
        {"2.10", "2.9", true, 1},      {"2.9", "2.10", true, -1},
        {"2.3", "2.4", true, -1},      {"2.4", "2.3", true, 1},
        {"2.3", "2.3", true, 0},       {"2.3", "2.3.0.0", true, 0},
        {"2.3.1", "2.3", true, 1},     {"1.0.3.12", "1.0.3.2", true, 1},
        {"10", "9.99", true, 1},       {"02.3", "2.3", true, 0},
        {"65535.0", "65534.9", true, 1},
        {"", "2.3", false, 0},         {"2.3", "", false, 0},
        {"2.", "2", false, 0},         {".2", "2", false, 0},
        {"2..3", "2.3", false, 0},     {"2.5 bêta", "2.4", false, 0},
        {"v2", "1", false, 0},         {"2.3", "2.-1", false, 0},
        {"999999999", "1", false, 0},
    };
    for (const VersionCase& c : cases) {
        int order = 7;
        EXPECT_EQ(c.comparable, CompareVersions(c.left, c.right, &order)) << c.left << " / " << c.right;
        if (c.comparable) {
            EXPECT_EQ(c.order, order < 0 ? -1 : order > 0 ? 1 : 0) << c.left << " / " << c.right;
        }
    }
}

// Short, and as long for every tag: the folder check counts the longest.
TEST(KeptFiles, NamesHaveTheirTagInFourDigits) {
    const struct {
        unsigned long tag, number;
        const char* name;
    } cases[] = {{0, 0, "~k10000.tmp"},        {0xEFFF, 15, "~kfffff.tmp"},
                 {0xF000, 0x10, "~k100010.tmp"}, {0x1FFFF, 0x578, "~k1fff578.tmp"}};
    for (const auto& c : cases) {
        char name[kKeptNameSize];
        EXPECT_TRUE(FormKeptName(c.tag, c.number, name));
        EXPECT_STREQ(c.name, name);
    }
}

// The mark a kept file carries while kept, over the attributes it has of its own.
TEST(KeptFiles, AreHiddenWhileKeptAndComeBackAsTheyWere) {
    const DWORD mark = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    struct Case {
        const char* name;
        DWORD own;     // the file's attributes before
        DWORD whileKept;
    } cases[] = {
        {"plain", FILE_ATTRIBUTE_NORMAL, mark},
        {"read-only", FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY | mark},
        {"hidden", FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
        {"system", FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_SYSTEM},
    };
    // Wine shows every file as to be archived: that attribute is left out.
    const DWORD watched = mark | FILE_ATTRIBUTE_READONLY;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder / "programme.exe";
        ASSERT_TRUE(WriteWholeFile(path, "MZ ancien"));
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), c.own));
        char keptName[kKeptNameSize];
        ASSERT_TRUE(FormKeptName(0x1a2b, 3, keptName));
        EXPECT_EQ(std::string("~k2a2b3.tmp"), keptName);  // the tag always in four digits
        // As the copy keeps a file aside and the undo puts it back: renamed, marked, and
        // unmarked once at its own name again.
        const std::string kept = folder / keptName;
        ASSERT_TRUE(MoveFileA(path.c_str(), kept.c_str()));
        MarkKept(kept.c_str());
        EXPECT_EQ(c.whileKept, GetFileAttributesA(kept.c_str()) & watched);
        ASSERT_TRUE(MoveFileA(kept.c_str(), path.c_str()));
        UnmarkKept(path.c_str());
        EXPECT_EQ(c.own & watched, GetFileAttributesA(path.c_str()) & watched);
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

}  // namespace
