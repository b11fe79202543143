// Whether the payload is still what the packer wrote: the checksum table, checked against
// the description and the uninstaller before any file is written, and against each file's
// bytes right before they are. A setup without a checksum table installs unchecked.
#pragma once

#include <windows.h>

#include "../common/checksum_table.h"
#include "../common/module_resources.h"

class PayloadCheck {
public:
    explicit PayloadCheck(HMODULE module);
    PayloadCheck(const PayloadCheck&) = delete;
    PayloadCheck& operator=(const PayloadCheck&) = delete;

    // False when the module has a table that cannot be trusted: unreadable, of another
    // format, not one digest for each of `fileCount` files, or made for another
    // description or another uninstaller than the module carries.
    bool Load(uint32_t fileCount);

    // Whether file `index`'s bytes are those the packer wrote; always true without a table.
    bool Matches(uint32_t index, const void* bytes, DWORD size) const;

private:
    bool ResourceMatches(const char* name, const char* type, uint64_t expected) const;

    HMODULE module;
    uint64_t (*digest)(const void* bytes, size_t size);
    ModuleResource resource;
    bool present;
    ChecksumTable table;
};
