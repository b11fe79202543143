// Bounded text helpers: every formatting into a fixed buffer of the project goes through
// these. They always terminate the buffer and tell the caller whether the text was cut.
#pragma once

#include <cstdarg>
#include <cstddef>

// Formats like printf, restricted to %s %d %i %u %x %c %% (with an optional 'l').
// Returns true when the whole text fitted; otherwise the buffer holds the cut text.
bool FormatText(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
bool FormatTextV(char* buffer, size_t size, const char* format, va_list args);

// Copies source (null counts as empty); true when it fitted whole.
bool CopyText(char* buffer, size_t size, const char* source);

// Copies at most `count` bytes of a slot that may lack its terminator; always terminates.
void CopySlot(char* buffer, size_t size, const char* slot, size_t count);

// Formats a path: false (and an empty buffer) when it does not fit, since a cut path
// would name another file.
bool FormatPath(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
