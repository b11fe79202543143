// Reading the publisher's version strings back out of the running setup program, through
// the system's own version API, so that what Windows shows as the file's properties and
// what the installed-programs list shows agree.
#include "version_strings.h"

#include <windows.h>

#include <shlwapi.h>

#include "../common/dll_search.h"
#include "../common/resource_names.h"
#include "../common/text.h"

namespace {

typedef DWORD(WINAPI* GetSizeFunction)(const char*, DWORD*);
typedef BOOL(WINAPI* GetInfoFunction)(const char*, DWORD, DWORD, void*);
typedef BOOL(WINAPI* QueryValueFunction)(const void*, const char*, void**, UINT*);

// version.dll is no KnownDLL: imported, or loaded by bare name, it would be looked for in
// the setup program's folder first. It is loaded by the system folder's full path.
class VersionLibrary {
public:
    VersionLibrary() : module(nullptr), getSize(nullptr), getInfo(nullptr), queryValue(nullptr) {
        char path[MAX_PATH];
        UINT length = GetSystemDirectoryA(path, sizeof path);
        if (length == 0 || length >= sizeof path || !PathAppendA(path, "version.dll")) return;
        module = LoadLibraryA(path);
        if (!module) return;
        getSize = FindFunction<GetSizeFunction>(module, "GetFileVersionInfoSizeA");
        getInfo = FindFunction<GetInfoFunction>(module, "GetFileVersionInfoA");
        queryValue = FindFunction<QueryValueFunction>(module, "VerQueryValueA");
    }
    ~VersionLibrary() {
        if (module) FreeLibrary(module);
    }
    VersionLibrary(const VersionLibrary&) = delete;
    VersionLibrary& operator=(const VersionLibrary&) = delete;

    bool Ready() const { return getSize && getInfo && queryValue; }

    // The version resource's bytes; the caller frees them with HeapFree. Null when absent.
    void* Load(const char* file) const {
        DWORD ignored = 0;
        DWORD size = getSize(file, &ignored);
        if (size == 0) return nullptr;
        void* info = HeapAlloc(GetProcessHeap(), 0, size);
        if (info && !getInfo(file, 0, size, info)) {
            HeapFree(GetProcessHeap(), 0, info);
            info = nullptr;
        }
        return info;
    }

    QueryValueFunction Query() const { return queryValue; }

private:
    HMODULE module;
    GetSizeFunction getSize;
    GetInfoFunction getInfo;
    QueryValueFunction queryValue;
};

}  // namespace

bool ReadVersionString(const char* module, const char* name, char* text, size_t size) {
    if (!text || size == 0) return false;
    text[0] = '\0';
    char query[64];
    if (!FormatText(query, sizeof query, "\\StringFileInfo\\%s\\%s", kVersionStringTable, name)) return false;
    VersionLibrary library;
    if (!library.Ready()) return false;
    void* info = library.Load(module);
    if (!info) return false;
    char* value = nullptr;
    UINT length = 0;
    // The length counts characters and may include the terminator; the copy stops at the
    // first of the two and never reads past the value.
    if (library.Query()(info, query, reinterpret_cast<void**>(&value), &length) && value)
        CopySlot(text, size, value, length);
    HeapFree(GetProcessHeap(), 0, info);
    return text[0] != '\0';
}
