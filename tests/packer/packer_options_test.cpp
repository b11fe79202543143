// The packer's command line as build scripts use it: each option's exit status, what goes
// to standard output and what to standard error, and whether a setup is written.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "native_process.h"
#include "packer_runs.h"
#include "packer_version.h"
#include "processes.h"
#include "resource_reader.h"
#include "setup_description_format.h"
#include "temp_folder.h"

namespace {

// Two files, no warning: line 12 "File = app.exe", line 13 the read-me.
const std::string kCleanProject = std::string(kProjectHead) +
                                  "File = app.exe\nFile = lisez-moi.txt | Documentation\n";
// The same, and a folder (line 14) with a file systems leave behind and a repository's .git.
const std::string kWarnedProject = kCleanProject + "Folder = extra | Extra\n";

class PackerCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryA((folder / "extra").c_str(), nullptr);
        CreateDirectoryA((folder / "extra\\.git").c_str(), nullptr);
        ASSERT_TRUE(WriteWholeFile(folder / "extra\\.git\\HEAD", "ref: refs/heads/main"));
        ASSERT_TRUE(WriteWholeFile(folder / "app.exe", "MZ program"));
        ASSERT_TRUE(WriteWholeFile(folder / "lisez-moi.txt", "Bonjour\r\n"));
        ASSERT_TRUE(WriteWholeFile(folder / "extra\\Thumbs.db", "vignettes"));
        ASSERT_TRUE(WriteWholeFile(folder / "proj.txt", kCleanProject));
        ASSERT_TRUE(WriteWholeFile(folder / "warned.txt", kWarnedProject));
        ASSERT_TRUE(WriteWholeFile(folder / "-proj.txt", kCleanProject));
    }

    TempFolder folder;
};

struct CommandCase {
    std::vector<std::string> arguments;  // run in the project's folder
    int exitCode;
    std::string out;  // a part of standard output; "" when it must stay empty
    std::string err;  // a part of standard error; "" when it must stay empty
    bool writes;      // setup.exe exists afterwards
};

const std::string kUsage = "usage: packer [OPTION]... PROJECT-FILE OUTPUT-SETUP.EXE\n";
const std::string kSummary = "setup.exe: 2 files, payload 19 bytes, output ";
const std::string kThumbsWarning =
    "packer: warned.txt:14: warning: \"";  // then the file's full path

}  // namespace

TEST_F(PackerCommandLine, OptionsExitStatusesAndStreams) {
    const CommandCase cases[] = {
        // Asking: help and version on standard output, whatever else is given.
        {{"--help"}, 0, kUsage, "", false},
        {{"-h"}, 0, "\n  -D KEY=VALUE ", "", false},
        {{"--help", "setup.exe"}, 0, kUsage, "", false},
        {{"proj.txt", "setup.exe", "-h"}, 0, kUsage, "", false},
        {{"--version"}, 0, "packer " PACKER_VERSION "\n", "", false},
        {{"-V", "proj.txt", "setup.exe"}, 0, "packer " PACKER_VERSION "\n", "", false},
        // Wrong arguments: status 2, the usage on standard error, nothing written.
        {{}, 2, "", kUsage, false},
        {{"--bogus", "proj.txt", "setup.exe"}, 2, "", "packer: unknown option \"--bogus\"\n" + kUsage, false},
        {{"proj.txt", "setup.exe", "-x"}, 2, "", "packer: unknown option \"-x\"", false},
        {{"proj.txt"}, 2, "", "packer: expected a project file and an output file, got 1 file", false},
        {{"proj.txt", "setup.exe", "more.exe"}, 2, "", "got 3 files", false},
        {{"proj.txt", "setup.exe", "-D"}, 2, "", "packer: -D needs KEY=VALUE", false},
        {{"-D", "Version", "proj.txt", "setup.exe"}, 2, "", "packer: -D Version: expected KEY=VALUE", false},
        {{"-D", "=2.0", "proj.txt", "setup.exe"}, 2, "", "packer: -D =2.0: expected KEY=VALUE", false},
        {{"-q", "-v", "proj.txt", "setup.exe"}, 2, "", "packer: -q and -v cannot be used together", false},
        {{"-proj.txt", "setup.exe"}, 2, "", "packer: unknown option \"-proj.txt\"", false},
        // Packing: the summary on standard output.
        {{"proj.txt", "setup.exe"}, 0, kSummary, "", true},
        {{"--", "-proj.txt", "setup.exe"}, 0, kSummary, "", true},
        {{"-q", "proj.txt", "setup.exe"}, 0, "", "", true},
        {{"proj.txt", "setup.exe", "--quiet"}, 0, "", "", true},
        {{"-v", "proj.txt", "setup.exe"}, 0, "app.exe\nDocumentation\\lisez-moi.txt\n" + kSummary, "", true},
        {{"--verbose", "-D", "Version=3.2", "proj.txt", "setup.exe"}, 0, "app.exe\n", "", true},
        {{"-DVersion=3.2", "proj.txt", "setup.exe"}, 0, kSummary, "", true},
        {{"--warnings-as-errors", "proj.txt", "setup.exe"}, 0, kSummary, "", true},
        // A value -D gives is checked as the file's own would be, and named by the option.
        {{"-D", "Version=abc", "proj.txt", "setup.exe"}, 1, "",
         "packer: -D Version=abc: Version must be one to four numbers", false},
        {{"-q", "-DColour=bleu", "proj.txt", "setup.exe"}, 1, "",
         "packer: -D Colour=bleu: unknown key; packer --help lists the keys\n", false},
        // Warnings: on standard error, silenced by -q, errors with -Werror.
        {{"warned.txt", "setup.exe"}, 0, "setup.exe: 3 files", kThumbsWarning, true},
        {{"-q", "warned.txt", "setup.exe"}, 0, "", "", true},
        {{"-Werror", "warned.txt", "setup.exe"}, 1, "",
         "Exclude = Thumbs.db\" leaves it out\npacker: warnings are errors (--warnings-as-errors); no setup written\n",
         false},
        {{"-q", "--warnings-as-errors", "warned.txt", "setup.exe"}, 1, "", kThumbsWarning, false},
        {{"-Werror", "-D", "Exclude=thumbs.DB", "warned.txt", "setup.exe"}, 0, "setup.exe: 2 files", "", true},
    };
    for (const CommandCase& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += argument + " ";
        DeleteFileA((folder / "setup.exe").c_str());
        PackerRun run = RunPackerIn(folder.Path(), c.arguments);
        EXPECT_EQ(c.exitCode, run.exitCode) << shown << "\n" << run.out << run.err;
        if (c.out.empty())
            EXPECT_EQ("", run.out) << shown;
        else
            EXPECT_NE(std::string::npos, run.out.find(c.out)) << shown << "\nstdout: " << run.out;
        if (c.err.empty())
            EXPECT_EQ("", run.err) << shown;
        else
            EXPECT_NE(std::string::npos, run.err.find(c.err)) << shown << "\nstderr: " << run.err;
        EXPECT_EQ(c.writes, FileExists(folder / "setup.exe")) << shown;
    }
}

// -v lists the destinations before the summary, one a line, in table order, after what was
// left out.
TEST_F(PackerCommandLine, VerboseListsEachDestinationInTableOrder) {
    PackerRun run = RunPackerIn(folder.Path(), {"-v", "warned.txt", "setup.exe"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(0u, run.out.find("packer: left out 1 version-control folder (.git, .svn, .hg, CVS)\n"
                               "app.exe\nDocumentation\\lisez-moi.txt\nExtra\\Thumbs.db\nsetup.exe: 3 files"))
        << run.out;
}

// Every option and every key the project file takes has its line in the help.
TEST_F(PackerCommandLine, HelpNamesEveryOptionAndKey) {
    PackerRun run = RunPackerIn(folder.Path(), {"--help"});
    ASSERT_EQ(0, run.exitCode);
    for (const char* option : {"-D KEY=VALUE", "-v, --verbose", "-q, --quiet", "-Werror, --warnings-as-errors",
                               "-h, --help", "-V, --version", "\n  -- "})
        EXPECT_NE(std::string::npos, run.out.find(option)) << option;
    for (const char* key : {"AppName", "DisplayName", "BaseFolder", "SubFolder", "GroupName", "FolderEditable",
                            "NoShortcuts", "GroupEditable", "ShowMenuChoices", "SpareOption", "ClosingString",
                            "Version", "Publisher", "Copyright", "File", "Folder", "Exclude"})
        EXPECT_NE(std::string::npos, run.out.find(std::string("\n  ") + key + " = ")) << key;
}

// -D replaces a key's line, even one the file could not use (a placeholder a build script
// fills), the last -D of a key wins, and File, Folder and Exclude add lines.
TEST_F(PackerCommandLine, DefinitionsReplaceKeysAndAddLines) {
    ASSERT_TRUE(WriteWholeFile(folder / "extra\\plan.tmp", "brouillon"));
    ASSERT_TRUE(WriteWholeFile(folder / "template.txt",
                               "Version = @VERSION@\n" + kCleanProject));
    PackerRun run = RunPackerIn(folder.Path(),
                                {"-D", "Version=2.1", "-D", "displayname=Mon Appli \xC3\xA9" "dition 2",
                                 "-D", "SubFolder=\"Mon Appli 2/\"", "-D", "Version=2.1.7",
                                 "-D", "Folder=extra | Extra", "-DExclude=*.db", "template.txt", "setup.exe"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ("", run.err);
    std::string stored;
    ASSERT_TRUE(ReadResource(folder / "setup.exe", "RT_DATA", "5001", &stored));
    SetupDescription d;
    TList<FileEntry> table;
    ASSERT_TRUE(ParseSetupDescription(stored.data(), stored.size(), &d, &table));
    table.Clear();
    EXPECT_STREQ("Mon Appli \xE9" "dition 2", d.DisplayName);
    EXPECT_STREQ("Mon Appli 2", d.SubFolder);
    const std::vector<std::string> expected = {"app.exe", "Documentation\\lisez-moi.txt", "Extra\\plan.tmp"};
    EXPECT_EQ(expected, InstalledPaths(folder / "setup.exe"));
    // The version resource carries the last -D's version.
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA((folder / "setup.exe").c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA((folder / "setup.exe").c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(0x00020001u, fixed->dwFileVersionMS);
    EXPECT_EQ(0x00070000u, fixed->dwFileVersionLS);
}

// The output is a program: executable, as a compiler's output is, within the umask.
TEST_F(PackerCommandLine, OutputIsExecutableWithinTheUmask) {
    const struct {
        const char* umask;
        const char* mode;
    } cases[] = {{"022", "755"}, {"027", "750"}, {"077", "700"}, {"002", "775"}};
    for (const auto& c : cases) {
        DeleteFileA((folder / "setup.exe").c_str());
        PackerRun run = RunPackerIn(folder.Path(), {"-q", "proj.txt", "setup.exe"}, c.umask);
        ASSERT_EQ(0, run.exitCode) << run.err;
        std::string mode;
        ASSERT_EQ(0, RunNativeProgram({"stat", "-c", "%a", NativePath(folder / "setup.exe")}, &mode));
        EXPECT_EQ(std::string(c.mode) + "\n", mode) << "umask " << c.umask;
    }
}

// packer.exe reads the same command line and, given the same options, writes the same bytes.
TEST_F(PackerCommandLine, WindowsPackerTakesTheSameOptions) {
    const std::string exe = "\"" + ProgramFolder() + "\\packer.exe\" ";
    std::string output;
    EXPECT_EQ(0, RunProgram(exe + "--version", &output));
    EXPECT_EQ("packer " PACKER_VERSION "\r\n", output);  // a Windows console's line end
    EXPECT_EQ(0, RunProgram(exe + "-h", &output));
    EXPECT_EQ(0u, output.find("usage: packer [OPTION]... PROJECT-FILE OUTPUT-SETUP.EXE\r\n")) << output;
    EXPECT_EQ(2, RunProgram(exe + "--bogus a b", &output));
    EXPECT_NE(std::string::npos, output.find("packer: unknown option \"--bogus\"")) << output;

    const std::string options = "-q -D \"DisplayName=Mon Appli \xE9" "dition 2\" -D Exclude=*.db ";
    ASSERT_EQ(0, RunProgram(exe + options + "\"" + (folder / "warned.txt") + "\" \"" + (folder / "windows.exe") + "\"",
                            &output)) << output;
    EXPECT_EQ("", output);
    PackerRun run = RunPackerIn(folder.Path(), {"-q", "-D", "DisplayName=Mon Appli \xC3\xA9" "dition 2",
                                                "-D", "Exclude=*.db", "warned.txt", "native.exe"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    std::string a, b;
    ASSERT_TRUE(ReadWholeFile(folder / "native.exe", &a));
    ASSERT_TRUE(ReadWholeFile(folder / "windows.exe", &b));
    EXPECT_TRUE(a == b);
}
