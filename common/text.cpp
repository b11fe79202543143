// The bounded formatter: a deliberately small printf subset, so the programs stay small,
// the output is the same on every C runtime, and nothing is ever written past a buffer.
#include "text.h"

#include <cstdint>

namespace {

// Characters are collected into `buffer`, always keeping one byte for the terminator. `cut`
// records that at least one character was dropped.
struct Writer {
    char* buffer;
    size_t size;
    size_t length;
    bool cut;

    void Put(char c) {
        // With size 4, three characters fit. The fourth and every later one only set `cut`, so the
        // buffer keeps a prefix of the text.
        if (length + 1 < size) buffer[length++] = c;
        else cut = true;
    }
    void PutText(const char* text) {
        if (!text) text = "(null)";
        while (*text) Put(*text++);
    }
    void PutNumber(unsigned long value, unsigned base, bool negative) {
        char digits[16];
        int count = 0;
        // The loop runs at least once, so 0 prints "0". Digits come out least significant first
        // and are emitted in reverse: 255 in base 16 gives "ff".
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value);
        if (negative) Put('-');
        while (count) Put(digits[--count]);
    }
};

}  // namespace

bool FormatTextV(char* buffer, size_t size, const char* format, va_list args) {
    if (!buffer || size == 0) return false;
    Writer out{buffer, size, 0, false};
    for (const char* p = format ? format : ""; *p; ++p) {
        if (*p != '%') { out.Put(*p); continue; }
        ++p;
        // Only a single 'l' is accepted, with no width or precision. Any other character after '%'
        // is echoed along with the '%' and consumes no argument.
        bool isLong = (*p == 'l');
        if (isLong) ++p;
        switch (*p) {
            case 's': out.PutText(va_arg(args, const char*)); break;
            case 'c': out.Put(static_cast<char>(va_arg(args, int))); break;
            case 'd': case 'i': {
                long value = isLong ? va_arg(args, long) : va_arg(args, int);
                // Negating in unsigned arithmetic avoids overflow for the most negative long. For
                // example, -5 becomes magnitude 5 with a '-' in front.
                unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                                    : static_cast<unsigned long>(value);
                out.PutNumber(magnitude, 10, value < 0);
                break;
            }
            case 'u': case 'x': {
                unsigned long value = isLong ? va_arg(args, unsigned long) : va_arg(args, unsigned);
                out.PutNumber(value, *p == 'u' ? 10 : 16, false);
                break;
            }
            case '%': out.Put('%'); break;
            // Stepping back lets the loop's ++p land on the terminator and end. The same happens
            // for a trailing "%l".
            case '\0': --p; break;  // a lone '%' at the end is dropped
            default: out.Put('%'); out.Put(*p); break;
        }
    }
    buffer[out.length] = '\0';
    return !out.cut;
}

bool FormatText(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool fitted = FormatTextV(buffer, size, format, args);
    va_end(args);
    return fitted;
}

// Going through "%s" with null mapped to "" gives an empty copy instead of "(null)".
bool CopyText(char* buffer, size_t size, const char* source) {
    return FormatText(buffer, size, "%s", source ? source : "");
}

// Copying stops at the first of: `count` bytes, a zero byte, or size - 1 characters. A cut is not
// reported.
void CopySlot(char* buffer, size_t size, const char* slot, size_t count) {
    if (!buffer || size == 0) return;
    size_t length = 0;
    while (slot && length < count && length + 1 < size && slot[length]) {
        buffer[length] = slot[length];
        ++length;
    }
    buffer[length] = '\0';
}

bool FormatPath(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool fitted = FormatTextV(buffer, size, format, args);
    va_end(args);
    if (!fitted && buffer && size) buffer[0] = '\0';
    return fitted;
}
