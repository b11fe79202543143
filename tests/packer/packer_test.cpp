// The packer as a publisher runs it: a project file and files in a temporary folder, the
// finished setup.exe read back through its resources.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "native_process.h"
#include "processes.h"
#include "resource_reader.h"
#include "setup_description_format.h"
#include "temp_folder.h"

namespace {

// Repeatable filler where byte i is (i * 131 + seed) mod 251. For example, size 3 with seed 1
// gives 1, 132, 12 (263 mod 251). Each value stays below 251, and different seeds give different
// contents to files of the same size.
std::string Bytes(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 251);
    return bytes;
}

// The native form of a path whose folders may not exist: that of its nearest existing folder
// with the rest appended.
std::string NativePathOfAnyPath(const std::string& path) {
    // An empty result means the path could not be mapped. In that case the last component is cut
    // off, the parent is resolved recursively and the component is put back. For example,
    // folder\absent\setup.exe becomes <native folder>/absent/setup.exe.
    std::string native = NativePath(path);
    size_t cut = path.find_last_of('\\');
    // A path with no backslash left cannot be shortened, so its empty result stands and is passed
    // up through every level of the recursion.
    if (!native.empty() || cut == std::string::npos) return native;
    std::string folder = NativePathOfAnyPath(path.substr(0, cut));
    return folder.empty() ? "" : folder + "/" + path.substr(cut + 1);
}

// The native packer, as the scripts and a publisher on Linux run it.
std::string Pack(const std::string& project, const std::string& output, int* exitCode) {
    // The packer's messages collect here. The output path goes through NativePathOfAnyPath because
    // some cases name an output in a missing folder, and the packer must receive that path to
    // report it.
    std::string text;
    *exitCode = RunNativeProgram({NativePath(ProgramFolder() + "\\packer"), NativePath(project),
                                  NativePathOfAnyPath(output)}, &text);
    return text;
}

// Counts the files matching pak*.tmp in the folder; the tests expect none to remain after a run. A
// failed FindFirstFileA, including one that finds no match, counts as zero.
int CountTemporaries(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\pak*.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    // The first match is already in found, so the do-while counts it before asking FindNextFileA
    // for more.
    do ++count; while (FindNextFileA(find, &found));
    FindClose(find);
    return count;
}

// A file of `size` bytes that takes no room: only its length is ever looked at.
bool MakeSparseFile(const std::string& path, long long size) {
    // Moving the file pointer to the wanted length and calling SetEndOfFile sets the size without
    // writing a byte. Both calls must succeed, and the handle is closed either way.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER end;
    end.QuadPart = size;
    bool done = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return done;
}

// One entry of the file table as the setup should store it: the name, the destination sub-folder
// in Windows-1252 (empty for the installation folder itself), and the exact bytes.
struct ExpectedRow {
    const char* name;
    const char* folder;
    std::string bytes;
};

// The publisher's tree: a program, a read-me, and a data folder with sub-folders.
class PackerRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryA((folder / "bin").c_str(), nullptr);
        CreateDirectoryA((folder / "data").c_str(), nullptr);
        CreateDirectoryA((folder / "data\\zeta").c_str(), nullptr);
        CreateDirectoryA((folder / "data\\Alpha").c_str(), nullptr);
        // data\vide stays empty and has no row, so the round trip's count of seven entries
        // requires an empty folder to add nothing to the table.
        CreateDirectoryA((folder / "data\\vide").c_str(), nullptr);
        // The rows are in the table order the round trip demands. The two File lines come first,
        // then the folder's own files a, B, c in case-insensitive order, then its sub-folders
        // Alpha and zeta. The destination folder names are the Windows-1252 forms of the project's
        // UTF-8 names.
        rows = {
            {"demo.exe", "", Bytes(70001, 1)},
            {"readme.txt", "Documentation", "Bonjour\r\n"},
            {"a.txt", "Donn\xE9" "es", Bytes(300, 2)},
            {"B.txt", "Donn\xE9" "es", Bytes(5, 3)},
            {"c.txt", "Donn\xE9" "es", Bytes(4096, 4)},
            {"empty.dat", "Donn\xE9" "es\\Alpha", ""},
            {"z.bin", "Donn\xE9" "es\\zeta", Bytes(12345, 5)},
        };
        // sources[i] is where rows[i] is written, so the two arrays must keep the same order and
        // length.
        const char* sources[] = {"bin\\demo.exe",     "readme.txt",        "data\\a.txt",
                                 "data\\B.txt",       "data\\c.txt",       "data\\Alpha\\empty.dat",
                                 "data\\zeta\\z.bin"};
        for (size_t i = 0; i < rows.size(); ++i)
            ASSERT_TRUE(WriteWholeFile(folder / sources[i], rows[i].bytes));
        // UTF-8 with a byte-order mark, as an editor on another system writes it.
        project = folder / "projet.txt";
        // The text mixes CRLF and LF line ends, has # and ; comments, a blank line, trailing
        // spaces after DisplayName, a slash in SubFolder, and yes/no values written as oui, non,
        // 0, YES and 1. The assertions below check how each of these is normalised.
        ASSERT_TRUE(WriteWholeFile(project,
            "\xEF\xBB\xBF# D\xC3\xA9mo\r\n"
            "AppName = D\xC3\xA9mo\r\n"
            "DisplayName =   D\xC3\xA9mo \xE2\x80\x93 \xC3\xA9" "dition 2.0  \r\n"
            "BaseFolder = {app}\r\n"
            "SubFolder = \xC3\x89" "diteur/D\xC3\xA9mo\r\n"
            "\r\n"
            "GroupName = \xC3\x89" "diteur\\D\xC3\xA9mo\r\n"
            "FolderEditable = oui\n"
            "NoShortcuts = non\n"
            "GroupEditable = 0\n"
            "ShowMenuChoices = YES\n"
            "SpareOption = 1\n"
            "ClosingString = Au revoir\n"
            "File = bin/demo.exe\n"
            "; comment\n"
            "File = readme.txt | Documentation\n"
            "Folder = data | Donn\xC3\xA9" "es\n"));
    }

    // The publisher's tree, which the tests also use as the folder for their outputs.
    TempFolder folder;
    std::vector<ExpectedRow> rows;
    // Full path of projet.txt, given to the packer as its project file.
    std::string project;
};

}  // namespace

TEST_F(PackerRoundTrip, SetupCarriesTheDescriptionAndEveryFilesBytes) {
    std::string output = folder / "setup.exe";
    int exitCode = -1;
    std::string message = Pack(project, output, &exitCode);
    ASSERT_EQ(0, exitCode) << message;

    std::string stored, payload;
    // Resource 5001 holds the description and file table, and 5000 holds the payload.
    ASSERT_TRUE(ReadResource(output, "RT_DATA", "5001", &stored));
    ASSERT_TRUE(ReadResource(output, "RT_DATA", "5000", &payload));
    SetupDescription d;
    TList<FileEntry> table;
    // The description's size depends only on the number of entries, seven here, so this is checked
    // before parsing.
    ASSERT_EQ(SetupDescriptionSize(rows.size()), stored.size());
    ASSERT_TRUE(ParseSetupDescription(stored.data(), stored.size(), &d, &table));
    EXPECT_STREQ("D\xE9mo", d.AppName);
    // The DisplayName has lost its trailing spaces, and the UTF-8 en dash has become the single
    // Windows-1252 byte 0x96.
    EXPECT_STREQ("D\xE9mo \x96 \xE9" "dition 2.0", d.DisplayName);
    EXPECT_STREQ("{app}", d.BaseFolder);
    EXPECT_STREQ("\xC9" "diteur\\D\xE9mo", d.SubFolder);
    EXPECT_STREQ("\xC9" "diteur\\D\xE9mo", d.GroupName);
    EXPECT_STREQ("Au revoir", d.ExtraString);
    // In the project's order: FolderEditable oui → 1, NoShortcuts non → 0, GroupEditable 0 → 0,
    // ShowMenuChoices YES → 1, SpareOption 1 → 1.
    const uint32_t options[] = {1, 0, 0, 1, 1};
    EXPECT_EQ(0, std::memcmp(options, d.Options, sizeof options));

    ASSERT_EQ(static_cast<int>(rows.size()), table.Count());
    std::string expectedPayload;
    auto* node = table.First();
    // Walks the table alongside the rows, so a wrong order fails on the name. The expected payload
    // is every file's bytes joined in table order.
    for (const ExpectedRow& row : rows) {
        EXPECT_STREQ(row.name, node->value.name);
        EXPECT_STREQ(row.folder, node->value.folder) << row.name;
        EXPECT_EQ(row.bytes.size(), node->value.size) << row.name;
        expectedPayload += row.bytes;
        node = table.Next(node);
    }
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing the whole payload.
    EXPECT_TRUE(expectedPayload == payload);

    // The rest of the setup program came along: its uninstaller is still inside.
    std::string uninstaller, built;
    // The uninstaller is the RT_EXECUTABLE resource with id 210, and it must match the built
    // uninst.exe byte for byte.
    ASSERT_TRUE(ReadResource(output, "RT_EXECUTABLE", MAKEINTRESOURCEA(210), &uninstaller));
    ASSERT_TRUE(ReadWholeFile(ProgramFolder() + "\\uninst.exe", &built));
    EXPECT_TRUE(uninstaller == built);

    std::string written;
    ASSERT_TRUE(ReadWholeFile(output, &written));
    // The summary's payload here is 70001 + 9 + 300 + 5 + 4096 + 0 + 12345 = 86756 bytes. The
    // output size it states must equal the length of the file actually written.
    EXPECT_NE(std::string::npos,
              message.find("7 files, payload " + std::to_string(expectedPayload.size()) +
                           " bytes, output " + std::to_string(written.size()) + " bytes"))
        << message;
    // No unfinished pak*.tmp output may remain beside the finished setup.
    EXPECT_EQ(0, CountTemporaries(folder.Path()));
}

TEST_F(PackerRoundTrip, PackingTwiceGivesIdenticalFiles) {
    std::string first = folder / "setup1.exe", second = folder / "setup2.exe";
    int exitCode = -1;
    std::string message = Pack(project, first, &exitCode);
    ASSERT_EQ(0, exitCode) << message;
    // The pause is longer than one second, so any time stamp with one-second resolution would
    // differ between the two runs.
    Sleep(1100);  // a second later: a time stamp written by the update would now differ
    Pack(project, second, &exitCode);
    ASSERT_EQ(0, exitCode);
    std::string a, b;
    ASSERT_TRUE(ReadWholeFile(first, &a));
    ASSERT_TRUE(ReadWholeFile(second, &b));
    // Comparing sizes first makes a length difference readable before the silent byte comparison.
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
}

// A second pack over an existing setup.exe replaces it.
TEST_F(PackerRoundTrip, ReplacesAnEarlierOutput) {
    std::string output = folder / "setup.exe";
    // Three bytes with no resources, so reading resource 5001 afterwards succeeds only if the
    // packer replaced the file.
    ASSERT_TRUE(WriteWholeFile(output, "old"));
    int exitCode = -1;
    std::string message = Pack(project, output, &exitCode);
    ASSERT_EQ(0, exitCode) << message;
    std::string stored;
    EXPECT_TRUE(ReadResource(output, "RT_DATA", "5001", &stored));
}

namespace {

// ProjectText and PackVariant drop a line by matching its key followed by a space, so the key must
// be spelled exactly as here.
const char* const kBaseProject[] = {
    "AppName = Mon_Appli",    "DisplayName = Mon Appli 1.0", "BaseFolder = {pf}",
    "SubFolder = Mon Appli",  "GroupName = Mon Appli",       "FolderEditable = yes",
    "NoShortcuts = no",       "GroupEditable = yes",         "ShowMenuChoices = yes",
    "SpareOption = no",       "ClosingString = Fin",         "File = app.exe",
};  // a line added by a case is line 13, or line 12 when the case drops one

// Where the case puts the output (and which project file it reads).
enum class Output {
    // InMissingFolder and IsAFolder move the output; ProjectMissing and ProjectTooLarge change
    // which project file is read; the last three point the output at an input.
    InFolder, InMissingFolder, IsAFolder, ProjectMissing, ProjectTooLarge,
    IsTheProject, IsASource, LinksToASource
};

struct BadInput {
    // The key "File" drops only "File = app.exe", because the match needs "File " at the start of
    // the line.
    const char* drop;  // the key whose base line is left out, or ""
    std::vector<std::string> add;
    std::string expected;  // part of the message
    Output output;
    // Written before every other byte, for byte-order marks or UTF-16 text.
    std::string start = "";  // bytes before the first line (a byte-order mark)
};

// The inputs an output must never replace: the project file, or a source.
bool OutputIsAnInput(Output output) {
    // For these outputs the test checks that the file is left unchanged, not that it is absent.
    return output == Output::IsTheProject || output == Output::IsASource || output == Output::LinksToASource;
}

// 260 characters, one more than the 259 the length messages name.
std::string LongText(char c) { return std::string(260, c); }

// Every way the packer must refuse, each with its message; none may leave an output.
std::vector<BadInput> BadInputs(const std::string& folder) {
    return {
        {"GroupName", {}, "proj.txt: missing key \"GroupName\"", Output::InFolder},
        {"SpareOption", {}, "proj.txt: missing key \"SpareOption\"", Output::InFolder},
        {"", {"Colour = bleu"}, "proj.txt:13: unknown key \"Colour\"", Output::InFolder},
        {"", {"File app.exe"}, "proj.txt:13: expected \"Key = value\"", Output::InFolder},
        {"", {"AppName = Autre"}, "proj.txt:13: \"AppName\" is given twice", Output::InFolder},
        {"NoShortcuts", {"NoShortcuts = peut-etre"}, "proj.txt:12: NoShortcuts must be yes or no", Output::InFolder},
        {"AppName", {"AppName = " + LongText('n')}, "proj.txt:12: AppName is longer than 259 characters", Output::InFolder},
        {"", {"File = readme.txt | " + LongText('d')},
         "proj.txt:13: the sub-folder \"" + LongText('d') + "\" is longer than 259 characters", Output::InFolder},
        {"", {"File = readme.txt | \\Windows"}, "proj.txt:13: the sub-folder \"\\Windows\" has an absolute path", Output::InFolder},
        {"", {"File = readme.txt | C:\\Temp"}, "proj.txt:13: the sub-folder \"C:\\Temp\" has a drive letter", Output::InFolder},
        {"", {"File = readme.txt | docs/../../Windows"}, "has the name \"..\", which leaves its folder", Output::InFolder},
        {"", {"File = readme.txt | a*b"}, "has the character '*' that Windows forbids in names", Output::InFolder},
        {"", {"File = readme.txt | aux"}, "has the device name \"aux\"", Output::InFolder},
        {"SubFolder", {"SubFolder = ..\\..\\Windows"}, "proj.txt:12: SubFolder has the name \"..\"", Output::InFolder},
        {"AppName", {"AppName = a\\b"}, "proj.txt:12: AppName names the shortcut and the uninstall key; it has the character '\\'", Output::InFolder},
        {"AppName", {"AppName ="}, "proj.txt:12: AppName names the shortcut and the uninstall key; it has an empty name", Output::InFolder},
        {"DisplayName", {"DisplayName ="}, "proj.txt:12: DisplayName is empty", Output::InFolder},
        {"GroupName", {"GroupName = Editeur\\..\\.."}, "proj.txt:12: GroupName has the name \"..\"", Output::InFolder},
        {"GroupName", {"GroupName ="}, "GroupName is empty while shortcuts are enabled", Output::InFolder},
        // Two sources, one destination: both lines named.
        {"", {"File = readme.txt", "File = docs\\readme.txt"},
         "proj.txt:14: \"" + folder + "/docs/readme.txt\" and \"" + folder + "/readme.txt\" (" + folder + "/proj.txt:13) both install as \"readme.txt\"",
         Output::InFolder},
        {"", {"File = readme.txt", "File = extra\\README.TXT"}, "proj.txt:14: \"" + folder + "/extra/README.TXT\" and", Output::InFolder},
        {"", {"File = readme.txt", "Folder = docs"},
         "proj.txt:14: \"" + folder + "/docs/readme.txt\" and \"" + folder + "/readme.txt\" (" + folder + "/proj.txt:13) both install as",
         Output::InFolder},
        {"", {"File = extra\\docs", "File = readme.txt | docs"},
         "proj.txt:13: \"" + folder + "/extra/docs\" installs as \"docs\", where other files need a folder, such as \"" +
         folder + "/readme.txt\" (" + folder + "/proj.txt:14)", Output::InFolder},
        // What a value must be.
        {"", {"File = \"readme.txt"}, "proj.txt:13: the double quote that opens the value is not closed", Output::InFolder},
        {"DisplayName", {"DisplayName = \"Mon Appli"}, "proj.txt:12: the double quote that opens", Output::InFolder},
        {"", {"Exclude = /"}, "proj.txt:13: Exclude has no pattern", Output::InFolder},
        {"", {"Exclude = \"\""}, "proj.txt:13: Exclude has no pattern", Output::InFolder},
        {"", {"appname = Autre"}, "proj.txt:13: \"AppName\" is given twice", Output::InFolder},
        {"", {"File = absent.txt"}, "proj.txt:13: the source file \"" + folder + "/absent.txt\" is missing", Output::InFolder},
        {"", {"File = docs"}, "is a folder; use \"Folder =\"", Output::InFolder},
        {"", {"Folder = nothing | x"}, "proj.txt:13: the source folder \"" + folder + "/nothing\" is missing", Output::InFolder},
        {"", {"File = locked.txt"}, "proj.txt:13: cannot read the source file", Output::InFolder},
        {"File", {}, "proj.txt: no \"File\" or \"Folder\" line", Output::InFolder},
        {"File", {"Folder = emptydir"}, "no file to pack", Output::InFolder},
        {"File", {"Folder = docs", "Exclude = *.txt"}, "no file to pack: the listed folders are empty, or all they hold is left out",
         Output::InFolder},
        {"File", {"File = app.exe | bin", "File = readme.txt"}, "proj.txt:12: shortcuts are enabled but the first file", Output::InFolder},
        {"", {"File = huge.bin"}, "\"" + folder + "/huge.bin\" is 4 GiB or larger", Output::InFolder},
        {"", {"File = big1.bin", "File = big2.bin | x"}, "a 32-bit setup program can load at most 1800000000", Output::InFolder},
        {"File", {"File = empty.exe"}, "every file is empty", Output::InFolder},
        {"DisplayName", {"DisplayName = \xE6\x97\xA5"}, "proj.txt:12: a character has no Windows-1252 form", Output::InFolder},
        {"BaseFolder", {"BaseFolder = {PF}"}, "proj.txt:12: BaseFolder must be {pf}, {sys}, {win}, {app}", Output::InFolder},
        {"BaseFolder", {"BaseFolder ="}, "proj.txt:12: BaseFolder must be", Output::InFolder},
        {"BaseFolder", {"BaseFolder = Programmes\\Mon Appli"}, "proj.txt:12: BaseFolder must be", Output::InFolder},
        {"BaseFolder", {"BaseFolder = C:Programmes"}, "proj.txt:12: BaseFolder must be", Output::InFolder},
        {"BaseFolder", {"BaseFolder = \\\\serveur"}, "proj.txt:12: BaseFolder must be", Output::InFolder},
        {"BaseFolder", {"BaseFolder = C:\\Apps\\a|b"}, "proj.txt:12: BaseFolder must be", Output::InFolder},
        {"", {"File = uninst.exe"}, "proj.txt:13: \"" + folder + "/uninst.exe\" would install as \"uninst.exe\" in the installation folder", Output::InFolder},
        {"", {"File = Outils/UNINST.EXE"}, "proj.txt:13: \"" + folder + "/Outils/UNINST.EXE\" would install as \"UNINST.EXE\"", Output::InFolder},
        {"", {"Folder = Outils"}, "proj.txt:13: \"" + folder + "/Outils/UNINST.EXE\" would install as", Output::InFolder},
        {"", {"Version = 1.2.3.4.5"}, "proj.txt:13: Version must be one to four numbers", Output::InFolder},
        {"", {"Version = 1.65536"}, "proj.txt:13: Version must be one to four numbers", Output::InFolder},
        {"", {"Version = 1..2"}, "proj.txt:13: Version must be one to four numbers", Output::InFolder},
        {"", {"Version = v1.0"}, "proj.txt:13: Version must be one to four numbers", Output::InFolder},
        {"", {"Version ="}, "proj.txt:13: Version must be one to four numbers", Output::InFolder},
        {"", {"Version = 1.0", "Version = 1.1"}, "proj.txt:14: \"Version\" is given twice", Output::InFolder},
        {"", {"Publisher ="}, "proj.txt:13: Publisher is empty", Output::InFolder},
        {"", {}, "/absent/setup.exe\": No such file or directory", Output::InMissingFolder},
        {"", {}, "/outdir\": Is a directory", Output::IsAFolder},
        {"", {}, "cannot read the project file", Output::ProjectMissing},
        {"", {}, "large.txt\" is larger than 16 MiB", Output::ProjectTooLarge},
        // The inputs: the output is the project file, a source, or a link to a source.
        {"", {}, "the output \"" + folder + "/proj.txt\" is the project file", Output::IsTheProject},
        {"", {}, "proj.txt:12: \"" + folder + "/app.exe\" is the output", Output::IsASource},
        {"", {}, "proj.txt:12: \"" + folder + "/app.exe\" is the output", Output::LinksToASource},
        // What the text must be.
        {"", {"# caf\xE9"}, "proj.txt:13: a byte that is not UTF-8, in a file marked as UTF-8",
         Output::InFolder, "\xEF\xBB\xBF"},
        {"", {}, "proj.txt: the file is UTF-16; save it as UTF-8", Output::InFolder, "\xFF\xFE"},
        {"", {}, "proj.txt: the file is UTF-16; save it as UTF-8", Output::InFolder,
         std::string("#\0 \0\n\0", 6)},
        {"DisplayName", {std::string("DisplayName = Mon\0Appli", 23)}, "proj.txt:12: a NUL byte",
         Output::InFolder},
        {"", {std::string("Folder = docs\0/.. | x", 21)}, "proj.txt:13: a NUL byte", Output::InFolder},
        // Names Windows takes as one, or as a device; the destination shown in UTF-8.
        {"", {"Folder = accents | a"}, "both install as \"a\\\xC3\xA9t\xC3\xA9.txt\"", Output::InFolder},
        {"", {"File = \xC3\x89t\xC3\xA9", "File = readme.txt | \xC3\xA9t\xC3\xA9"},
         "installs as \"\xC3\x89t\xC3\xA9\", where other files need a folder", Output::InFolder},
        {"", {"File = readme.txt | COM\xB9"}, "has the device name \"COM\xC2\xB9\"", Output::InFolder},
        {"", {"File = readme.txt | LPT\xB3\\x"}, "has the device name \"LPT\xC2\xB3\"", Output::InFolder},
        // uninst.exe as a folder of the installation folder itself, in any case.
        {"", {"File = readme.txt | UnInst.exe"}, "would install as \"UnInst.exe\\readme.txt\" in the installation folder",
         Output::InFolder},
        {"", {"Folder = docs | uninst.exe\\en"}, "would install as \"uninst.exe\\en\\readme.txt\"", Output::InFolder},
        {"", {"Folder = outils2"}, "would install as \"UNINST.exe\\x.txt\"", Output::InFolder},
        // Parts short enough, a whole too long for any installation folder.
        {"", {"Folder = profond | p"}, "a sub-folder of 244 characters: even below C:\\", Output::InFolder},
        {"", {"Folder = long | l"}, "a path of 256 characters: even below C:\\", Output::InFolder},
        // Links that lead back.
        {"", {"Folder = boucle | b"}, "leads back to a folder that contains it: a loop of links", Output::InFolder},
        {"", {"File = lien"}, "proj.txt:13: the source file \"" + folder + "/lien\" is a loop of links", Output::InFolder},
        // The whole image, with its file table, bounded as the payload is.
        {"File", {"File = big1.bin", "File = big3.bin | x", "Folder = vides | v"},
         "the setup would need", Output::InFolder},
    };
}

// Files the cases need that Windows names cannot make: two names Windows takes as one, a
// decomposed accent, paths longer than MAX_PATH, links that lead back.
const char kNativeSources[] =
    "import os, sys\n"
    "root = sys.argv[1]\n"
    "def write(path, data=b'x'):\n"
    "    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)\n"
    "    open(os.path.join(root, path), 'wb').write(data)\n"
    "write('accents/\\u00e9t\\u00e9.txt'); write('accents/\\u00c9T\\u00c9.txt')\n"
    "write('outils2/UNINST.exe/x.txt')\n"
    "write('\\u00c9t\\u00e9')\n"
    "write('profond/' + '/'.join(['p' * 60] * 3 + ['p' * 59]) + '/f.txt')\n"
    "write('long/' + '/'.join(['l' * 60] * 3) + '/' + 'n' * 71)\n"
    "os.makedirs(os.path.join(root, 'boucle'))\n"
    "os.symlink('.', os.path.join(root, 'boucle', 'encore'))\n"
    "os.symlink('lien', os.path.join(root, 'lien'))\n"
    "os.symlink('app.exe', os.path.join(root, 'lien-app.exe'))\n"
    "os.makedirs(os.path.join(root, 'vides'))\n"
    "for i in range(35000): open(os.path.join(root, 'vides', '%05d' % i), 'wb').close()\n";

// Each test gets a fresh temporary tree holding every source, link and oversized file the refusal
// cases name.
class PackerRefuses : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"docs", "extra", "emptydir", "outdir", "Outils"})
            CreateDirectoryA((folder / name).c_str(), nullptr);
        // Each file is 100 bytes seeded by the first letter of its name, so app.exe and
        // Outils\UNINST.EXE get different contents.
        for (const char* name : {"app.exe", "readme.txt", "docs\\readme.txt", "extra\\docs", "extra\\README.TXT", "uninst.exe",
                                 "Outils\\UNINST.EXE"})
            ASSERT_TRUE(WriteWholeFile(folder / name, Bytes(100, name[0])));
        ASSERT_TRUE(WriteWholeFile(folder / "empty.exe", ""));
        // 1 << 32 is exactly 4 GiB, the smallest size the "4 GiB or larger" message covers.
        ASSERT_TRUE(MakeSparseFile(folder / "huge.bin", 1LL << 32));
        ASSERT_TRUE(MakeSparseFile(folder / "big1.bin", 900000000));
        // big1 plus big2 is 1,800,000,001 bytes, one past the 1800000000 limit the message states.
        ASSERT_TRUE(MakeSparseFile(folder / "big2.bin", 900000001));
        // big1 plus big3 is exactly 1,800,000,000 bytes, within the payload limit. The "setup
        // would need" case therefore fails only once vides adds its 35,000 empty files to the
        // table.
        ASSERT_TRUE(MakeSparseFile(folder / "big3.bin", 900000000));
        // 17 << 20 is 17 MiB, just over the project file's 16 MiB limit.
        ASSERT_TRUE(MakeSparseFile(folder / "large.txt", 17 << 20));
        // A Unix socket: it exists and is no folder, yet opening it fails, even for root.
        // Bound by its name from inside its folder: a socket's address holds 108 bytes, less
        // than the folder's path where the checkout lies deep.
        std::string reply;
        // The socket node stays on disk after Python exits, under the name the "File = locked.txt"
        // case reads.
        ASSERT_EQ(0, RunNativeProgram({"python3", "-c",
                                       "import os,socket,sys; os.chdir(sys.argv[1]); "
                                       "socket.socket(socket.AF_UNIX).bind('locked.txt')",
                                       NativePath(folder.Path())}, &reply)) << reply;
        // The script makes the accented names, the over-long paths, the links and the 35,000 files
        // of vides inside the native form of the temporary folder.
        ASSERT_EQ(0, RunNativeProgram({"python3", "-c", kNativeSources, NativePath(folder.Path())}, &reply))
            << reply;
    }

    TempFolder folder;
};

// The text is c.start, then each base line except the dropped key's, then the added lines, each
// followed by '\n'. For example, drop "AppName" compares the first 8 characters of each line with
// "AppName ". Added lines are std::string, so the NUL bytes of the NUL cases reach the file.
std::string ProjectText(const BadInput& c) {
    std::string text = c.start;
    for (const char* line : kBaseProject)
        if (!*c.drop || std::string(line).compare(0, std::strlen(c.drop) + 1, std::string(c.drop) + " ") != 0)
            text += std::string(line) + "\n";
    for (const std::string& line : c.add) text += line + "\n";
    return text;
}

}  // namespace

TEST_F(PackerRefuses, BadInputWithAMessageAndNoOutput) {
    // The cases are built once, with the native folder path that appears in their messages.
    for (const BadInput& c : BadInputs(NativePath(folder.Path()))) {
        // Every case rewrites proj.txt; the cases that change the project or output then redirect
        // them below.
        std::string project = folder / "proj.txt";
        ASSERT_TRUE(WriteWholeFile(project, ProjectText(c)));
        std::string output = folder / "setup.exe";
        if (c.output == Output::InMissingFolder) output = folder / "absent\\setup.exe";
        if (c.output == Output::IsAFolder) output = folder / "outdir";
        if (c.output == Output::ProjectMissing) project = folder / "absent.txt";
        if (c.output == Output::ProjectTooLarge) project = folder / "large.txt";
        if (c.output == Output::IsTheProject) output = project;
        if (c.output == Output::IsASource) output = folder / "app.exe";
        if (c.output == Output::LinksToASource) output = folder / "lien-app.exe";
        std::string before;
        // Inputs must exist, and their bytes are kept so the file can be compared after the
        // refused run.
        ASSERT_TRUE(!OutputIsAnInput(c.output) || ReadWholeFile(output, &before));

        int exitCode = -1;
        std::string message = Pack(project, output, &exitCode);
        // A refused pack exits with 1; wrong arguments would give 2.
        EXPECT_EQ(1, exitCode) << c.expected;
        EXPECT_EQ(0u, message.find("packer: ")) << message;
        EXPECT_NE(std::string::npos, message.find(c.expected)) << message;
        // outdir must still be a folder after its case, and no other output may have become one.
        EXPECT_EQ(c.output == Output::IsAFolder, FolderExists(output)) << c.expected;
        std::string after;
        // An input named as the output keeps its bytes; any other output must not exist at all.
        if (OutputIsAnInput(c.output))
            EXPECT_TRUE(ReadWholeFile(output, &after) && after == before) << c.expected;
        else
            EXPECT_FALSE(FileExists(output)) << c.expected;
        // A refused run must not leave an unfinished output behind either.
        EXPECT_EQ(0, CountTemporaries(folder.Path())) << c.expected;
    }
}

// An output inside a packed folder is left out of the next pack: every run packs the same
// files, and none packs the setup an earlier run wrote.
TEST(Packer, LeavesItsOutputOutOfAPackedFolder) {
    TempFolder folder;
    CreateDirectoryA((folder / "site").c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(folder / "site\\app.exe", Bytes(100, 1)));
    ASSERT_TRUE(WriteWholeFile(folder / "site\\page.html", Bytes(50, 2)));
    std::string text;
    for (const char* line : kBaseProject)
        if (std::string(line).compare(0, 5, "File ") != 0) text += std::string(line) + "\n";
    ASSERT_TRUE(WriteWholeFile(folder / "proj.txt", text + "Folder = site\n"));
    // From the second run on, setup.exe from the previous run lies inside site. The count must
    // stay at 2 files and 100 + 50 = 150 bytes every time.
    for (int run = 1; run <= 3; ++run) {
        int exitCode = -1;
        std::string message = Pack(folder / "proj.txt", folder / "site\\setup.exe", &exitCode);
        ASSERT_EQ(0, exitCode) << message;
        EXPECT_NE(std::string::npos, message.find(": 2 files, payload 150 bytes")) << "run " << run << ": " << message;
    }
    // Checked in site, where the output and any unfinished temporary would be written.
    EXPECT_EQ(0, CountTemporaries(folder / "site"));
}

// Interrupted by a signal (Ctrl-C, a termination, a closed terminal), the packer leaves
// neither its unfinished output nor an output behind.
TEST(Packer, AnInterruptedRunLeavesNothing) {
    TempFolder folder;
    ASSERT_TRUE(WriteWholeFile(folder / "app.exe", "MZ"));
    // 1,700,000,000 bytes, under the payload limit, so the pack is still under way when its
    // temporary appears and the signal arrives.
    ASSERT_TRUE(MakeSparseFile(folder / "gros.bin", 1700000000));
    std::string text;
    for (const char* line : kBaseProject) text += std::string(line) + "\n";
    ASSERT_TRUE(WriteWholeFile(folder / "proj.txt", text + "File = gros.bin\n"));
    // Started, then stopped as soon as its unfinished output exists.
    const char kInterrupt[] =
        "import glob, os, signal, subprocess, sys, time\n"
        "packer, project, output, name = sys.argv[1:5]\n"
        "run = subprocess.Popen([packer, project, output], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)\n"
        "pattern = os.path.join(os.path.dirname(output), 'pak*.tmp')\n"
        "end = time.time() + 60\n"
        "while not glob.glob(pattern) and run.poll() is None and time.time() < end: time.sleep(0.01)\n"
        "started = bool(glob.glob(pattern))\n"
        "run.send_signal(getattr(signal, name))\n"
        "code = run.wait()\n"
        "print(started, code, len(glob.glob(pattern)), os.path.exists(output))\n";
    // Each signal gets its own run; a run that leaves an output behind would fail the later
    // checks.
    for (const char* name : {"SIGINT", "SIGTERM", "SIGHUP"}) {
        std::string report;
        ASSERT_EQ(0, RunNativeProgram({"python3", "-c", kInterrupt, NativePath(ProgramFolder() + "\\packer"),
                                       NativePath(folder / "proj.txt"), NativePath(folder / "setup.exe"), name},
                                      &report)) << report;
        // Python reports a child ended by signal N with the code -N, so the line must start with
        // "True -": the temporary appeared and the signal ended the run.
        EXPECT_EQ(0u, report.find("True -")) << name << ": started, then ended by the signal: " << report;
        // " 0 False" means that no pak*.tmp remains and that no output exists.
        EXPECT_NE(std::string::npos, report.find(" 0 False")) << name << ": nothing left: " << report;
    }
}

// Line ends of any system, and a name stored with a combining accent, as some file
// systems store them: the setup installs the composed Windows-1252 name.
TEST(Packer, ReadsLoneCarriageReturnsAndComposesAccents) {
    TempFolder folder;
    ASSERT_TRUE(WriteWholeFile(folder / "app.exe", Bytes(10, 1)));
    std::string reply;
    // The name has 'e' followed by a combining acute accent for its first letter and a composed é
    // for its second.
    ASSERT_EQ(0, RunNativeProgram({"python3", "-c", "import sys; open(sys.argv[1] + '/e\\u0301t\\u00e9.txt', 'w').write('x')",
                                   NativePath(folder.Path())}, &reply)) << reply;
    std::string text;
    // Every line ends in a lone carriage return, with no line feed anywhere.
    for (const char* line : kBaseProject) text += std::string(line) + "\r";
    // The File line names the decomposed form too, so the packer must find the source by that name
    // and store the composed one.
    ASSERT_TRUE(WriteWholeFile(folder / "proj.txt", text + "File = e\xCC\x81t\xC3\xA9.txt | Donn\xC3\xA9" "es\r"));
    int exitCode = -1;
    std::string message = Pack(folder / "proj.txt", folder / "setup.exe", &exitCode);
    ASSERT_EQ(0, exitCode) << message;
    std::string stored;
    ASSERT_TRUE(ReadResource(folder / "setup.exe", "RT_DATA", "5001", &stored));
    SetupDescription d;
    TList<FileEntry> table;
    ASSERT_TRUE(ParseSetupDescription(stored.data(), stored.size(), &d, &table));
    // app.exe and the accented file; the second entry, Next(First()), is the accented one.
    ASSERT_EQ(2, table.Count());
    EXPECT_STREQ("\xE9t\xE9.txt", table.Next(table.First())->value.name);
    EXPECT_STREQ("Donn\xE9" "es", table.Next(table.First())->value.folder);
    // ClosingString is the last base line, so its value shows that lines split on lone carriage
    // returns all the way through.
    EXPECT_STREQ("Fin", d.ExtraString);
}

// The native packer and packer.exe both exit with 2 and print the usage when given one file
// instead of two.
TEST(Packer, WrongArgumentsShowTheUsage) {
    std::string message;
    EXPECT_EQ(2, RunNativeProgram({NativePath(ProgramFolder() + "\\packer"), "only-one"}, &message));
    EXPECT_NE(std::string::npos, message.find("usage: packer [OPTION]... PROJECT-FILE OUTPUT-SETUP.EXE"));
    EXPECT_EQ(2, RunProgram("\"" + ProgramFolder() + "\\packer.exe\" only-one", &message));
    EXPECT_NE(std::string::npos, message.find("usage: packer [OPTION]... PROJECT-FILE OUTPUT-SETUP.EXE"));
}

namespace {

// A project of the base lines with one line replaced (or added) and one file, app.exe.
std::string PackVariant(const TempFolder& folder, const std::string& key, const std::string& line,
                        std::string* message) {
    std::string text;
    for (const char* base : kBaseProject)
        if (std::string(base).compare(0, key.size() + 1, key + " ") != 0) text += std::string(base) + "\n";
    text += line + "\n";
    std::string project = folder / "variant.txt", output = folder / "variant.exe";
    // Deleted first so a failed run cannot leave the previous case's setup to be read.
    DeleteFileA(output.c_str());
    if (!WriteWholeFile(project, text)) return "";
    int exitCode = -1;
    *message = Pack(project, output, &exitCode);
    // Returns an empty path when the pack fails, and message holds the reason.
    return exitCode == 0 ? output : "";
}

}  // namespace

// What the setup program can resolve: the four tokens and absolute folders, slashes turned
// into backslashes; and uninst.exe is fine in a sub-folder.
TEST(PackerAccepts, BaseFoldersAndAnUninstExeInASubFolder) {
    TempFolder folder;
    CreateDirectoryA((folder / "outils").c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(folder / "app.exe", Bytes(10, 1)));
    ASSERT_TRUE(WriteWholeFile(folder / "outils\\uninst.exe", Bytes(10, 2)));
    // BaseFolder is stored in Windows-1252 with slashes turned into backslashes: "d:/Logiciels"
    // gives "d:\Logiciels", and the UTF-8 É becomes the single byte 0xC9. The last case replaces
    // no key, so BaseFolder stays {pf}.
    const struct {
        const char* key;
        const char* line;
        const char* baseFolder;
    } cases[] = {
        {"BaseFolder", "BaseFolder = {win}", "{win}"},
        {"BaseFolder", "BaseFolder = {sys}", "{sys}"},
        {"BaseFolder", "BaseFolder = {app}", "{app}"},
        {"BaseFolder", "BaseFolder = C:\\Apps\\\xC3\x89" "diteur", "C:\\Apps\\\xC9" "diteur"},
        {"BaseFolder", "BaseFolder = d:/Logiciels", "d:\\Logiciels"},
        {"BaseFolder", "BaseFolder = E:\\", "E:\\"},
        {"BaseFolder", "BaseFolder = \\\\serveur\\partage\\Apps", "\\\\serveur\\partage\\Apps"},
        {"", "File = outils/uninst.exe | outils", "{pf}"},
    };
    for (const auto& c : cases) {
        std::string message;
        std::string output = PackVariant(folder, c.key, c.line, &message);
        ASSERT_FALSE(output.empty()) << c.line << "\n" << message;
        std::string stored;
        ASSERT_TRUE(ReadResource(output, "RT_DATA", "5001", &stored));
        SetupDescription d;
        TList<FileEntry> table;
        ASSERT_TRUE(ParseSetupDescription(stored.data(), stored.size(), &d, &table));
        EXPECT_STREQ(c.baseFolder, d.BaseFolder) << c.line;
        // Clears the table each time round, since a new table is parsed for every case.
        table.Clear();
    }
}

// One code path: packer.exe under Wine and the native packer write the same bytes.
TEST_F(PackerRoundTrip, WindowsAndNativePackersWriteIdenticalSetups) {
    std::string native = folder / "native.exe", windows = folder / "windows.exe";
    int exitCode = -1;
    std::string message = Pack(project, native, &exitCode);
    ASSERT_EQ(0, exitCode) << message;
    // Both packers get the same project; the Windows packer is given Windows paths to it and to
    // its output.
    ASSERT_EQ(0, RunProgram("\"" + ProgramFolder() + "\\packer.exe\" \"" + project + "\" \"" + windows + "\"",
                            &message))
        << message;
    std::string a, b;
    ASSERT_TRUE(ReadWholeFile(native, &a));
    ASSERT_TRUE(ReadWholeFile(windows, &b));
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
}

// The payload goes from the sources to the output through a bounded buffer: packing 600 MB
// takes a few MiB of memory, not 600 MB.
TEST(Packer, StreamsThePayloadThroughABoundedBuffer) {
    TempFolder folder;
    ASSERT_TRUE(WriteWholeFile(folder / "app.exe", "MZ"));
    // 600,000,000 bytes, far above the 32 MiB peak allowed below, so reading the whole payload
    // into memory would fail the check.
    ASSERT_TRUE(MakeSparseFile(folder / "gros.bin", 600000000));
    std::string text;
    for (const char* line : kBaseProject) text += std::string(line) + "\n";
    ASSERT_TRUE(WriteWholeFile(folder / "proj.txt", text + "File = gros.bin\n"));
    std::string report;
    // Python starts the packer as its child and prints its exit code, then ru_maxrss for children,
    // the child's peak resident memory in KiB on Linux.
    ASSERT_EQ(0, RunNativeProgram({"python3", "-c",
                                   "import resource, subprocess, sys\n"
                                   "code = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL).returncode\n"
                                   "print(code, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)",
                                   NativePath(ProgramFolder() + "\\packer"), NativePath(folder / "proj.txt"),
                                   NativePath(folder / "setup.exe")},
                                  &report));
    // The code starts at 1 so a report that fails to parse cannot pass as success.
    unsigned code = 1, peakKiB = 0;
    ASSERT_EQ(2, std::sscanf(report.c_str(), "%u %u", &code, &peakKiB)) << report;
    EXPECT_EQ(0u, code);
    // 32 × 1024 KiB is a 32 MiB limit on the packer's peak.
    EXPECT_LT(peakKiB, 32u * 1024) << "peak resident memory of the packer, KiB";
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    ASSERT_TRUE(GetFileAttributesExA((folder / "setup.exe").c_str(), GetFileExInfoStandard, &attributes));
    // The output is below 4 GiB, so the low 32 bits hold its whole size.
    EXPECT_GT(attributes.nFileSizeLow, 600000000u);
    DeleteFileA((folder / "setup.exe").c_str());
}
