// The self-deletion batch text, composed directly, and the same text run by the real
// command interpreter against a file that is still held when it starts.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "installation.h"
#include "self_delete_batch.h"

namespace {

std::string Compose(const char* uninstaller, const char* folder, const char* batch) {
    char text[kSelfDeleteBatchSize];
    size_t length = ComposeSelfDeleteBatch(text, sizeof text, uninstaller, folder, batch);
    EXPECT_EQ(std::string(text).size(), length);
    return text;
}

// The retry block that follows the first "del" of the uninstaller, for the path as written.
std::string RetryFor(const std::string& argument) {
    return "set tries=1\r\n:retry\r\nif not exist " + argument + " goto removed\r\n"
           "if %tries% geq 10 goto removed\r\nset /a tries+=1\r\n"
           "ping -n 2 127.0.0.1 >nul\r\ndel " + argument + "\r\ngoto retry\r\n:removed\r\n";
}

}  // namespace

TEST(SelfDeleteBatch, AloneInItsFolderTheFolderGoesToo) {
    EXPECT_EQ("echo off\r\n"
              "del C:\\PROGRA~1\\MONAPP~1\\uninst.exe\r\n" +
                  RetryFor("C:\\PROGRA~1\\MONAPP~1\\uninst.exe") +
                  "rmdir C:\\PROGRA~1\\MONAPP~1\r\n"
                  "del C:\\DOCUME~1\\Jean\\LOCALS~1\\Temp\\temp_001.bat\r\n",
              Compose("C:\\PROGRA~1\\MONAPP~1\\uninst.exe", "C:\\PROGRA~1\\MONAPP~1",
                      "C:\\DOCUME~1\\Jean\\LOCALS~1\\Temp\\temp_001.bat"));
}

TEST(SelfDeleteBatch, WithOtherFilesLeftTheFolderStays) {
    EXPECT_EQ("echo off\r\n"
              "del C:\\PROGRA~1\\MONAPP~1\\uninst.exe\r\n" +
                  RetryFor("C:\\PROGRA~1\\MONAPP~1\\uninst.exe") +
                  "del C:\\Temp\\temp_001.bat\r\n",
              Compose("C:\\PROGRA~1\\MONAPP~1\\uninst.exe", nullptr, "C:\\Temp\\temp_001.bat"));
}

// Folders the installation made around its own (parents of the installation folder) go
// after it, innermost first; "rmdir" leaves any that still holds something. Without the
// installation folder itself, none.
TEST(SelfDeleteBatch, TheParentsTheInstallationMadeGoAfterItsFolder) {
    const char* parents[] = {"C:\\EDITEUR\\SERIE", "C:\\EDITEUR"};
    char text[kSelfDeleteBatchSize];
    size_t length = ComposeSelfDeleteBatch(text, sizeof text, "C:\\EDITEUR\\SERIE\\APPLI\\uninst.exe",
                                           "C:\\EDITEUR\\SERIE\\APPLI", "C:\\Temp\\ds1.bat", parents, 2);
    EXPECT_EQ(std::string(text).size(), length);
    EXPECT_EQ("echo off\r\n"
              "del C:\\EDITEUR\\SERIE\\APPLI\\uninst.exe\r\n" +
                  RetryFor("C:\\EDITEUR\\SERIE\\APPLI\\uninst.exe") +
                  "rmdir C:\\EDITEUR\\SERIE\\APPLI\r\nrmdir C:\\EDITEUR\\SERIE\r\nrmdir C:\\EDITEUR\r\n"
                  "del C:\\Temp\\ds1.bat\r\n",
              std::string(text));
    length = ComposeSelfDeleteBatch(text, sizeof text, "C:\\EDITEUR\\SERIE\\APPLI\\uninst.exe",
                                    nullptr, "C:\\Temp\\ds1.bat", parents, 2);
    EXPECT_EQ(std::string::npos, std::string(text).find("rmdir"));
    const char* empty[] = {""};
    EXPECT_EQ(0u, ComposeSelfDeleteBatch(text, sizeof text, "C:\\A\\uninst.exe", "C:\\A",
                                         "C:\\Temp\\ds1.bat", empty, 1));
}

// A volume without short names leaves the blanks in: such paths are quoted, or the command
// interpreter would delete "C:\Program", "Files\Mon" and "App\uninst.exe".
TEST(SelfDeleteBatch, PathsThatStillHoldBlanksAreQuoted) {
    EXPECT_EQ("echo off\r\n"
              "del \"D:\\Program Files\\Mon App\\uninst.exe\"\r\n" +
                  RetryFor("\"D:\\Program Files\\Mon App\\uninst.exe\"") +
                  "rmdir \"D:\\Program Files\\Mon App\"\r\n"
                  "del \"D:\\Mes Documents\\temp_001.bat\"\r\n",
              Compose("D:\\Program Files\\Mon App\\uninst.exe", "D:\\Program Files\\Mon App",
                      "D:\\Mes Documents\\temp_001.bat"));
}

TEST(SelfDeleteBatch, ArgumentsSurviveTheCommandInterpreter) {
    struct Case { const char* path; const char* argument; };
    const Case cases[] = {
        {"C:\\APP\\uninst.exe", "C:\\APP\\uninst.exe"},
        {"C:\\A&B\\uninst.exe", "\"C:\\A&B\\uninst.exe\""},
        {"C:\\X(86)\\u.exe", "\"C:\\X(86)\\u.exe\""},
        {"C:\\a,b;c=d^e\\u.exe", "\"C:\\a,b;c=d^e\\u.exe\""},
        {"C:\\50%\\u.exe", "C:\\50%%\\u.exe"},  // '%' would start a variable
        {"C:\\%PATH% x\\u.exe", "\"C:\\%%PATH%% x\\u.exe\""},
    };
    for (const Case& c : cases) {
        char argument[600];
        ASSERT_TRUE(FormatBatchArgument(argument, sizeof argument, c.path)) << c.path;
        EXPECT_STREQ(c.argument, argument) << c.path;
    }
}

TEST(SelfDeleteBatch, RefusesRatherThanCuts) {
    char text[kSelfDeleteBatchSize];
    // The longest paths there are, each doubled and quoted, still fit the buffer.
    std::string worst(259, '%');
    worst[10] = ' ';
    EXPECT_GT(ComposeSelfDeleteBatch(text, sizeof text, worst.c_str(), worst.c_str(),
                                     worst.c_str()), 0u);
    // A buffer too small for the text, or a missing path, gives nothing at all.
    struct Case { size_t size; const char* uninstaller; const char* folder; const char* batch; };
    const Case cases[] = {
        {200, "C:\\A\\uninst.exe", "C:\\A", "C:\\T\\temp_001.bat"},
        {1, "C:\\A\\uninst.exe", nullptr, "C:\\T\\temp_001.bat"},
        {sizeof text, nullptr, nullptr, "C:\\T\\temp_001.bat"},
        {sizeof text, "", nullptr, "C:\\T\\temp_001.bat"},
        {sizeof text, "C:\\A\\uninst.exe", "", "C:\\T\\temp_001.bat"},
        {sizeof text, "C:\\A\\uninst.exe", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        text[0] = 'x';
        EXPECT_EQ(0u, ComposeSelfDeleteBatch(text, c.size, c.uninstaller, c.folder, c.batch));
        EXPECT_EQ('\0', text[0]);
    }
    char small[8];
    EXPECT_FALSE(FormatBatchArgument(small, sizeof small, "C:\\long path"));
    EXPECT_STREQ("", small);
}

// Run by the real command interpreter on a file held open by this process, as the
// uninstaller's own file may still be held by its ending process when the script starts.
class SelfDeleteBatchRun : public ::testing::Test {
protected:
    void SetUp() override {
        MakeEntries(root.Path(), {"Mon App\\", "Mon App\\uninst.exe"});
        char text[kSelfDeleteBatchSize];
        size_t length = ComposeSelfDeleteBatch(text, sizeof text, exe.c_str(), folder.c_str(),
                                               batch.c_str());
        ASSERT_GT(length, 0u);
        ASSERT_TRUE(WriteWholeFile(batch, std::string(text, length)));
        held = CreateFileA(exe.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
    }
    void TearDown() override { LetGo(); }

    std::string CommandInterpreter() const {
        char system[MAX_PATH];
        GetSystemDirectoryA(system, sizeof system);
        return std::string(system) + "\\cmd.exe";
    }
    void LetGo() {
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
    }

    TempFolder root;
    std::string folder = root / "Mon App";  // long paths with blanks: quoted in the script
    std::string exe = folder + "\\uninst.exe";
    std::string batch = root / "temp 001.bat";
    HANDLE held = INVALID_HANDLE_VALUE;
};

const DWORD kLongWait = 60000;

TEST_F(SelfDeleteBatchRun, AFileLetGoAfterTheScriptStartedIsDeletedWithItsFolder) {
    ChildProcess run(CommandInterpreter(), "/c \"" + batch + "\"");
    ASSERT_TRUE(run.Started());
    // A deliberate hold, not a wait for a condition: the script's first attempts meet a
    // file in use. Were the script to start later, the test would still pass.
    Sleep(2500);
    EXPECT_TRUE(FileExists(exe));
    LetGo();
    ASSERT_TRUE(run.WaitForExit(kLongWait));
    EXPECT_FALSE(FileExists(exe));
    EXPECT_FALSE(FolderExists(folder));
    EXPECT_FALSE(FileExists(batch));
}

TEST_F(SelfDeleteBatchRun, AFileNeverLetGoStillLetsTheScriptEnd) {
    ChildProcess run(CommandInterpreter(), "/c \"" + batch + "\"");
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForExit(kLongWait));  // bounded attempts: it ends by itself
    EXPECT_TRUE(FileExists(exe));
    EXPECT_TRUE(FolderExists(folder));  // "rmdir" leaves a folder that is not empty
    EXPECT_FALSE(FileExists(batch));
}
