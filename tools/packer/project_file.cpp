// Parsing the project file into the setup description's fields and the list of sources.
#include "project_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "destination_rules.h"
#include "file_system.h"
#include "text_encoding.h"

namespace {

// What a text value must be: the setup program uses some of them as names on disk.
enum class TextRule { Any, NotEmpty, FileName, RelativeFolder, BaseFolder };

struct TextKey {
    const char* name;
    char (SetupDescription::*slot)[kPathSize];
    TextRule rule;
};
const TextKey kTextKeys[] = {
    {"AppName", &SetupDescription::AppName, TextRule::FileName},
    {"DisplayName", &SetupDescription::DisplayName, TextRule::NotEmpty},
    {"BaseFolder", &SetupDescription::BaseFolder, TextRule::BaseFolder},
    {"SubFolder", &SetupDescription::SubFolder, TextRule::RelativeFolder},
    {"GroupName", &SetupDescription::GroupName, TextRule::RelativeFolder},
    {"ClosingString", &SetupDescription::ExtraString, TextRule::Any},
};
const char* const kOptionKeys[kDescriptionOptionCount] = {
    "FolderEditable", "NoShortcuts", "GroupEditable", "ShowMenuChoices", "SpareOption"};

// The setup program resolves exactly these, case-sensitively; anything else it takes as a path.
const char* const kBaseFolderTokens[] = {"{pf}", "{sys}", "{win}", "{app}"};

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// "C:\..." or "\\server\share\...": the folder the setup creates must not depend on where
// it is started from, and each part must be a name Windows can hold.
bool IsAbsoluteWindowsFolder(const std::string& path) {
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        path[2] == '\\')
        return path.size() == 3 || CheckRelativeFolder(path.substr(3)).empty();
    if (path.compare(0, 2, "\\\\") == 0) {
        std::string rest = path.substr(2);
        size_t share = rest.find('\\');
        return share != std::string::npos && share > 0 && share + 1 < rest.size() &&
               CheckRelativeFolder(rest).empty();
    }
    return false;
}

// "1" to "1.2.3.4", each part 0 to 65535.
bool ParseVersion(const std::string& text, uint16_t parts[4]) {
    size_t count = 0, start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        std::string part = text.substr(start, dot == std::string::npos ? dot : dot - start);
        if (count == 4 || part.empty() || part.size() > 5 ||
            part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        unsigned long value = std::stoul(part);
        if (value > 65535) return false;
        parts[count++] = static_cast<uint16_t>(value);
        if (dot == std::string::npos) return true;
        start = dot + 1;
    }
}

// Every key a project file may hold, in the spelling messages use. Keys match in any letter
// case, as in Windows' own settings files.
const char* const kRepeatableKeys[] = {"File", "Folder", "Exclude"};
const char* const kPublisherKeys[] = {"Version", "Publisher", "Copyright"};

bool SameKey(const std::string& written, const char* key) {
    if (written.size() != std::strlen(key)) return false;
    for (size_t i = 0; i < written.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(written[i])) !=
            std::tolower(static_cast<unsigned char>(key[i])))
            return false;
    return true;
}

// The key's own spelling, or nullptr when `written` names no key.
const char* KnownKey(const std::string& written) {
    for (const TextKey& key : kTextKeys)
        if (SameKey(written, key.name)) return key.name;
    for (const char* key : kOptionKeys)
        if (SameKey(written, key)) return key;
    for (const char* key : kPublisherKeys)
        if (SameKey(written, key)) return key;
    for (const char* key : kRepeatableKeys)
        if (SameKey(written, key)) return key;
    return nullptr;
}

bool IsRepeatable(const char* key) {
    return std::find(std::begin(kRepeatableKeys), std::end(kRepeatableKeys), key) !=
           std::end(kRepeatableKeys);
}

// "Lisez-moi en français.txt" in double quotes stands for the text between them.
std::string Unquoted(const std::string& value, const std::string& where) {
    if (value.empty() || value[0] != '"') return value;
    if (value.size() < 2 || value.back() != '"')
        throw PackError(where + ": the double quote that opens the value is not closed");
    return value.substr(1, value.size() - 2);
}

// "Données\" and "Données/" name the sub-folder "Données"; a lone "\" stays what it is.
std::string WithoutTrailingSeparators(std::string folder) {
    size_t end = folder.find_last_not_of("\\/");
    if (end != std::string::npos) folder.erase(end + 1);
    return folder;
}

class ProjectReader {
public:
    ProjectReader(const std::string& name, bool utf8, const std::vector<KeyOverride>& overrides);

    void ReadLine(const std::string& line, int number);
    void ApplyOverrides();
    PackProject Finish();

private:
    std::string InWindows1252(const std::string& written) const;
    void StoreValue(const char* key, const std::string& value);
    void StoreText(const TextKey& key, const std::string& value);
    void StoreOption(size_t index, const std::string& value);
    void StorePublisherText(const std::string& key, const std::string& value);
    void StoreSource(const std::string& value, bool wholeFolder);
    void StoreExclude(const std::string& value);
    void MarkSeen(const std::string& key);
    bool IsOverridden(const char* key) const;

    std::string name;
    bool utf8;
    std::string where;
    std::vector<std::string> seen;
    std::vector<std::pair<const char*, KeyOverride>> overrides;
    PackProject project;
};

// The overrides' keys are checked before any line is read: a misspelt option is named
// before the project's own mistakes.
ProjectReader::ProjectReader(const std::string& name, bool utf8,
                             const std::vector<KeyOverride>& given)
    : name(name), utf8(utf8) {
    std::memset(&project.description, 0, sizeof project.description);
    for (const KeyOverride& override : given) {
        const char* key = KnownKey(Trim(override.key));
        // The option as written names the key, in the terminal's own encoding.
        if (!key) throw PackError(override.where + ": unknown key; packer --help lists the keys");
        overrides.emplace_back(key, override);
    }
}

// The setup programs are ANSI: their texts reach them in Windows-1252.
std::string ProjectReader::InWindows1252(const std::string& written) const {
    std::string text = written;
    if (utf8 && !Utf8ToWindows1252(written, &text))
        throw PackError(where + ": a character has no Windows-1252 form");
    return text;
}

bool ProjectReader::IsOverridden(const char* key) const {
    for (const auto& override : overrides)
        if (override.first == key) return true;
    return false;
}

void ProjectReader::ReadLine(const std::string& line, int number) {
    where = name + ":" + std::to_string(number);
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#' || text[0] == ';') return;
    size_t equals = text.find('=');
    if (equals == std::string::npos) throw PackError(where + ": expected \"Key = value\"");
    std::string written = Trim(text.substr(0, equals));
    const char* key = KnownKey(written);
    if (!key)
        throw PackError(where + ": unknown key \"" + ShownText(InWindows1252(written)) +
                        "\"; packer --help lists the keys");
    if (!IsRepeatable(key)) {
        MarkSeen(key);
        // The command line's value stands in for this one, whatever this one holds.
        if (IsOverridden(key)) return;
    }
    StoreValue(key, Trim(text.substr(equals + 1)));
}

// The command line's values are UTF-8 text; each is checked as a line of the file would be.
void ProjectReader::ApplyOverrides() {
    const bool fileIsUtf8 = utf8;
    utf8 = true;
    for (const auto& override : overrides) {
        where = override.second.where;
        if (std::find(seen.begin(), seen.end(), override.first) == seen.end())
            seen.push_back(override.first);
        StoreValue(override.first, Trim(override.second.value));
    }
    utf8 = fileIsUtf8;
}

void ProjectReader::StoreValue(const char* key, const std::string& value) {
    // Source paths stay in the project's own encoding until they meet the file system.
    if (key == kRepeatableKeys[0] || key == kRepeatableKeys[1])
        return StoreSource(value, key == kRepeatableKeys[1]);
    if (key == kRepeatableKeys[2]) return StoreExclude(value);
    for (const TextKey& textKey : kTextKeys)
        if (key == textKey.name) return StoreText(textKey, InWindows1252(Unquoted(value, where)));
    for (size_t i = 0; i < kDescriptionOptionCount; ++i)
        if (key == kOptionKeys[i]) return StoreOption(i, Unquoted(value, where));
    StorePublisherText(key, InWindows1252(Unquoted(value, where)));
}

void ProjectReader::MarkSeen(const std::string& key) {
    for (const std::string& earlier : seen)
        if (earlier == key) throw PackError(where + ": \"" + key + "\" is given twice");
    seen.push_back(key);
}

// The reason a value breaks its key's rule, or an empty string.
std::string CheckText(TextRule rule, const std::string& value) {
    switch (rule) {
        case TextRule::NotEmpty: return value.empty() ? "is empty" : "";
        case TextRule::FileName: {
            // The shortcut is "<AppName>.lnk": that whole name must be a Windows name.
            std::string problem = CheckWindowsName(value);
            if (problem.empty()) problem = CheckWindowsName(value + ".lnk");
            if (problem.empty()) return "";
            return "names the shortcut and the uninstall key; it has " + problem;
        }
        case TextRule::RelativeFolder: {
            std::string problem = CheckRelativeFolder(value);
            return problem.empty() ? "" : "has " + problem;
        }
        case TextRule::BaseFolder: {
            for (const char* token : kBaseFolderTokens)
                if (value == token) return "";
            if (IsAbsoluteWindowsFolder(value)) return "";
            return "must be {pf}, {sys}, {win}, {app} (in small letters) or an absolute folder "
                   "(C:\\... or \\\\server\\share\\...); \"" + value + "\" is neither";
        }
        default: return "";
    }
}

void ProjectReader::StoreText(const TextKey& key, const std::string& written) {
    std::string value = written;
    if (key.rule == TextRule::RelativeFolder)
        value = WithoutTrailingSeparators(WithBackslashes(written));
    else if (key.rule == TextRule::BaseFolder)
        value = WithBackslashes(written);
    if (value.size() >= kPathSize)
        throw PackError(where + ": " + key.name + " is longer than 259 characters");
    std::string problem = CheckText(key.rule, value);
    if (!problem.empty()) throw PackError(where + ": " + key.name + " " + ShownText(problem));
    char* slot = project.description.*key.slot;
    std::memcpy(slot, value.c_str(), value.size() + 1);
}

void ProjectReader::StoreOption(size_t index, const std::string& value) {
    std::string word = FoldCase(value);
    if (word == "YES" || word == "OUI" || word == "1")
        project.description.Options[index] = 1;
    else if (word == "NO" || word == "NON" || word == "0")
        project.description.Options[index] = 0;
    else
        throw PackError(where + ": " + kOptionKeys[index] + " must be yes or no");
}

void ProjectReader::StorePublisherText(const std::string& key, const std::string& value) {
    if (value.size() >= kPathSize)
        throw PackError(where + ": " + key + " is longer than 259 characters");
    PublisherInfo& info = project.publisherInfo;
    if (key == "Version") {
        uint16_t parts[4] = {0, 0, 0, 0};
        if (!ParseVersion(value, parts))
            throw PackError(where + ": Version must be one to four numbers from 0 to 65535 "
                                    "separated by dots, like 2.1 or 1.0.3.12");
        std::copy(std::begin(parts), std::end(parts), info.versionParts);
        info.version = value;
    } else if (value.empty()) {
        throw PackError(where + ": " + key + " is empty");
    } else {
        (key == "Publisher" ? info.publisher : info.copyright) = value;
    }
}

// The value up to its first '|' outside double quotes, and the rest after it (npos: none).
size_t BarOutsideQuotes(const std::string& value) {
    size_t closing = value.empty() || value[0] != '"' ? 0 : value.find('"', 1);
    return closing == std::string::npos ? closing : value.find('|', closing);
}

// "File = source" or "File = source | sub-folder": '|' cannot occur in a Windows path.
void ProjectReader::StoreSource(const std::string& value, bool wholeFolder) {
    size_t bar = BarOutsideQuotes(value);
    SourceLine source;
    std::string written = Unquoted(Trim(value.substr(0, bar)), where);
    source.source = SourcePathFromProject(written, utf8);
    if (bar != std::string::npos) {
        std::string folder = Unquoted(Trim(value.substr(bar + 1)), where);
        source.destination = WithoutTrailingSeparators(WithBackslashes(InWindows1252(folder)));
    }
    source.wholeFolder = wholeFolder;
    source.where = where;
    if (written.empty()) throw PackError(where + ": no source path");
    project.sources.push_back(source);
}

void ProjectReader::StoreExclude(const std::string& value) {
    std::string pattern = InWindows1252(Unquoted(value, where));
    if (WithoutTrailingSeparators(pattern).find_first_not_of("\\/") == std::string::npos)
        throw PackError(where + ": Exclude has no pattern");
    project.excludes.push_back({pattern, where});
}

PackProject ProjectReader::Finish() {
    for (const TextKey& key : kTextKeys)
        if (std::find(seen.begin(), seen.end(), key.name) == seen.end())
            throw PackError(name + ": missing key \"" + key.name + "\"");
    for (const char* key : kOptionKeys)
        if (std::find(seen.begin(), seen.end(), key) == seen.end())
            throw PackError(name + ": missing key \"" + key + "\"");
    const SetupDescription& d = project.description;
    if (!d.Options[kOptionNoShortcuts] && !d.GroupName[0])
        throw PackError(name + ": GroupName is empty while shortcuts are enabled");
    if (project.sources.empty()) throw PackError(name + ": no \"File\" or \"Folder\" line");
    return project;
}

}  // namespace

namespace {

// The line that holds byte `offset`, counting LF, CR LF and a lone CR as line ends.
int LineOf(const std::string& text, size_t offset) {
    int line = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++line;
    return line;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// What the text cannot be read as, before any line is: a UTF-16 file (as editors save
// "Unicode"), a NUL byte, or a file marked UTF-8 that is not.
void CheckEncoding(const std::string& text, bool markedUtf8, const std::string& name) {
    // With its mark, or without one: a first character of ASCII followed or led by NUL.
    const bool utf16 = StartsWith(text, "\xFF\xFE") || StartsWith(text, "\xFE\xFF") ||
                       (text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0'));
    if (utf16) throw PackError(name + ": the file is UTF-16; save it as UTF-8");
    const std::string body = markedUtf8 ? text.substr(3) : text;
    const size_t skipped = markedUtf8 ? 3 : 0;
    size_t nul = text.find('\0');
    if (nul != std::string::npos)
        throw PackError(name + ":" + std::to_string(LineOf(text, nul)) +
                        ": a NUL byte; a project file is text (UTF-8 or Windows-1252)");
    size_t invalid = FirstInvalidUtf8(body);
    if (markedUtf8 && invalid != std::string::npos)
        throw PackError(name + ":" + std::to_string(LineOf(text, skipped + invalid)) +
                        ": a byte that is not UTF-8, in a file marked as UTF-8");
}

// Lines end with LF, CR LF or a lone CR, as editors on any system write them.
std::vector<std::string> SplitLines(const std::string& body) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = body.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(body.substr(start));
            return lines;
        }
        lines.push_back(body.substr(start, end - start));
        start = end + (body.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

}  // namespace

const char kProjectKeysHelp[] =
    "  AppName = NAME                 the wizard's title, the shortcuts' name, the uninstall key\n"
    "  DisplayName = TEXT             the pages' texts, the list of installed programs\n"
    "  BaseFolder = {pf}|{sys}|{win}|{app}|C:\\... folder that holds SubFolder\n"
    "  SubFolder = FOLDER             the folder the folder page proposes, below BaseFolder\n"
    "  GroupName = FOLDER             the Start-menu group the Start-menu page proposes\n"
    "  FolderEditable = yes|no        the folder page lets the user change the folder\n"
    "  NoShortcuts = yes|no           yes: no Start-menu page, no desktop-icon page, no shortcut\n"
    "  GroupEditable = yes|no         the Start-menu page lets the user change the group\n"
    "  ShowMenuChoices = yes|no       the Start-menu page shows its two shortcut check boxes\n"
    "  SpareOption = yes|no           stored in the setup; nothing shows it\n"
    "  ClosingString = TEXT           last record of the uninstall log; never shown\n"
    "  Version = 1.2.3.4              optional: the setup file's version\n"
    "  Publisher = TEXT               optional: the setup file's company name\n"
    "  Copyright = TEXT               optional: the setup file's copyright\n"
    "  File = SOURCE [| SUB-FOLDER]   one file; repeatable\n"
    "  Folder = SOURCE [| SUB-FOLDER] every file below a folder; repeatable\n"
    "  Exclude = PATTERN              leaves what matches (* ?) out of every Folder; repeatable\n";

PackProject ParseProjectText(const std::string& text, const std::string& name,
                             const std::vector<KeyOverride>& overrides) {
    const bool marked = StartsWith(text, "\xEF\xBB\xBF");
    CheckEncoding(text, marked, name);
    const std::string body = marked ? text.substr(3) : text;
    ProjectReader reader(name, marked || FirstInvalidUtf8(body) == std::string::npos, overrides);
    int number = 0;
    for (const std::string& line : SplitLines(body)) reader.ReadLine(line, ++number);
    reader.ApplyOverrides();
    return reader.Finish();
}
