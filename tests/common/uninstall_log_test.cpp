// The uninstall log's bytes: exact layout, round trip, and rejection of short logs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text.h"
#include "uninstall_log.h"
#include "string_sink.h"

namespace {

// The names start zeroed, so bytes after each string in its 260-byte slot are zero and the
// composed log's layout is fixed.
UninstallLogNames Names(const char* app, const char* display, const char* extra) {
    UninstallLogNames names{};
    CopyText(names.AppName, kPathSize, app);
    CopyText(names.DisplayName, kPathSize, display);
    CopyText(names.ExtraString, kPathSize, extra);
    return names;
}

void AppendItem(TList<InstalledItem>* list, const char* path, uint32_t isFolder) {
    InstalledItem item{};
    CopyText(item.path, kPathSize, path);
    item.isFolder = isFolder;
    list->Append(&item);
}

// Bytes go through the AppendToString sink into the string; a failed write fails the expectation,
// but whatever was appended is still returned.
std::string Compose(const UninstallLogNames& names, const TList<InstalledItem>& items) {
    std::string bytes;
    EXPECT_TRUE(WriteUninstallLogTo(names, items, AppendToString, &bytes));
    return bytes;
}

// Overwrites the 4-byte item count that follows the two name slots, in host byte order, without
// touching the rows after it.
void PutCount(std::string* log, int32_t count) {
    std::memcpy(&(*log)[kLogNamesSize], &count, 4);
}

}  // namespace

TEST(UninstallLog, LayoutForTwentyFilesInANewFolder) {
    TList<InstalledItem> items;
    AppendItem(&items, "C:\\Mon App", 1);
    for (int i = 0; i < 20; ++i) {
        char path[kPathSize];
        FormatText(path, sizeof path, "C:\\Mon App\\f%d.bin", i);
        AppendItem(&items, path, 0);
    }
    std::string log = Compose(Names("MonApp", "Mon App 1.0", "fin"), items);
    // 6328 = 520 bytes for the two names + 4 for the count + 21 items of 264 bytes (5544) + 260
    // for the closing string.
    ASSERT_EQ(6328u, log.size());
    EXPECT_EQ(UninstallLogSize(21), log.size());
    EXPECT_STREQ("MonApp", log.c_str());
    EXPECT_STREQ("Mon App 1.0", log.c_str() + 260);
    // 0x15 is 21, the folder plus 20 files, stored as a little-endian 32-bit count.
    EXPECT_EQ(std::string("\x15\0\0\0", 4), log.substr(520, 4));
    EXPECT_STREQ("C:\\Mon App", log.c_str() + 524);
    // Each item is a 260-byte path followed by a 4-byte folder flag, which gives the stride of
    // 264.
    EXPECT_EQ(std::string("\x01\0\0\0", 4), log.substr(524 + 260, 4));
    EXPECT_STREQ("C:\\Mon App\\f19.bin", log.c_str() + 524 + 264 * 20);
    EXPECT_STREQ("fin", log.c_str() + 524 + 264 * 21);
}

TEST(UninstallLog, EmptyListGives784BytesWithTheClosingStringAt524) {
    TList<InstalledItem> items;
    std::string log = Compose(Names("A", "B", "closing"), items);
    // With no items, 520 + 4 + 260 = 784 bytes, and the closing string starts where the first item
    // would have.
    ASSERT_EQ(784u, log.size());
    EXPECT_STREQ("closing", log.c_str() + 524);
}

TEST(UninstallLog, RoundTripKeepsNamesItemsAndOrder) {
    TList<InstalledItem> items;
    AppendItem(&items, "C:\\P", 1);
    AppendItem(&items, "C:\\P\\a.txt", 0);
    // A duplicate path is kept as its own row, so the round trip must give three items, not two.
    AppendItem(&items, "C:\\P\\a.txt", 0);
    std::string log = Compose(Names("App", "App 2", "x"), items);

    UninstallLogNames names{};
    TList<InstalledItem> read;
    ASSERT_TRUE(ParseUninstallLog(log.data(), log.size(), &names, &read));
    EXPECT_STREQ("App", names.AppName);
    EXPECT_STREQ("App 2", names.DisplayName);
    EXPECT_STREQ("x", names.ExtraString);
    ASSERT_EQ(3, read.Count());
    EXPECT_STREQ("C:\\P", read.First()->value.path);
    EXPECT_EQ(1u, read.First()->value.isFolder);
    EXPECT_EQ(0u, read.tail->value.isFolder);
}

TEST(UninstallLog, ShortOrOddLogsAreHandledWithoutReadingPastTheEnd) {
    TList<InstalledItem> two;
    AppendItem(&two, "C:\\P", 1);
    AppendItem(&two, "C:\\P\\a", 0);
    const std::string good = Compose(Names("App", "Disp", "x"), two);
    struct Case { const char* name; size_t size; int32_t count; bool accepted; int items; };
    // Only the count and length vary; in the last case 784 + 16268815 × 264 exceeds 2^32 by 648,
    // so a 32-bit size sum would wrap to 648, fall below the real size, and wrongly pass.
    const Case cases[] = {
        {"whole", good.size(), 2, true, 2},
        {"one byte short", good.size() - 1, 2, false, 0},
        {"shorter than the fixed part", 783, 0, false, 0},
        {"negative count means no rows", 784, -5, true, 0},
        {"count 0", 784, 0, true, 0},
        {"huge count", good.size(), 0x7fffffff, false, 0},
        {"count that would wrap 32 bits", good.size(), 16268815, false, 0},
    };
    for (const Case& c : cases) {
        std::string log = good;
        // The bytes after the count stay those of the good log, so each case tests only how the
        // count is weighed against the length.
        PutCount(&log, c.count);
        // A private copy of exactly `size` bytes, so a read past the end is caught by sanitizers.
        std::string exact = log.substr(0, c.size);
        UninstallLogNames names{};
        // A marker in AppName shows that a rejected log leaves the names untouched.
        CopyText(names.AppName, kPathSize, "unchanged");
        TList<InstalledItem> read;
        EXPECT_EQ(c.accepted, ParseUninstallLog(exact.data(), exact.size(), &names, &read)) << c.name;
        // A rejected log must also leave the list empty rather than half filled.
        EXPECT_EQ(c.items, read.Count()) << c.name;
        if (!c.accepted) {
            EXPECT_STREQ("unchanged", names.AppName) << c.name;
        }
    }
}

TEST(UninstallLog, UnterminatedSlotsAreCutTo259Characters) {
    TList<InstalledItem> none;
    std::string log = Compose(Names("A", "B", "C"), none);
    // With no items, offset 524 is the closing string, so both AppName and that slot are filled to
    // all 260 bytes with no terminator.
    std::memset(&log[0], 'n', kPathSize);
    std::memset(&log[524], 'e', kPathSize);
    UninstallLogNames names{};
    TList<InstalledItem> read;
    ASSERT_TRUE(ParseUninstallLog(log.data(), log.size(), &names, &read));
    EXPECT_EQ(std::string(259, 'n'), names.AppName);
    EXPECT_EQ(std::string(259, 'e'), names.ExtraString);
}

// Only a path as an installation logs it is acted on: no ".." climbing out of a folder, no
// other spelling of a path the system would read as another item.
TEST(UninstallLog, OnlyPlainLocalPathsArePlain) {
    // These are accepted: a drive letter and backslash, components with inner spaces and dots,
    // either letter case, and a name that starts with a dot.
    const char* plain[] = {"C:\\Jeux\\App", "c:\\Jeux\\App\\data\\guide.txt", "D:\\A b\\c.d e\\f",
                           "C:\\Jeux\\App\\.config"};
    for (const char* path : plain) EXPECT_TRUE(IsPlainLogPath(path)) << path;
    const std::string tooLong = "C:\\" + std::string(257, 'a');
    // These are refused: null, empty, a bare drive, drive-relative or driveless paths, "." or ".."
    // components, doubled or trailing separators, forward slashes, a trailing dot or space, stream
    // colons, wildcards, UNC and device prefixes, a non-letter drive, and 3 + 257 = 260
    // characters.
    const char* refused[] = {nullptr, "", "C:\\", "C:", "C:Jeux\\App", "\\Jeux\\App",
                             "C:\\Jeux\\App\\..\\..\\Windows\\x.dll", "C:\\Jeux\\.\\App", "C:\\Jeux\\App\\..",
                             "C:\\Jeux\\\\App", "C:\\Jeux\\App\\", "C:\\Jeux/App", "C:\\Jeux\\App.",
                             "C:\\Jeux\\App \\x", "C:\\Jeux\\x.txt:flux", "C:\\Jeux\\*.txt",
                             "\\\\serveur\\partage\\x", "\\\\?\\C:\\Jeux\\App", "\\\\.\\C:\\Jeux",
                             "1:\\Jeux", tooLong.c_str()};
    for (const char* path : refused) EXPECT_FALSE(IsPlainLogPath(path)) << (path ? path : "(null)");
}
