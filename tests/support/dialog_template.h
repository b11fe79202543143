// Reads a classic dialog template word by word, as a test checks a built program's
// dialog: fixed fields, zero-terminated UTF-16 strings and DWORD-aligned items.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

struct TemplateReader {
    const std::string& bytes;
    size_t at;

    // Reads past the end yield zeros.
    uint16_t Word() {
        uint16_t value = 0;
        if (at + 2 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 2);
        at += 2;
        return value;
    }
    uint32_t Dword() {
        uint32_t low = Word();  // the low word comes first
        return low | static_cast<uint32_t>(Word()) << 16;
    }
    std::string Text() {
        std::string text;
        for (uint16_t c = Word(); c && at <= bytes.size(); c = Word())
            text += static_cast<char>(c < 256 ? c : '?');
        return text;
    }
    // A class or title field: "#n" for an ordinal (0xFFFF, n), else the text.
    std::string OrdinalOrText() {
        if (at + 2 <= bytes.size() && Word() == 0xFFFF) return "#" + std::to_string(Word());
        at -= 2;
        return Text();
    }
    void Align() { at = (at + 3) & ~size_t(3); }
};
