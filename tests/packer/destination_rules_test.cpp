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
    EXPECT_EQ("DONN\xE9" "ES.TXT", FoldCase("Donn\xE9" "es.txt"));
}
