// Matching the names and paths below a "Folder" against what must stay out of a setup.
#include "exclusions.h"

#include "destination_rules.h"

namespace {

// Always returns at least one part, and keeps the empty parts that leading, trailing or doubled
// slashes make: "a//b" gives "a", "", "b", and "" gives one empty part. When no slash is left,
// substr is given npos and so takes the rest.
std::vector<std::string> SplitAtSlashes(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? slash : slash - start));
        if (slash == std::string::npos) return parts;
        start = slash + 1;
    }
}

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
    const std::string folded = FoldCase(name);
    for (const char* candidate : names)
        if (folded == FoldCase(candidate)) return true;
    return false;
}

}  // namespace

Exclusions::Exclusions(const std::vector<ExcludeLine>& lines) {
    for (const ExcludeLine& line : lines) {
        std::string pattern = FoldCase(line.pattern);
        for (char& c : pattern)
            if (c == '\\') c = '/';
        // "obj/" is the name "obj"; "/obj" the folder "obj" right below the Folder.
        while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
        // Tested before the leading '/' is removed, so "/obj" becomes the one-part path pattern
        // "obj" and matches only a folder right below the Folder. "obj/" has already lost its '/'
        // here, so it matches the name at any depth.
        const bool matchesPath = pattern.find('/') != std::string::npos;
        if (!pattern.empty() && pattern[0] == '/') pattern.erase(0, 1);
        // `used` starts false. `line` points into the caller's vector, which must outlive this
        // object and not reallocate.
        patterns.push_back({SplitAtSlashes(pattern), matchesPath, false, &line});
    }
}

bool Exclusions::Excludes(const std::string& path, const std::string& name) {
    const std::vector<std::string> pathParts = SplitAtSlashes(FoldCase(path));
    const std::string foldedName = FoldCase(name);
    for (Pattern& pattern : patterns) {
        bool matches;
        // A pattern without '/' holds exactly one part.
        if (!pattern.matchesPath) {
            matches = MatchesWildcards(pattern.parts[0], foldedName);
        } else {
            matches = pattern.parts.size() == pathParts.size();
            for (size_t i = 0; matches && i < pathParts.size(); ++i)
                matches = MatchesWildcards(pattern.parts[i], pathParts[i]);
        }
        // Only the first matching pattern is marked used; a later one that would also match stays
        // unused and is reported by Unused.
        if (matches) {
            pattern.used = true;
            return true;
        }
    }
    return false;
}

std::vector<const ExcludeLine*> Exclusions::Unused() const {
    std::vector<const ExcludeLine*> unused;
    for (const Pattern& pattern : patterns)
        if (!pattern.used) unused.push_back(pattern.line);
    return unused;
}

// One pass with a single point to return to: the text after the last '*' seen is matched
// again one character further on. Linear in practice, never exponential.
bool MatchesWildcards(const std::string& pattern, const std::string& text) {
    // Trace "A*C" against "ABC": 'A' matches; '*' sets star=1 and resume=1; 'B' fails against 'C',
    // so p goes back to 2 and t to 2; 'C' matches and p reaches the end, so the result is true.
    size_t p = 0, t = 0, star = std::string::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool IsVersionControlFolder(const std::string& name) {
    return IsOneOf(name, {".git", ".svn", ".hg", "CVS"});
}

std::string LeftoverPattern(const std::string& name) {
    if (IsOneOf(name, {"Thumbs.db", "desktop.ini", ".DS_Store"})) return name;
    // Any name ending in '~' gets the one pattern "*~", not its own name.
    if (!name.empty() && name.back() == '~') return "*~";
    return "";
}
