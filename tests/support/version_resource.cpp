// VERSIONINFO bytes: nodes of (length, value length, type, UTF-16 key, value, children),
// each aligned to 4 bytes, as resource compilers lay them out.
#include "version_resource.h"

#include <windows.h>

#include <cstring>

namespace {

// Zero bytes until the size is a multiple of 4: 6 becomes 8, 8 stays 8.
void PadTo4(std::string* bytes) {
    while (bytes->size() % 4) bytes->push_back('\0');
}

// CP1252 is single-byte, so text.size()+1 UTF-16 units hold the result and its terminator; "abc"
// yields 8 bytes.
std::string Utf16(const std::string& text) {  // CP1252 in, with the terminator
    std::wstring wide(text.size() + 1, L'\0');
    MultiByteToWideChar(1252, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
}

// Stores the low 16 bits of value at byte offset at; the three header words use offsets 0, 2 and
// 4.
void PutWord(std::string* bytes, size_t at, size_t value) {
    WORD word = static_cast<WORD>(value);
    std::memcpy(&(*bytes)[at], &word, sizeof word);
}

// The header words are filled last so the length covers key, value and children; padding precedes
// the value and each child but never trails the last one, so the length excludes it.
std::string Node(const std::string& key, const std::string& value, size_t valueLength, WORD type,
                 const std::vector<std::string>& children) {
    std::string node(6, '\0');
    node += Utf16(key);
    PadTo4(&node);
    node += value;
    for (const std::string& child : children) {
        PadTo4(&node);
        node += child;
    }
    PutWord(&node, 0, node.size());
    PutWord(&node, 2, valueLength);
    PutWord(&node, 4, type);
    return node;
}

// MAKELONG(5, 2) puts 2 in the high word, giving version 2.5; every other field, the LS words
// included, stays zero.
std::string FixedInfo() {
    VS_FIXEDFILEINFO fixed;
    std::memset(&fixed, 0, sizeof fixed);
    fixed.dwSignature = 0xFEEF04BD;
    fixed.dwStrucVersion = 0x00010000;
    fixed.dwFileVersionMS = fixed.dwProductVersionMS = MAKELONG(5, 2);
    fixed.dwFileOS = VOS_NT_WINDOWS32;
    fixed.dwFileType = VFT_APP;
    return std::string(reinterpret_cast<const char*>(&fixed), sizeof fixed);
}

}  // namespace

std::string BuildVersionResource(const std::vector<std::pair<std::string, std::string>>& strings,
                                 const char* block) {
    std::vector<std::string> entries;
    for (const auto& entry : strings) {
        std::string value = Utf16(entry.second);
        // String values are type 1 with their length in UTF-16 units including the terminator:
        // "2.5" gives 4.
        entries.push_back(Node(entry.first, value, value.size() / 2, 1, {}));
    }
    std::string table = Node(block, "", 0, 1, entries);
    std::string stringInfo = Node("StringFileInfo", "", 0, 1, {table});
    DWORD translation = MAKELONG(0x040C, 1252);
    // Binary values are type 0 with their length in bytes.
    std::string var = Node("Translation", std::string(reinterpret_cast<const char*>(&translation), 4),
                           4, 0, {});
    std::string varInfo = Node("VarFileInfo", "", 0, 1, {var});
    std::string fixed = FixedInfo();
    return Node("VS_VERSION_INFO", fixed, fixed.size(), 0, {stringInfo, varInfo});
}

bool PutVersionResource(const std::string& exe, const std::string& bytes) {
    HANDLE update = BeginUpdateResourceA(exe.c_str(), FALSE);
    if (!update) return false;
    bool done = UpdateResourceA(update, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1),
                                MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH),
                                const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    // A failed update is discarded, not committed; true only when both steps succeeded.
    return EndUpdateResourceA(update, !done) && done;
}
