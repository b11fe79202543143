// The uninstall log: the names of the application, every installed item and a closing
// string, as one fixed-layout little-endian record. One definition for the setup program,
// which writes it, and the uninstaller, which reads it back from its own resources.
#pragma once

#include <cstddef>
#include <cstdint>

#include "list.h"
#include "records.h"

enum : size_t {
    kLogNamesSize = 2 * kPathSize,              // AppName, DisplayName
    kLogHeaderSize = kLogNamesSize + 4,         // then the item count
    kLogFixedSize = kLogHeaderSize + kPathSize  // and ExtraString after the items: 784
};

struct UninstallLogNames {
    char AppName[kPathSize];
    char DisplayName[kPathSize];
    char ExtraString[kPathSize];
};

// 784 + 264 x count bytes (64-bit, so no count can wrap the size).
uint64_t UninstallLogSize(uint32_t count);

// Hands the log to `sink` in pieces, in file order; stops and returns false as soon as the
// sink does. Every string slot is written whole (260 bytes).
using LogSink = bool (*)(void* context, const void* bytes, size_t size);
bool WriteUninstallLogTo(const UninstallLogNames& names, const TList<InstalledItem>& items,
                         LogSink sink, void* context);

// Reads a log of `size` bytes. A count of 0 or below means no items. A log shorter than
// its count announces is rejected whole (false, nothing filled). Slots without a
// terminator are cut to 259 characters. Never reads past `size`.
bool ParseUninstallLog(const void* data, size_t size, UninstallLogNames* names,
                       TList<InstalledItem>* items);

// True when `path` is a plain local path as an installation logs it: a drive letter, a
// colon and a backslash, then names each non-empty, none "." or "..", none ending in a
// dot or a blank (the system would drop them and name another item), no forward slash,
// no second colon (a stream), no wildcard or quote. Device, UNC and "\\?\" forms are not
// plain. A log row that is not is never acted on.
bool IsPlainLogPath(const char* path);
