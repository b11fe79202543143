// The applications' entries in the installed-programs list, opened in two steps.
#include "uninstall_key.h"

#include "handles.h"
#include "resource_names.h"

// With `create`, an existing key is opened or a missing one is made. Registry calls return their
// error instead of setting it, so it is stored with SetLastError for the caller.
HKEY OpenUninstallRoot(REGSAM access, bool create) {
    HKEY root = nullptr;
    LONG status = create ? RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKeyPath, 0, nullptr,
                                           REG_OPTION_NON_VOLATILE, access, nullptr, &root, nullptr)
                         : RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKeyPath, 0, access, &root);
    if (status == ERROR_SUCCESS) return root;
    SetLastError(static_cast<DWORD>(status));
    return nullptr;
}

HKEY OpenUninstallEntry(const char* appName, REGSAM access) {
    // Refusing an empty name keeps RegOpenKeyExA from handing back the Uninstall key itself.
    if (!appName || !appName[0]) return nullptr;
    RegKey root(OpenUninstallRoot(KEY_READ));
    HKEY entry = nullptr;
    // A failure to open the entry is not passed on through SetLastError.
    if (!root.Valid() || RegOpenKeyExA(root.Get(), appName, 0, access, &entry) != ERROR_SUCCESS)
        return nullptr;
    return entry;
}

void DeleteUninstallEntry(const char* appName) {
    if (!appName || !appName[0]) return;
    // RegDeleteKeyA removes only a key with no subkeys, and its result is not checked.
    RegKey root(OpenUninstallRoot(KEY_READ | KEY_WRITE));
    if (root.Valid()) RegDeleteKeyA(root.Get(), appName);
}
