// The bounded formatter: exact output, cutting at the buffer's end, and path refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text.h"

TEST(FormatText, FormatsTheSupportedConversions) {
    char buffer[128];
    // The arguments follow the conversions in order; 255 with %x gives "ff", and 4000000000UL
    // checks that %lu prints a value above the signed 32-bit range.
    EXPECT_TRUE(FormatText(buffer, sizeof buffer, "%s|%d|%u|%x|%c|%%|%ld|%lu", "abc", -42, 42u, 255u,
                           'Z', -7L, 4000000000UL));
    EXPECT_STREQ("abc|-42|42|ff|Z|%|-7|4000000000", buffer);
}

TEST(FormatText, CutsAtTheBufferAndNeverWritesPastIt) {
    struct Case { size_t size; const char* expected; bool fitted; };
    // Each size includes the terminator, so size n keeps at most n-1 characters: 4 gives "Ins",
    // and 31 holds all 30 characters of the output and reports a fit.
    const Case cases[] = {
        {1, "", false}, {4, "Ins", false}, {20, "Installation : Mon_", false},
        {28, "Installation : Mon_Applicat", false}, {31, "Installation : Mon_Application", true},
    };
    for (const Case& c : cases) {
        char buffer[40];
        // Filling the buffer with '#' lets the loop below catch any byte written at or past
        // c.size.
        std::memset(buffer, '#', sizeof buffer);
        bool fitted = FormatText(buffer, c.size, "Installation : %s", "Mon_Application");
        EXPECT_EQ(c.fitted, fitted) << c.size;
        EXPECT_STREQ(c.expected, buffer) << c.size;
        for (size_t i = c.size; i < sizeof buffer; ++i) ASSERT_EQ('#', buffer[i]) << c.size;
    }
}

TEST(FormatText, LongAppNameInATitleIsCutTo259Characters) {
    std::string name(259, 'a');
    char title[260];
    // 15 characters of prefix plus 259 of name make 274, more than the 260-byte title holds, so
    // the call reports false but still keeps 259 characters and a terminator.
    EXPECT_FALSE(FormatText(title, sizeof title, "Installation : %s", name.c_str()));
    EXPECT_EQ(259u, std::strlen(title));
}

TEST(FormatPath, RefusesAPathThatDoesNotFit) {
    std::string folder(250, 'f');
    char path[260];
    EXPECT_TRUE(FormatPath(path, sizeof path, "%s\\%s", folder.c_str(), "short"));
    // 250 + 1 + 17 = 268 characters do not fit in 260, while 250 + 1 + 5 = 256 do; on refusal
    // FormatPath leaves an empty string rather than a cut path.
    EXPECT_FALSE(FormatPath(path, sizeof path, "%s\\%s", folder.c_str(), "a-longer-name.txt"));
    EXPECT_STREQ("", path);
}

TEST(CopySlot, CutsAnUnterminatedSlotTo259Characters) {
    char slot[260];
    std::memset(slot, 'x', sizeof slot);
    char copy[260];
    // The source slot has no terminator within its 260 bytes, so CopySlot must stop at the source
    // size and still terminate the copy.
    CopySlot(copy, sizeof copy, slot, sizeof slot);
    EXPECT_EQ(259u, std::strlen(copy));
    // Copying stops at the first NUL inside the given length, so "def" is never reached.
    CopySlot(copy, sizeof copy, "abc\0def", 7);
    EXPECT_STREQ("abc", copy);
}
