// Reading an application's registered uninstaller and comparing paths as Windows does.
#include "registered_uninstaller.h"

#include <shlwapi.h>

#include "handles.h"
#include "text.h"
#include "uninstall_key.h"

namespace {

// Full, long (where the path exists) and without a trailing backslash but at a root.
bool CanonicalPath(const char* path, char* result) {
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) return false;
    length = GetLongPathNameA(full, result, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) CopyText(result, MAX_PATH, full);
    PathRemoveBackslashA(result);
    return true;
}

// The text between a leading quotation mark and its partner, or the whole text.
bool Unquote(const char* command, char* path) {
    if (command[0] != '"') return CopyText(path, MAX_PATH, command);
    const char* start = command + 1;
    const char* end = start;
    while (*end && *end != '"') ++end;
    if (static_cast<size_t>(end - start) >= MAX_PATH) return false;
    CopySlot(path, MAX_PATH, start, static_cast<size_t>(end - start));
    return true;
}

}  // namespace

bool ReadRegisteredUninstaller(const char* appName, char* path) {
    path[0] = '\0';
    RegKey key(OpenUninstallEntry(appName, KEY_QUERY_VALUE));
    if (!key.Valid()) return false;
    char command[MAX_PATH + 3];
    DWORD type = 0;
    DWORD size = sizeof command - 1;
    if (RegQueryValueExA(key.Get(), "UninstallString", nullptr, &type,
                         reinterpret_cast<BYTE*>(command), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    command[size < sizeof command ? size : sizeof command - 1] = '\0';  // stored without one
    if (Unquote(command, path) && path[0]) return true;
    path[0] = '\0';
    return false;
}

bool SamePath(const char* left, const char* right) {
    if (lstrcmpiA(left, right) == 0) return true;
    char a[MAX_PATH], b[MAX_PATH];
    return CanonicalPath(left, a) && CanonicalPath(right, b) && lstrcmpiA(a, b) == 0;
}
