// The names the packer lets through to a setup program.
#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ("A\\B/C", WithBackslashes("A\\B/C").replace(3, 1, "/"));
    EXPECT_EQ("A\\B\\C", WithBackslashes("A/B/C"));
    EXPECT_EQ("DONN\xE9" "ES.TXT", FoldCase("Donn\xE9" "es.txt"));
}
