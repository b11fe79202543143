// Registry helpers of the tests, on the real Wine registry.
#include "uninstall_key.h"

#include <windows.h>

#include <cstring>

#include "common/uninstall_key.h"
#include "handles.h"

namespace {

HKEY OpenApplicationKey(const std::string& appName, REGSAM access) {
    return OpenUninstallEntry(appName.c_str(), access);
}

// The value's bytes and type; false when the key or the value is missing.
bool ReadStoredValue(const std::string& appName, const char* name, std::string* bytes, DWORD* type) {
    RegKey key(OpenApplicationKey(appName, KEY_READ));
    if (!key.Valid()) return false;
    char data[2048] = {};
    DWORD size = sizeof data;
    if (RegQueryValueExA(key.Get(), name, nullptr, type, reinterpret_cast<BYTE*>(data), &size))
        return false;
    bytes->assign(data, size);
    return true;
}

}  // namespace

std::string UninstallKeyPath(const std::string& appName) {
    return std::string(kUninstallKeyPath) + "\\" + appName;
}

bool UninstallKeyExists(const std::string& appName) {
    RegKey key(OpenApplicationKey(appName, KEY_READ));
    return key.Valid();
}

bool CreateUninstallKey(const std::string& appName, const std::string& displayName,
                        const std::string& uninstaller) {
    RegKey rootOwner(OpenUninstallRoot(KEY_CREATE_SUB_KEY, true));
    HKEY root = rootOwner.Get(), key = nullptr;
    if (!root || RegCreateKeyExA(root, appName.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr))
        return false;
    RegKey keyOwner(key);
    const std::string command = "\"" + uninstaller + "\"";
    return RegSetValueExA(key, "DisplayName", 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(displayName.c_str()),
                          static_cast<DWORD>(displayName.size() + 1)) == ERROR_SUCCESS &&
           (uninstaller.empty() ||
            RegSetValueExA(key, "UninstallString", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(command.c_str()),
                           static_cast<DWORD>(command.size() + 1)) == ERROR_SUCCESS);
}

void RemoveUninstallKey(const std::string& appName) { DeleteUninstallEntry(appName.c_str()); }

bool ReadUninstallValue(const std::string& appName, const char* name, std::string* stored) {
    DWORD type = 0;
    return ReadStoredValue(appName, name, stored, &type) && type == REG_SZ;
}

std::string UninstallText(const std::string& appName, const char* name) {
    std::string stored;
    if (!ReadUninstallValue(appName, name, &stored)) return "";
    return stored.substr(0, std::strlen(stored.c_str()));
}

long long UninstallDword(const std::string& appName, const char* name) {
    std::string stored;
    DWORD type = 0;
    if (!ReadStoredValue(appName, name, &stored, &type) || type != REG_DWORD ||
        stored.size() != sizeof(DWORD))
        return -1;
    DWORD value = 0;
    std::memcpy(&value, stored.data(), sizeof value);
    return value;
}
