// Reading the publisher's version strings back out of the running setup program, through
// the system's own version API, so that what Windows shows as the file's properties and
// what the installed-programs list shows agree.
#include "version_strings.h"

#include <windows.h>

#include "../common/resource_names.h"
#include "../common/text.h"

namespace {

// The version resource's bytes; the caller frees them with HeapFree. Null when absent.
void* LoadVersionInfo(const char* module) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(module, &ignored);
    if (size == 0) return nullptr;
    void* info = HeapAlloc(GetProcessHeap(), 0, size);
    if (info && !GetFileVersionInfoA(module, 0, size, info)) {
        HeapFree(GetProcessHeap(), 0, info);
        info = nullptr;
    }
    return info;
}

}  // namespace

bool ReadVersionString(const char* module, const char* name, char* text, size_t size) {
    if (!text || size == 0) return false;
    text[0] = '\0';
    char query[64];
    if (!FormatText(query, sizeof query, "\\StringFileInfo\\%s\\%s", kVersionStringTable, name)) return false;
    void* info = LoadVersionInfo(module);
    if (!info) return false;
    char* value = nullptr;
    UINT length = 0;
    // The length counts characters and may include the terminator; the copy stops at the
    // first of the two and never reads past the value.
    if (VerQueryValueA(info, query, reinterpret_cast<void**>(&value), &length) && value)
        CopySlot(text, size, value, length);
    HeapFree(GetProcessHeap(), 0, info);
    return text[0] != '\0';
}
