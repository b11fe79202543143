// Registry helpers of the tests, on the real Wine registry. Written with the wide registry
// functions and a path of their own, not with the programs' access code, so that a fault
// there is not shared by the code and its check.
#include "uninstall_key.h"

#include <windows.h>

#include <cstring>

#include "common/handles.h"

namespace {

// Where Windows lists the installed programs, in the 32-bit view the programs write to.
const wchar_t kListPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const REGSAM kView = KEY_WOW64_32KEY;

std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(length > 0 ? length - 1 : 0);
    return wide;
}

// The key below `parent`, in the programs' view; null when it is missing.
HKEY OpenKey(HKEY parent, const std::wstring& path, REGSAM access) {
    HKEY key = nullptr;
    return RegOpenKeyExW(parent, path.c_str(), 0, access | kView, &key) == ERROR_SUCCESS ? key : nullptr;
}

// The list and the application's key are opened one after the other: together their path
// can pass the 260 characters that Wine's registry accepts in one name.
bool WithApplicationKey(const std::string& appName, REGSAM access, void (*use)(HKEY, void*), void* context) {
    if (appName.empty()) return false;
    RegKey list(OpenKey(HKEY_LOCAL_MACHINE, kListPath, KEY_READ));
    if (!list.Valid()) return false;
    RegKey application(OpenKey(list.Get(), Wide(appName), access));
    if (!application.Valid()) return false;
    use(application.Get(), context);
    return true;
}

struct StoredValue {
    const char* name;
    std::string bytes;
    DWORD type = REG_NONE;
    bool found = false;
};

// The value's bytes as an ANSI program reads them: REG_SZ in the system's code page.
void ReadValue(HKEY key, void* context) {
    StoredValue* value = static_cast<StoredValue*>(context);
    char data[2048] = {};
    DWORD size = sizeof data;
    if (RegQueryValueExA(key, value->name, nullptr, &value->type, reinterpret_cast<BYTE*>(data), &size) ==
        ERROR_SUCCESS) {
        value->bytes.assign(data, size);
        value->found = true;
    }
}

bool ReadStoredValue(const std::string& appName, const char* name, std::string* bytes, DWORD* type) {
    StoredValue value;
    value.name = name;
    if (!WithApplicationKey(appName, KEY_QUERY_VALUE, ReadValue, &value) || !value.found) return false;
    *bytes = value.bytes;
    *type = value.type;
    return true;
}

bool SetText(HKEY key, const wchar_t* name, const std::string& text) {
    const std::wstring wide = Wide(text);
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                          static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace

std::string UninstallKeyPath(const std::string& appName) {
    return std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + appName;
}

bool UninstallKeyExists(const std::string& appName) {
    return WithApplicationKey(appName, KEY_READ, [](HKEY, void*) {}, nullptr);
}

bool CreateUninstallKey(const std::string& appName, const std::string& displayName,
                        const std::string& uninstaller) {
    HKEY list = nullptr, key = nullptr;
    if (appName.empty() || RegCreateKeyExW(HKEY_LOCAL_MACHINE, kListPath, 0, nullptr, 0,
                                           KEY_CREATE_SUB_KEY | kView, nullptr, &list, nullptr) != ERROR_SUCCESS)
        return false;
    LONG status = RegCreateKeyExW(list, Wide(appName).c_str(), 0, nullptr, 0, KEY_SET_VALUE | kView, nullptr,
                                  &key, nullptr);
    RegCloseKey(list);
    if (status != ERROR_SUCCESS) return false;
    bool written = SetText(key, L"DisplayName", displayName) &&
                   (uninstaller.empty() || SetText(key, L"UninstallString", "\"" + uninstaller + "\""));
    RegCloseKey(key);
    return written;
}

void RemoveUninstallKey(const std::string& appName) {
    if (appName.empty()) return;  // never the list itself
    RegKey list(OpenKey(HKEY_LOCAL_MACHINE, kListPath, KEY_READ | KEY_WRITE));
    if (list.Valid()) RegDeleteKeyW(list.Get(), Wide(appName).c_str());  // an entry has no subkeys
}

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
