// Windows' rules for names, applied to destinations before they reach a setup program.
#include "destination_rules.h"

#include <cctype>
#include <cstring>

namespace {

const size_t kMaxNameLength = 255;  // one file, folder or registry key name
const char kForbiddenCharacters[] = "<>:\"/\\|?*";
const char* const kDeviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3",
                                    "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1",
                                    "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8",
                                    "LPT9"};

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
    if (name.size() > kMaxNameLength) return "a name longer than 255 characters, which Windows refuses";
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

std::string FoldCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
