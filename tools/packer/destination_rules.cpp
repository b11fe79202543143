// Windows' rules for names, applied to destinations before they reach a setup program.
#include "destination_rules.h"

#include <cstring>

namespace {

const size_t kMaxNameLength = 255;  // one file, folder or registry key name
const char kForbiddenCharacters[] = "<>:\"/\\|?*";
// With the superscript digits of Windows-1252 (B9, B2, B3), which Windows also takes as
// port numbers.
const char* const kDeviceNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
    "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7",
    "LPT8", "LPT9", "COM\xB9", "COM\xB2", "COM\xB3", "LPT\xB9", "LPT\xB2", "LPT\xB3"};

// Windows' limits: a full path under 260 characters; a folder under 248, which leaves room
// for an 8.3 name (CreateDirectory refuses longer ones).
const size_t kMaxPath = 260;
const size_t kMaxFolderPath = 248;
// The shortest folder an installation can have: a drive's root, "C:\".
const size_t kShortestInstallFolder = 3;

bool IsDeviceName(const std::string& name) {
    // "nul.txt" names the device too: only the part before the first dot counts.
    std::string stem = FoldCase(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (const char* device : kDeviceNames)
        if (stem == device) return true;
    return false;
}

}  // namespace

std::string CheckWindowsName(const std::string& name) {
    if (name.empty()) return "an empty name";
    if (name == "." || name == "..") return "the name \"" + name + "\", which leaves its folder";
    for (unsigned char c : name) {
        if (c < 32) return "a control character";
        if (std::strchr(kForbiddenCharacters, c)) return std::string("the character '") +
                                                         static_cast<char>(c) +
                                                         "' that Windows forbids in names";
    }
    if (name.size() > kMaxNameLength)
        return "a name longer than 255 characters, which Windows refuses";
    if (name.back() == '.' || name.back() == ' ')
        return "a name ending in a dot or a space, which Windows drops";
    if (IsDeviceName(name)) return "the device name \"" + name + "\"";
    return "";
}

std::string CheckRelativeFolder(const std::string& folder) {
    if (folder.empty()) return "";
    if (folder.size() >= 2 && folder[1] == ':') return "a drive letter";
    if (folder[0] == '\\') return "an absolute path";
    size_t start = 0;
    while (true) {
        size_t end = folder.find('\\', start);
        std::string part = folder.substr(start, end == std::string::npos ? end : end - start);
        std::string problem = CheckWindowsName(part);
        if (!problem.empty()) return problem;
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

std::string WithBackslashes(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Windows compares names through its table of upper cases (each character's simple
// upper case). In Windows-1252: a-z, à-þ but ÷, and š œ ž ÿ, whose capitals lie in 80-9F.
// ß and µ have none there.
unsigned char UpperCaseOf(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    switch (c) {
        case 0x9A: return 0x8A;  // š
        case 0x9C: return 0x8C;  // œ
        case 0x9E: return 0x8E;  // ž
        case 0xFF: return 0x9F;  // ÿ
        default: return c;
    }
}

std::string FoldCase(std::string text) {
    for (char& c : text) c = static_cast<char>(UpperCaseOf(static_cast<unsigned char>(c)));
    return text;
}

// The setup program's own rule before it copies: the folder, a backslash and the file's
// "sub-folder\name" under 260 characters; CreateDirectory adds the folder's limit.
std::string CheckDestinationLength(const std::string& folder, const std::string& name) {
    const size_t below = kShortestInstallFolder + 1;
    const size_t relative = folder.empty() ? name.size() : folder.size() + 1 + name.size();
    if (!folder.empty() && below + folder.size() >= kMaxFolderPath)
        return "a sub-folder of " + std::to_string(folder.size()) +
               " characters: even below C:\\ its path would pass the " +
               std::to_string(kMaxFolderPath - 1) + " characters Windows allows a folder";
    if (below + relative >= kMaxPath)
        return "a path of " + std::to_string(relative) +
               " characters: even below C:\\ it would pass the " + std::to_string(kMaxPath - 1) +
               " characters Windows allows";
    return "";
}
