// The fixed-size records shared by the setup description, the lists and the uninstall log.
// Their layouts are the on-disk layouts: they are copied byte for byte.
#pragma once

#include <cstdint>

enum { kPathSize = 260 };  // every path and name slot: 259 characters and a terminator

struct FileEntry {
    char name[kPathSize];
    char folder[kPathSize];  // relative to the installation folder, may be empty
    uint32_t size;
};

struct InstalledItem {
    char path[kPathSize];
    uint32_t isFolder;  // 1 for a folder the installation created, 0 for a file or shortcut
};

static_assert(sizeof(FileEntry) == 524, "FileEntry is a 524-byte record");
static_assert(sizeof(InstalledItem) == 264, "InstalledItem is a 264-byte record");
