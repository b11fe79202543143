// The two encodings a publisher's text arrives in (UTF-8 and Windows-1252) and UTF-16 for
// version strings. The setup programs are ANSI: everything they read is Windows-1252.
#pragma once

#include <string>

// The offset of the first byte that is not part of well-formed UTF-8; npos when none is.
size_t FirstInvalidUtf8(const std::string& text);

// Converts well-formed UTF-8 to Windows-1252; false when a character has no such form. A
// letter followed by a combining accent (as some file systems store names) becomes the
// composed letter when Windows-1252 has it.
bool Utf8ToWindows1252(const std::string& utf8, std::string* windows1252);

// Every Windows-1252 byte has a code point (the five unused ones map to C1 controls, as
// Windows maps them), so this never fails and round-trips with Utf8ToWindows1252.
std::string Windows1252ToUtf8(const std::string& windows1252);

// Windows-1252 text as UTF-16 code units.
std::u16string Windows1252ToUtf16(const std::string& windows1252);
