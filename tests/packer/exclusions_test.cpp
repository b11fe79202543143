// The packer's Exclude patterns and the names it treats apart, matched directly.
#include <gtest/gtest.h>

#include <string>

#include "exclusions.h"

// '*' matches any run of characters, even an empty one, and '?' matches exactly one; the whole
// text must match, so "*.PDB" fails on "A.PDB.TXT" and "*.*" fails on a name without a dot.
TEST(Exclusions, Wildcards) {
    const struct {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"*", "", true},           {"*", "ANY.TXT", true},     {"?", "", false},
        {"?", "A", true},          {"*.PDB", "A.PDB", true},   {"*.PDB", "A.PDB.TXT", false},
        {"A*B*C", "AXBXC", true},  {"A*B*C", "AXBXCXC", true}, {"A*B*C", "AXBXCX", false},
        {"*A*", "BAB", true},      {"**", "X", true},          {"A?C", "ABC", true},
        {"A?C", "AC", false},      {"*~", "NOTES~", true},     {"*~", "NOTES", false},
        {"*.*", "README", false},  {"DATA", "DATA", true},     {"DATA", "DATAS", false},
        {"*X", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXY", false},
    };
    // The long run of X ending in Y must not match "*X", because the pattern's last X has to meet
    // the end of the text.
    for (const auto& c : cases)
        EXPECT_EQ(c.matches, MatchesWildcards(c.pattern, c.text)) << c.pattern << " " << c.text;
}

TEST(Exclusions, NamesAndPathsBelowAFolder) {
    const struct {
        const char* pattern;
        const char* path;  // below the Folder, parts joined with '/'
        bool excluded;
    } cases[] = {
        {"*.pdb", "aide.PDB", true},
        {"*.pdb", "plugins/deep/p.pdb", true},  // a name pattern, at any depth
        {"plugins/*.pdb", "plugins/p.pdb", true},
        {"plugins/*.pdb", "plugins/deep/p.pdb", false},  // '*' stays within one name
        {"plugins/*.pdb", "p.pdb", false},
        {"plugins\\*.pdb", "plugins/p.pdb", true},  // '\' read as '/'
        {"/build", "build", true},
        {"/build", "src/build", false},  // right below the Folder only
        {"build/", "src/build", true},   // a last '/' keeps a name pattern
        {"*/build", "src/build", true},
        {"\xE9t\xE9", "\xC9T\xC9", true},  // letter case as Windows ignores it, accents too
        {"Thumbs.db", "Thumbs.db.bak", false},
    };
    for (const auto& c : cases) {
        // Each pattern carries its origin, "proj.txt:12", which is the text warnings name it by.
        std::vector<ExcludeLine> lines = {{c.pattern, "proj.txt:12"}};
        Exclusions exclusions(lines);
        const std::string path = c.path;
        // For a path without '/', find_last_of gives npos and npos + 1 wraps to 0, so the name is
        // the whole path.
        const std::string name = path.substr(path.find_last_of('/') + 1);
        EXPECT_EQ(c.excluded, exclusions.Excludes(path, name)) << c.pattern << " " << c.path;
        // Unused() lists the patterns that left nothing out: one entry while the pattern has
        // matched nothing, none once it has matched.
        EXPECT_EQ(c.excluded ? 0u : 1u, exclusions.Unused().size()) << c.pattern << " " << c.path;
    }
}

TEST(Exclusions, VersionControlFoldersAndLeftovers) {
    // Only whole names count, in any letter case; near names such as ".github" or "CVSROOT" are
    // not version-control folders.
    for (const char* name : {".git", ".GIT", ".svn", ".hg", "CVS", "cvs"}) EXPECT_TRUE(IsVersionControlFolder(name)) << name;
    for (const char* name : {"git", ".github", ".gitignore", "CVSROOT", ".hgrc"})
        EXPECT_FALSE(IsVersionControlFolder(name)) << name;
    const struct {
        const char* name;
        const char* pattern;
    } leftovers[] = {{"Thumbs.db", "Thumbs.db"}, {"THUMBS.DB", "THUMBS.DB"}, {"desktop.ini", "desktop.ini"},
                     {".DS_Store", ".DS_Store"}, {"notes~", "*~"}, {"~", "*~"}, {"~notes", ""},
                     {"Thumbs.dbx", ""}, {"app.exe", ""}};
    // LeftoverPattern gives the Exclude pattern that would leave a leftover out, in the name's own
    // letter case, or "" when the name is not a leftover.
    for (const auto& c : leftovers) EXPECT_EQ(c.pattern, LeftoverPattern(c.name)) << c.name;
}
