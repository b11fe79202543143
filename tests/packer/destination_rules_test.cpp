// The names the packer lets through to a setup program.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "destination_rules.h"

TEST(DestinationRules, RelativeFolders) {
    struct Case {
        std::string folder;
        const char* problem;  // part of the reason, "" when accepted
    } cases[] = {
        {"", ""},
        {"Docs", ""},
        {"Docs\\Images 2", ""},
        {"Donn\xE9" "es\\\xC9t\xE9", ""},
        {"a..b", ""},  // only a whole ".." leaves the folder
        {".config", ""},
        {"\\Windows", "absolute"},
        {"C:\\Temp", "drive letter"},
        {"C:", "drive letter"},
        {"..", "\"..\""},
        {"a\\..\\..\\b", "\"..\""},
        {"a\\.\\b", "\".\""},
        {"a\\\\b", "empty name"},
        {"a\\", "empty name"},
        {"a/b", "'/'"},
        {"ab:c", "':'"},  // an alternate data stream
        {"a:b", "drive letter"},
        {"what?", "'?'"},
        {"x|y", "'|'"},
        {"<x>", "'<'"},
        {"say \"hi\"", "'\"'"},
        {"tab\there", "control character"},
        {"trailing.", "ending in a dot"},
        {"trailing ", "ending in a dot or a space"},
        {"CON", "device name"},
        {"docs\\nul.txt", "device name"},
        {"Com1", "device name"},
        {"lpt9 .log", "device name"},
        {"COM10", ""},
        {"com\xB9", "device name"},  // COM and a superscript one
        {"LPT\xB2.txt", "device name"},
        {"LPT\xB3", "device name"},
        {"COM\xB4", ""},  // an acute accent, not a digit
        {"console", ""},
    };
    for (const Case& c : cases) {
        std::string problem = CheckRelativeFolder(c.folder);
        if (!*c.problem)
            EXPECT_EQ("", problem) << c.folder;
        else
            EXPECT_NE(std::string::npos, problem.find(c.problem)) << c.folder << ": " << problem;
    }
}

TEST(DestinationRules, FileNamesAreSingleNames) {
    EXPECT_EQ("", CheckWindowsName("demo.exe"));
    EXPECT_NE("", CheckWindowsName("bin\\demo.exe"));
    EXPECT_NE("", CheckWindowsName(""));
    // Every slash becomes a backslash; backslashes and other bytes stay as they are.
    const std::pair<const char*, const char*> slashes[] = {
        {"A\\B/C", "A\\B\\C"}, {"A/B/C", "A\\B\\C"}, {"/", "\\"}, {"", ""},
        {"d\xE9j\xE0/x", "d\xE9j\xE0\\x"}};
    for (const auto& s : slashes) EXPECT_EQ(s.second, WithBackslashes(s.first)) << s.first;
    // Windows-1252's letters fold as Windows compares names; ß, µ and ÷ have no capital.
    EXPECT_EQ("DONN\xC9" "ES.TXT", FoldCase("Donn\xE9" "es.txt"));
    EXPECT_EQ("\xC0\xDE\x8A\x8C\x8E\x9F", FoldCase("\xE0\xFE\x9A\x9C\x9E\xFF"));
    EXPECT_EQ("\xDF\xB5\xF7\xD7", FoldCase("\xDF\xB5\xF7\xD7"));
}

// Below the shortest installation folder ("C:\"): a folder under 248 characters, a path
// under 260, each counted with the folder and one backslash.
TEST(DestinationRules, LengthsFitTheShortestInstallationFolder) {
    struct Case {
        size_t folder, name;
        const char* problem;  // part of the reason, "" when accepted
    } cases[] = {
        {0, 255, ""},
        {0, 256, "a path of 256 characters"},
        {243, 11, ""},
        {244, 5, "a sub-folder of 244 characters"},
        {200, 55, "a path of 256 characters"},  // 200 + 1 + 55
        {199, 55, ""},
        {200, 54, ""},
        {150, 104, ""},
        {150, 105, "a path of 256 characters"},
    };
    for (const Case& c : cases) {
        std::string problem = CheckDestinationLength(std::string(c.folder, 'd'), std::string(c.name, 'n'));
        if (!*c.problem)
            EXPECT_EQ("", problem) << c.folder << " + " << c.name;
        else
            EXPECT_NE(std::string::npos, problem.find(c.problem)) << c.folder << " + " << c.name << ": " << problem;
    }
}
