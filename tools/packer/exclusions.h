// What stays out of a setup among the files below a "Folder": the publisher's "Exclude"
// patterns and version-control folders; and the files systems and editors leave behind,
// which are packed with a warning.
#pragma once

#include <string>
#include <vector>

#include "project_file.h"

// The "Exclude" patterns of a project, matched as Windows matches names: letter case
// ignored, '*' any characters and '?' one, neither across a '/'. A pattern with a '/'
// (other than a last one) matches a path below the Folder, parts joined with '/'; one
// without matches a name at any depth. '\' is read as '/'.
class Exclusions {
public:
    explicit Exclusions(const std::vector<ExcludeLine>& lines);
    bool Empty() const { return patterns.empty(); }
    // `path` is the installed path below the Folder (Windows-1252, parts joined with '/'),
    // `name` its last part.
    bool Excludes(const std::string& path, const std::string& name);
    // The lines whose pattern has left nothing out so far.
    std::vector<const ExcludeLine*> Unused() const;

private:
    struct Pattern {
        std::vector<std::string> parts;  // upper-cased, split at '/'
        bool matchesPath;
        bool used;
        const ExcludeLine* line;
    };
    std::vector<Pattern> patterns;
};

// True when `text` matches `pattern` ('*', '?'), both already upper-cased, neither with '/'.
bool MatchesWildcards(const std::string& pattern, const std::string& text);

// ".git", ".svn", ".hg" or "CVS", in any letter case.
bool IsVersionControlFolder(const std::string& name);

// For a name systems and editors leave behind (Thumbs.db, desktop.ini, .DS_Store, a name
// ending in '~'), the "Exclude" pattern that leaves it out; else an empty string.
std::string LeftoverPattern(const std::string& name);
