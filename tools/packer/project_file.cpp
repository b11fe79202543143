// Parsing the project file into the setup description's fields and the list of sources.
#include "project_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "destination_rules.h"

namespace {

// What a text value must be: the setup program uses some of them as names on disk.
enum class TextRule { Any, NotEmpty, FileName, RelativeFolder };

struct TextKey {
    const char* name;
    char (SetupDescription::*slot)[kPathSize];
    TextRule rule;
};
const TextKey kTextKeys[] = {
    {"AppName", &SetupDescription::AppName, TextRule::FileName},
    {"DisplayName", &SetupDescription::DisplayName, TextRule::NotEmpty},
    {"BaseFolder", &SetupDescription::BaseFolder, TextRule::Any},
    {"SubFolder", &SetupDescription::SubFolder, TextRule::RelativeFolder},
    {"GroupName", &SetupDescription::GroupName, TextRule::RelativeFolder},
    {"ClosingString", &SetupDescription::ExtraString, TextRule::Any},
};
const char* const kOptionKeys[kDescriptionOptionCount] = {
    "FolderEditable", "NoShortcuts", "GroupEditable", "ShowMenuChoices", "SpareOption"};

// Unicode code points of Windows-1252's bytes 0x80 to 0x9F; 0 where the byte is unused.
const uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Decodes one UTF-8 sequence at text[i]; false when it is not well formed.
bool DecodeUtf8(const std::string& text, size_t* i, uint32_t* code) {
    unsigned char lead = static_cast<unsigned char>(text[*i]);
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    if (extra < 0 || text.size() - *i <= static_cast<size_t>(extra)) return false;
    *code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char next = static_cast<unsigned char>(text[*i + k]);
        if ((next & 0xC0) != 0x80) return false;
        *code = (*code << 6) | (next & 0x3F);
    }
    static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (*code < kSmallest[extra] || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF))
        return false;
    *i += extra + 1;
    return true;
}

bool IsUtf8(const std::string& text) {
    uint32_t code;
    for (size_t i = 0; i < text.size();)
        if (!DecodeUtf8(text, &i, &code)) return false;
    return true;
}

int Windows1252Byte(uint32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == code) return 0x80 + i;
    return -1;
}

// The setup programs are ANSI: text reaches them in Windows-1252.
std::string ToWindows1252(const std::string& line, const std::string& where) {
    std::string result;
    uint32_t code;
    for (size_t i = 0; i < line.size();) {
        DecodeUtf8(line, &i, &code);  // the whole text was checked before
        int byte = Windows1252Byte(code);
        if (byte < 0) throw PackError(where + ": a character has no Windows-1252 form");
        result += static_cast<char>(byte);
    }
    return result;
}

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

class ProjectReader {
public:
    explicit ProjectReader(const std::string& name) : name(name) {
        std::memset(&project.description, 0, sizeof project.description);
    }

    void ReadLine(const std::string& line, int number);
    PackProject Finish();

private:
    void StoreText(const TextKey& key, const std::string& value);
    void StoreOption(size_t index, const std::string& value);
    void StoreSource(const std::string& value, bool wholeFolder);
    void MarkSeen(const std::string& key);

    std::string name;
    std::string where;
    std::vector<std::string> seen;
    PackProject project;
};

void ProjectReader::ReadLine(const std::string& line, int number) {
    where = name + ":" + std::to_string(number);
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#' || text[0] == ';') return;
    size_t equals = text.find('=');
    if (equals == std::string::npos) throw PackError(where + ": expected \"Key = value\"");
    std::string key = Trim(text.substr(0, equals));
    std::string value = Trim(text.substr(equals + 1));
    if (key == "File" || key == "Folder") return StoreSource(value, key == "Folder");
    for (const TextKey& textKey : kTextKeys)
        if (key == textKey.name) return StoreText(textKey, value);
    for (size_t i = 0; i < kDescriptionOptionCount; ++i)
        if (key == kOptionKeys[i]) return StoreOption(i, value);
    throw PackError(where + ": unknown key \"" + key + "\"");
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
            return problem.empty() ? "" : "names the shortcut and the uninstall key; it has " + problem;
        }
        case TextRule::RelativeFolder: {
            std::string problem = CheckRelativeFolder(value);
            return problem.empty() ? "" : "has " + problem;
        }
        default: return "";
    }
}

void ProjectReader::StoreText(const TextKey& key, const std::string& written) {
    MarkSeen(key.name);
    bool isFolder = key.rule == TextRule::RelativeFolder;
    std::string value = isFolder ? WithBackslashes(written) : written;
    if (value.size() >= kPathSize)
        throw PackError(where + ": " + key.name + " is longer than 259 characters");
    std::string problem = CheckText(key.rule, value);
    if (!problem.empty()) throw PackError(where + ": " + key.name + " " + problem);
    char* slot = project.description.*key.slot;
    std::memcpy(slot, value.c_str(), value.size() + 1);
}

void ProjectReader::StoreOption(size_t index, const std::string& value) {
    MarkSeen(kOptionKeys[index]);
    std::string word = FoldCase(value);
    if (word == "YES" || word == "OUI" || word == "1")
        project.description.Options[index] = 1;
    else if (word == "NO" || word == "NON" || word == "0")
        project.description.Options[index] = 0;
    else
        throw PackError(where + ": " + kOptionKeys[index] + " must be yes or no");
}

// "File = source" or "File = source | sub-folder": '|' cannot occur in a Windows path.
void ProjectReader::StoreSource(const std::string& value, bool wholeFolder) {
    size_t bar = value.find('|');
    SourceLine source;
    source.source = WithBackslashes(Trim(value.substr(0, bar)));
    source.destination = bar == std::string::npos ? "" : WithBackslashes(Trim(value.substr(bar + 1)));
    source.wholeFolder = wholeFolder;
    source.where = where;
    if (source.source.empty()) throw PackError(where + ": no source path");
    project.sources.push_back(source);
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

PackProject ParseProjectText(const std::string& text, const std::string& name) {
    std::string body = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
    bool utf8 = IsUtf8(body);
    ProjectReader reader(name);
    size_t start = 0;
    for (int number = 1; start <= body.size(); ++number) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        std::string line = body.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string where = name + ":" + std::to_string(number);
        reader.ReadLine(utf8 ? ToWindows1252(line, where) : line, number);
        start = end + 1;
    }
    return reader.Finish();
}
