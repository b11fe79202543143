// The self-deletion batch text, composed directly, and the same text run by the real
// command interpreter as the uninstaller starts it: against a file that is still held when
// it starts, and with an accented path in the ANSI and in the OEM code page.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "installation.h"
#include "self_delete_batch.h"

namespace {

std::string Compose(const SelfDeleteBatchPaths& paths) {
    char text[kSelfDeleteBatchSize];
    size_t length = ComposeSelfDeleteBatch(text, sizeof text, paths);
    EXPECT_EQ(std::string(text).size(), length);
    return text;
}

// The retry block that follows the first "del" of the uninstaller, for the path as written.
std::string RetryFor(const std::string& argument, const std::string& ping) {
    return "set tries=1\r\n:retry\r\nif not exist " + argument + " goto removed\r\n"
           "if %tries% geq 10 goto removed\r\nset /a tries+=1\r\n" +
           ping + " -n 2 127.0.0.1 >nul\r\ndel " + argument + "\r\ngoto retry\r\n:removed\r\n";
}

const char kSystem[] = "C:\\WINDOWS\\system32";
const char kPing[] = "C:\\WINDOWS\\system32\\ping.exe";
const char kBatchFolder[] = "C:\\WINDOWS\\Temp\\ds1a2b3c";

}  // namespace

TEST(SelfDeleteBatch, AloneInItsFolderTheFolderGoesToo) {
    EXPECT_EQ("echo off\r\n"
              "del C:\\PROGRA~1\\MONAPP~1\\uninst.exe\r\n" +
                  RetryFor("C:\\PROGRA~1\\MONAPP~1\\uninst.exe", kPing) +
                  "rmdir C:\\PROGRA~1\\MONAPP~1\r\n"
                  "cd /d C:\\WINDOWS\\system32\r\n"
                  "del C:\\WINDOWS\\Temp\\ds1a2b3c\\ds1a2b3c.bat & rmdir C:\\WINDOWS\\Temp\\ds1a2b3c\r\n",
              Compose({"C:\\PROGRA~1\\MONAPP~1\\uninst.exe", "C:\\PROGRA~1\\MONAPP~1", kSystem,
                       kBatchFolder, "ds1a2b3c.bat"}));
}

TEST(SelfDeleteBatch, WithOtherFilesLeftTheFolderStays) {
    EXPECT_EQ("echo off\r\n"
              "del C:\\PROGRA~1\\MONAPP~1\\uninst.exe\r\n" +
                  RetryFor("C:\\PROGRA~1\\MONAPP~1\\uninst.exe", kPing) +
                  "cd /d C:\\WINDOWS\\system32\r\n"
                  "del C:\\WINDOWS\\Temp\\ds1a2b3c\\ds1a2b3c.bat & rmdir C:\\WINDOWS\\Temp\\ds1a2b3c\r\n",
              Compose({"C:\\PROGRA~1\\MONAPP~1\\uninst.exe", nullptr, kSystem, kBatchFolder,
                       "ds1a2b3c.bat"}));
}

// Folders the installation made around its own (parents of the installation folder) go
// after it, innermost first; "rmdir" leaves any that still holds something. Without the
// installation folder itself, none.
TEST(SelfDeleteBatch, TheParentsTheInstallationMadeGoAfterItsFolder) {
    const char* parents[] = {"C:\\EDITEUR\\SERIE", "C:\\EDITEUR"};
    SelfDeleteBatchPaths paths{"C:\\EDITEUR\\SERIE\\APPLI\\uninst.exe", "C:\\EDITEUR\\SERIE\\APPLI",
                               kSystem, kBatchFolder, "ds1a2b3c.bat", parents, 2};
    EXPECT_EQ("echo off\r\n"
              "del C:\\EDITEUR\\SERIE\\APPLI\\uninst.exe\r\n" +
                  RetryFor("C:\\EDITEUR\\SERIE\\APPLI\\uninst.exe", kPing) +
                  "rmdir C:\\EDITEUR\\SERIE\\APPLI\r\nrmdir C:\\EDITEUR\\SERIE\r\nrmdir C:\\EDITEUR\r\n"
                  "cd /d C:\\WINDOWS\\system32\r\n"
                  "del C:\\WINDOWS\\Temp\\ds1a2b3c\\ds1a2b3c.bat & rmdir C:\\WINDOWS\\Temp\\ds1a2b3c\r\n",
              Compose(paths));
    paths.folder = nullptr;
    EXPECT_EQ(std::string::npos, Compose(paths).find("rmdir C:\\EDITEUR"));
    const char* empty[] = {""};
    paths.folder = "C:\\EDITEUR\\SERIE\\APPLI";
    paths.parents = empty;
    paths.parentCount = 1;
    char text[kSelfDeleteBatchSize];
    EXPECT_EQ(0u, ComposeSelfDeleteBatch(text, sizeof text, paths));
}

// Long paths keep their blanks: such paths are quoted, or the command interpreter would
// delete "C:\Program", "Files\Mon" and "App\uninst.exe". ping.exe goes by the system
// folder's full path, quoted as every other.
TEST(SelfDeleteBatch, PathsThatHoldBlanksAreQuoted) {
    EXPECT_EQ("echo off\r\n"
              "del \"D:\\Program Files\\Mon App\\uninst.exe\"\r\n" +
                  RetryFor("\"D:\\Program Files\\Mon App\\uninst.exe\"",
                           "\"D:\\Mon Windows\\system32\\ping.exe\"") +
                  "rmdir \"D:\\Program Files\\Mon App\"\r\n"
                  "cd /d \"D:\\Mon Windows\\system32\"\r\n"
                  "del \"D:\\Mon Windows\\Temp\\ds1a2b3c\\ds1a2b3c.bat\" & "
                  "rmdir \"D:\\Mon Windows\\Temp\\ds1a2b3c\"\r\n",
              Compose({"D:\\Program Files\\Mon App\\uninst.exe", "D:\\Program Files\\Mon App",
                       "D:\\Mon Windows\\system32", "D:\\Mon Windows\\Temp\\ds1a2b3c",
                       "ds1a2b3c.bat"}));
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
    std::string name(12, '%');
    EXPECT_GT(ComposeSelfDeleteBatch(text, sizeof text, {worst.c_str(), worst.c_str(),
                                                          worst.c_str(), worst.c_str(),
                                                          name.c_str()}),
              0u);
    // A buffer too small for the text, or a missing path, gives nothing at all.
    const SelfDeleteBatchPaths whole{"C:\\A\\uninst.exe", "C:\\A", kSystem, kBatchFolder, "b.bat"};
    struct Case { size_t size; SelfDeleteBatchPaths paths; };
    const Case cases[] = {
        {200, whole},
        {1, whole},
        {sizeof text, {nullptr, nullptr, kSystem, kBatchFolder, "b.bat"}},
        {sizeof text, {"", nullptr, kSystem, kBatchFolder, "b.bat"}},
        {sizeof text, {"C:\\A\\uninst.exe", "", kSystem, kBatchFolder, "b.bat"}},
        {sizeof text, {"C:\\A\\uninst.exe", nullptr, nullptr, kBatchFolder, "b.bat"}},
        {sizeof text, {"C:\\A\\uninst.exe", nullptr, kSystem, "", "b.bat"}},
        {sizeof text, {"C:\\A\\uninst.exe", nullptr, kSystem, kBatchFolder, nullptr}},
    };
    for (const Case& c : cases) {
        text[0] = 'x';
        EXPECT_EQ(0u, ComposeSelfDeleteBatch(text, c.size, c.paths));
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
        MakeEntries(root.Path(), {"Mon App\\", "Mon App\\uninst.exe", "lot 1\\"});
        ASSERT_GT(GetSystemDirectoryA(system, sizeof system), 0u);
        ASSERT_TRUE(WriteWholeFile(batch, Compose({exe.c_str(), folder.c_str(), system,
                                                   batchFolder.c_str(), "ds1.bat"})));
        held = CreateFileA(exe.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
    }
    void TearDown() override { LetGo(); }

    // As the uninstaller starts it: the system folder's interpreter, the file by its bare
    // name from its own folder.
    bool Start() {
        run.reset(new ChildProcess(std::string(system) + "\\cmd.exe", "/D /V:OFF /Q /C ds1.bat",
                                   batchFolder));
        return run->Started();
    }
    void LetGo() {
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
    }

    TempFolder root;
    char system[MAX_PATH] = {};
    std::string folder = root / "Mon App";  // long paths with blanks: quoted in the script
    std::string exe = folder + "\\uninst.exe";
    std::string batchFolder = root / "lot 1";
    std::string batch = batchFolder + "\\ds1.bat";
    HANDLE held = INVALID_HANDLE_VALUE;
    std::unique_ptr<ChildProcess> run;
};

const DWORD kLongWait = 60000;

TEST_F(SelfDeleteBatchRun, AFileLetGoAfterTheScriptStartedIsDeletedWithItsFolder) {
    ASSERT_TRUE(Start());
    // A deliberate hold, not a wait for a condition: the script's first attempts meet a
    // file in use. Were the script to start later, the test would still pass.
    Sleep(2500);
    EXPECT_TRUE(FileExists(exe));
    LetGo();
    ASSERT_TRUE(run->WaitForExit(kLongWait));
    EXPECT_FALSE(FileExists(exe));
    EXPECT_FALSE(FolderExists(folder));
    EXPECT_FALSE(FileExists(batch));  // its folder stays under Wine (see SelfDeleteBatches)
}

TEST_F(SelfDeleteBatchRun, AFileNeverLetGoStillLetsTheScriptEnd) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(run->WaitForExit(kLongWait));  // bounded attempts: it ends by itself
    EXPECT_TRUE(FileExists(exe));
    EXPECT_TRUE(FolderExists(folder));  // "rmdir" leaves a folder that is not empty
    EXPECT_FALSE(FileExists(batch));
}

// The command interpreter reads a batch file in the OEM code page: an accented path written
// in the ANSI code page names no file, the same path in OEM bytes is deleted.
TEST(SelfDeleteBatchCodePage, TheInterpreterReadsOemBytes) {
    TempFolder root;
    const std::string ansi = root / "Données é";  // 1252 bytes
    char oem[MAX_PATH];
    CharToOemBuffA(ansi.c_str(), oem, static_cast<DWORD>(ansi.size() + 1));
    ASSERT_NE(ansi, std::string(oem)) << "the OEM code page " << GetOEMCP()
                                      << " writes these letters as the ANSI one does";
    char system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryA(system, sizeof system), 0u);
    struct Case { const char* bytes; bool deleted; };
    for (const Case& c : {Case{ansi.c_str(), false}, Case{oem, true}}) {
        MakeEntries(root.Path(), {"Données é\\", "Données é\\uninst.exe", "lot\\"});
        const std::string exe = std::string(c.bytes) + "\\uninst.exe";
        const std::string batchFolder = root / "lot";
        ASSERT_TRUE(WriteWholeFile(batchFolder + "\\ds1.bat",
                                   Compose({exe.c_str(), c.bytes, system, batchFolder.c_str(),
                                            "ds1.bat"})));
        ChildProcess run(std::string(system) + "\\cmd.exe", "/D /V:OFF /Q /C ds1.bat",
                         batchFolder);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForExit(kLongWait));
        EXPECT_EQ(c.deleted, !FolderExists(ansi)) << "code page " << GetOEMCP();
        RemoveDirectoryA(batchFolder.c_str());
    }
}
