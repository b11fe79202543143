// Conversions between UTF-8, Windows-1252 and UTF-16, without any platform library, so the
// native and the Windows packer give the same bytes.
#include "text_encoding.h"

#include <cstdint>

namespace {

// Code points of Windows-1252's bytes 0x80 to 0x9F; an unused byte maps to itself.
const uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes one UTF-8 sequence at text[*i]; false when it is not well formed.
bool DecodeUtf8(const std::string& text, size_t* i, uint32_t* code) {
    // The caller must ensure *i < text.size(). The lead byte's high bits give the count of
    // continuation bytes: 0xxxxxxx none, 110xxxxx one, 1110xxxx two, 11110xxx three. A
    // continuation byte, or 0xF8 and above, as lead gives -1.
    unsigned char lead = static_cast<unsigned char>(text[*i]);
    int extra = lead < 0x80          ? 0
                : (lead >> 5) == 6   ? 1
                : (lead >> 4) == 14  ? 2
                : (lead >> 3) == 30  ? 3
                                     : -1;
    // Fails when fewer than `extra` bytes remain after the lead.
    if (extra < 0 || text.size() - *i <= static_cast<size_t>(extra)) return false;
    *code = extra == 0 ? lead : lead & (0x3F >> extra);
    // For C3 A9 the lead keeps 0x03 (mask 0x3F >> 1 = 0x1F), then (0x03 << 6) | 0x29 gives 0xE9.
    for (int k = 1; k <= extra; ++k) {
        unsigned char next = static_cast<unsigned char>(text[*i + k]);
        if ((next & 0xC0) != 0x80) return false;
        *code = (*code << 6) | (next & 0x3F);
    }
    // Rejects overlong forms (C0 80 would decode to 0, below the two-byte minimum 0x80), values
    // past U+10FFFF and surrogates. *i moves only when the sequence is accepted.
    static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (*code < kSmallest[extra] || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF))
        return false;
    *i += extra + 1;
    return true;
}

int Windows1252Byte(uint32_t code) {
    // Below 0x80 and from 0xA0 to 0xFF the byte equals the code point; only 0x80 to 0x9F need the
    // table, searched in order. Anything else, such as U+0100, gives -1.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == code) return 0x80 + i;
    return -1;
}

// Windows-1252's accented letters as a base letter and a combining accent (U+03xx).
struct Composed {
    unsigned char letter;
    char base;
    uint16_t accent;
};
const Composed kComposed[] = {
    {0xC0, 'A', 0x300}, {0xC1, 'A', 0x301}, {0xC2, 'A', 0x302}, {0xC3, 'A', 0x303},
    {0xC4, 'A', 0x308}, {0xC5, 'A', 0x30A}, {0xC7, 'C', 0x327}, {0xC8, 'E', 0x300},
    {0xC9, 'E', 0x301}, {0xCA, 'E', 0x302}, {0xCB, 'E', 0x308}, {0xCC, 'I', 0x300},
    {0xCD, 'I', 0x301}, {0xCE, 'I', 0x302}, {0xCF, 'I', 0x308}, {0xD1, 'N', 0x303},
    {0xD2, 'O', 0x300}, {0xD3, 'O', 0x301}, {0xD4, 'O', 0x302}, {0xD5, 'O', 0x303},
    {0xD6, 'O', 0x308}, {0xD9, 'U', 0x300}, {0xDA, 'U', 0x301}, {0xDB, 'U', 0x302},
    {0xDC, 'U', 0x308}, {0xDD, 'Y', 0x301}, {0x8A, 'S', 0x30C}, {0x8E, 'Z', 0x30C},
    {0x9F, 'Y', 0x308},
};

// The composed letter of `base` and a combining accent; -1 when Windows-1252 has none.
// Small letters lie 0x20 above their capitals (0x10 for š and ž, 0x60 for ÿ).
int ComposedLetter(char base, uint32_t accent) {
    // 'e' with U+0301 finds capital entry 0xC9 and returns 0xE9; 's' with U+030C finds 0x8A and
    // returns 0x9A; 'y' with U+0308 returns 0xFF. A base that is already an accented byte matches
    // no entry, so a second accent gives -1.
    bool small = base >= 'a' && base <= 'z';
    char capital = small ? static_cast<char>(base - 0x20) : base;
    for (const Composed& c : kComposed) {
        if (c.base != capital || c.accent != accent) continue;
        if (!small) return c.letter;
        return c.letter == 0x9F ? 0xFF : c.letter < 0xA0 ? c.letter + 0x10 : c.letter + 0x20;
    }
    return -1;
}

// An accent in this range with no table entry for the preceding letter makes the conversion fail.
bool IsCombiningAccent(uint32_t code) { return code >= 0x300 && code <= 0x36F; }

uint32_t Windows1252CodePoint(unsigned char byte) {
    // The inverse of Windows1252Byte, defined for every byte.
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
}

}  // namespace

size_t FirstInvalidUtf8(const std::string& text) {
    uint32_t code;
    for (size_t i = 0; i < text.size();)
        if (!DecodeUtf8(text, &i, &code)) return i;
    return std::string::npos;
}

bool Utf8ToWindows1252(const std::string& utf8, std::string* windows1252) {
    // Built locally, so *windows1252 stays untouched when false is returned.
    std::string result;
    uint32_t code;
    for (size_t i = 0; i < utf8.size();) {
        if (!DecodeUtf8(utf8, &i, &code)) return false;
        if (IsCombiningAccent(code)) {
            // The accent merges into the byte already written: "e" then U+0301 becomes the single
            // byte 0xE9. An accent with nothing before it fails.
            int letter = result.empty() ? -1 : ComposedLetter(result.back(), code);
            if (letter < 0) return false;
            result.back() = static_cast<char>(letter);
            continue;
        }
        int byte = Windows1252Byte(code);
        if (byte < 0) return false;
        result += static_cast<char>(byte);
    }
    *windows1252 = result;
    return true;
}

std::string Windows1252ToUtf8(const std::string& windows1252) {
    std::string result;
    for (unsigned char byte : windows1252) {
        uint32_t code = Windows1252CodePoint(byte);
        // Code points from this mapping never exceed 0xFFFF, so at most three bytes are needed;
        // 0xE9 becomes C3 A9.
        if (code < 0x80) {
            result += static_cast<char>(code);
        } else if (code < 0x800) {
            result += static_cast<char>(0xC0 | (code >> 6));
            result += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            result += static_cast<char>(0xE0 | (code >> 12));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return result;
}

std::u16string Windows1252ToUtf16(const std::string& windows1252) {
    std::u16string result;
    // Every code point here is below 0x10000, so each byte gives exactly one code unit.
    for (unsigned char byte : windows1252)
        result += static_cast<char16_t>(Windows1252CodePoint(byte));
    return result;
}
