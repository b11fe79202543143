// What a "Folder" line packs from a real application's tree: Exclude patterns, version-
// control folders left out, files systems leave behind packed with a warning, a file that
// a "File" line also names packed once; and the spellings a publisher writes (quotes, keys
// in any letter case, a sub-folder ending in a slash).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "native_process.h"
#include "packer_runs.h"
#include "temp_folder.h"

namespace {

// Names Windows' own functions cannot make under Wine (a decomposed accent aside, every
// name is plain UTF-8 on disk): written natively.
const char kApplicationTree[] =
    "import os, sys\n"
    "root = sys.argv[1]\n"
    "def write(path, data=b'x'):\n"
    "    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)\n"
    "    open(os.path.join(root, path), 'wb').write(data)\n"
    "for name in ['editeur.exe', 'aide.pdb', 'Lisez-moi en fran\\u00e7ais.txt', '.git/HEAD',\n"
    "             '.git/objects/ab/cdef', '.svn/entries', 'CVS/Root', '.hg/store/data',\n"
    "             'build/b.obj', 'plugins/p.dll', 'plugins/p.PDB', 'plugins/.git/HEAD',\n"
    "             'plugins/build/keep.txt', 'plugins/cache/c.bin']:\n"
    "    write('app/' + name)\n"
    "for name in ['Thumbs.db', 'desktop.ini', '.DS_Store', 'notes~', 'sub/THUMBS.DB']:\n"
    "    write('odds/' + name)\n";

struct FolderCase {
    std::vector<std::string> lines;  // after kProjectHead: the first is line 12
    std::vector<std::string> installed;
    std::string out;  // how standard output starts; "" when not looked at
    std::vector<std::string> warnings;  // each a part of one warning, in order
};

const char kFrancais[] = "Lisez-moi en fran\xE7" "ais.txt";  // as installed (Windows-1252)

std::vector<std::string> Lines(const std::string& text, const std::string& start) {
    std::vector<std::string> lines;
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1))
        lines.push_back(text.substr(at, text.find('\n', at) - at));
    return lines;
}

}  // namespace

TEST(PackerFolders, ExclusionsVersionControlLeftoversAndRepeats) {
    TempFolder folder;
    std::string reply;
    ASSERT_EQ(0, RunNativeProgram({"python3", "-c", kApplicationTree, NativePath(folder.Path())}, &reply)) << reply;
    // The packer names sources by the folder it runs in, as the system gives it (links resolved).
    std::string physical;
    ASSERT_EQ(0, RunNativeProgram({"realpath", "-z", NativePath(folder.Path())}, &physical));
    physical = physical.c_str();
    const std::string everything[] = {"aide.pdb", "editeur.exe", kFrancais, "build\\b.obj", "plugins\\p.dll",
                                      "plugins\\p.PDB", "plugins\\build\\keep.txt", "plugins\\cache\\c.bin"};
    auto allBut = [&](std::vector<std::string> left) {
        std::vector<std::string> kept;
        for (const std::string& path : everything)
            if (std::find(left.begin(), left.end(), path) == left.end()) kept.push_back(path);
        return kept;
    };
    const std::string fiveFolders = "packer: left out 5 version-control folders (.git, .svn, .hg, CVS)\n";
    const FolderCase cases[] = {
        // .git, .svn, CVS and .hg, here and in a sub-folder: left out, and counted.
        {{"Folder = app"}, allBut({}), fiveFolders, {}},
        // A name pattern, at any depth, in any letter case; a path pattern, at its own depth.
        {{"Folder = app", "Exclude = *.pdb"}, allBut({"aide.pdb", "plugins\\p.PDB"}), fiveFolders, {}},
        {{"Folder = app", "Exclude = plugins/*.pdb"}, allBut({"plugins\\p.PDB"}), "", {}},
        {{"Folder = app", "Exclude = ?.DLL"}, allBut({"plugins\\p.dll"}), "", {}},
        // A folder: right below the Folder ("/build"), by name anywhere ("build/"), by path.
        {{"Folder = app", "Exclude = /build"}, allBut({"build\\b.obj"}), "", {}},
        {{"Folder = app", "Exclude = build/"}, allBut({"build\\b.obj", "plugins\\build\\keep.txt"}), "", {}},
        {{"Folder = app", "Exclude = plugins\\cach?"}, allBut({"plugins\\cache\\c.bin"}), "", {}},
        // A pattern that leaves nothing out is named with its line.
        {{"Folder = app", "Exclude = *.pdb", "Exclude = *.tmp"}, allBut({"aide.pdb", "plugins\\p.PDB"}), "",
         {"proj.txt:14: warning: Exclude \"*.tmp\" leaves nothing out"}},
        // Exclude leaves a file named by a "File" line in.
        {{"File = app/aide.pdb", "Folder = app/plugins | plugins", "Exclude = *.pdb"},
         {"aide.pdb", "plugins\\p.dll", "plugins\\build\\keep.txt", "plugins\\cache\\c.bin"},
         "packer: left out 1 version-control folder (", {}},
        // The program first, then its folder: packed once, where "File" puts it.
        {{"File = app/editeur.exe", "Folder = app", "Exclude = *.pdb"},
         {"editeur.exe", kFrancais, "build\\b.obj", "plugins\\p.dll", "plugins\\build\\keep.txt",
          "plugins\\cache\\c.bin"}, "", {}},
        {{"Folder = app", "Exclude = *.pdb", "File = app/editeur.exe"},
         {kFrancais, "build\\b.obj", "plugins\\p.dll", "plugins\\build\\keep.txt", "plugins\\cache\\c.bin",
          "editeur.exe"}, "", {}},
        // What systems and editors leave behind: packed, each with a warning naming its line.
        {{"File = app/editeur.exe", "Folder = odds | odds"},
         {"editeur.exe", "odds\\.DS_Store", "odds\\desktop.ini", "odds\\notes~", "odds\\Thumbs.db",
          "odds\\sub\\THUMBS.DB"}, "",
         {"proj.txt:13: warning: \"/odds/.DS_Store\" is a file that systems or editors leave behind; it is "
          "packed unless \"Exclude = .DS_Store\" leaves it out",
          "/desktop.ini\" is a file", "/notes~\" is a file that systems or editors leave behind; it is packed unless "
          "\"Exclude = *~\" leaves it out", "/Thumbs.db\" is a file", "/sub/THUMBS.DB\" is a file"}},
        {{"File = app/editeur.exe", "Folder = odds | odds", "Exclude = thumbs.db", "Exclude = *~"},
         {"editeur.exe", "odds\\.DS_Store", "odds\\desktop.ini"}, "",
         {"/.DS_Store\" is a file", "/desktop.ini\" is a file"}},
        // Quotes, keys in any letter case, sub-folders ending in a slash.
        {{"file = app/editeur.exe", "FILE = \"app/Lisez-moi en fran\xC3\xA7" "ais.txt\" | \"Mes documents/\"",
          "folder = \"app/plugins\" | Extensions\\", "EXCLUDE = \"*.pdb\""},
         {"editeur.exe", std::string("Mes documents\\") + kFrancais, "Extensions\\p.dll",
          "Extensions\\build\\keep.txt", "Extensions\\cache\\c.bin"}, "", {}},
    };
    for (const FolderCase& c : cases) {
        std::string text = kProjectHead;
        for (const std::string& line : c.lines) text += line + "\n";
        ASSERT_TRUE(WriteWholeFile(folder / "proj.txt", text));
        DeleteFileA((folder / "setup.exe").c_str());
        PackerRun run = RunPackerIn(folder.Path(), {"proj.txt", "setup.exe"});
        const std::string shown = c.lines.back();
        ASSERT_EQ(0, run.exitCode) << shown << "\n" << run.err;
        EXPECT_EQ(c.installed, InstalledPaths(folder / "setup.exe")) << shown;
        if (!c.out.empty()) {
            EXPECT_EQ(0u, run.out.find(c.out)) << shown << "\n" << run.out;
        }
        std::string err = run.err;
        for (size_t at = err.find(physical); at != std::string::npos; at = err.find(physical, at))
            err.erase(at, physical.size());
        const std::vector<std::string> warnings = Lines(err, "packer: ");
        ASSERT_EQ(c.warnings.size(), warnings.size()) << shown << "\n" << run.err;
        for (size_t i = 0; i < warnings.size(); ++i)
            EXPECT_NE(std::string::npos, warnings[i].find(c.warnings[i])) << shown << "\n" << warnings[i];
    }
}

// The new spellings change nothing in what is written: quotes, keys in other letter cases,
// a sub-folder's trailing slash and a -D giving the file's own value pack byte for byte
// what the plain project packs.
TEST(PackerFolders, OtherSpellingsPackTheSameBytes) {
    TempFolder folder;
    CreateDirectoryA((folder / "docs").c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(folder / "app.exe", "MZ program"));
    ASSERT_TRUE(WriteWholeFile(folder / "docs\\guide.txt", "Guide"));
    ASSERT_TRUE(WriteWholeFile(folder / "plain.txt", std::string(kProjectHead) +
                               "Version = 1.2\nFile = app.exe\nFolder = docs | Documentation\n"));
    std::string spelt = kProjectHead;
    for (const char* key : {"AppName", "DisplayName", "SubFolder", "ClosingString"}) {
        const size_t at = spelt.find(std::string(key) + " = ");
        const size_t valueAt = spelt.find("= ", at) + 2, end = spelt.find('\n', at);
        spelt.replace(valueAt, end - valueAt, "\"" + spelt.substr(valueAt, end - valueAt) + "\"");
        for (size_t i = at; i < at + std::strlen(key); ++i) spelt[i] = static_cast<char>(std::tolower(spelt[i]));
    }
    ASSERT_TRUE(WriteWholeFile(folder / "spelt.txt",
                               spelt + "VERSION = 0.9\nfile = \"app.exe\"\nFolder = \"docs/\" | Documentation/\n"));
    PackerRun plain = RunPackerIn(folder.Path(), {"plain.txt", "plain.exe"});
    PackerRun other = RunPackerIn(folder.Path(), {"-D", "version=1.2", "spelt.txt", "spelt.exe"});
    ASSERT_EQ(0, plain.exitCode) << plain.err;
    ASSERT_EQ(0, other.exitCode) << other.err;
    std::string a, b;
    ASSERT_TRUE(ReadWholeFile(folder / "plain.exe", &a));
    ASSERT_TRUE(ReadWholeFile(folder / "spelt.exe", &b));
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
}
