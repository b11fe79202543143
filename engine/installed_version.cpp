// Versions as the publisher writes them ("Version = 2.4" in the project file): the setup
// carries its own as its version resource's ProductVersion, and the installation leaves
// it in the uninstall entry as "DisplayVersion".
#include "installed_version.h"

#include <shlwapi.h>

#include "../common/handles.h"
#include "../common/module_resources.h"
#include "../common/registered_uninstaller.h"
#include "../common/text.h"
#include "../common/uninstall_key.h"
#include "../model/globals.h"
#include "../model/setup_object.h"
#include "reinstall.h"
#include "version_strings.h"

namespace {

const char kOlderVersion[] =
    "Une version plus récente est déjà installée : la version %s.\nVoulez-vous la remplacer "
    "par la version %s, plus ancienne ?";
const unsigned long kLargestPart = 99999999ul;  // far above the packer's 65535, never wraps

// Reads one number of a version and the dot after it; false when there is no number.
bool ReadPart(const char** text, unsigned long* part) {
    const char* at = *text;
    if (*at < '0' || *at > '9') return false;
    *part = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        *part = *part * 10 + static_cast<unsigned long>(*at - '0');
        if (*part > kLargestPart) return false;
    }
    if (*at == '.') {
        ++at;
        if (!*at) return false;  // "2." is no version
    } else if (*at) {
        return false;
    }
    *text = at;
    return true;
}

// The uninstall entry's text value, cut to `size`; false when it is missing or not text.
bool ReadEntryText(const char* appName, const char* name, char* text, size_t size) {
    text[0] = '\0';
    HKEY opened = OpenUninstallEntry(appName, KEY_READ);
    if (!opened) return false;
    RegKey key(opened);
    char value[kPathSize];
    DWORD type = 0;
    DWORD bytes = sizeof value;
    if (RegQueryValueExA(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    // A value need not end with its terminator: the copy stops at the bytes read.
    CopySlot(text, size, value, bytes);
    return text[0] != '\0';
}

}  // namespace

bool CompareVersions(const char* left, const char* right, int* order) {
    if (!left || !right || !*left || !*right) return false;
    *order = 0;
    while (*left || *right) {
        unsigned long leftPart = 0, rightPart = 0;
        if ((*left && !ReadPart(&left, &leftPart)) || (*right && !ReadPart(&right, &rightPart)))
            return false;
        if (*order == 0 && leftPart != rightPart) *order = leftPart < rightPart ? -1 : 1;
    }
    return true;
}

bool ReadInstalledVersion(const CSetup* setup, char* version, size_t size) {
    char uninstaller[MAX_PATH];
    version[0] = '\0';
    if (!FindInstalledUninstaller(setup, uninstaller)) return false;
    PathRemoveFileSpecA(uninstaller);
    if (!SamePath(uninstaller, setup->SetupStrings.InstallDir)) return false;
    return ReadEntryText(setup->SetupStrings.AppName, "DisplayVersion", version, size);
}

bool AcceptInstalledVersion(const CSetup* setup, HWND owner) {
    char self[MAX_PATH];
    char own[kPathSize];
    char installed[kPathSize];
    int order = 0;
    if (!GetProgramPath(self) || !ReadVersionString(self, "ProductVersion", own, sizeof own) ||
        !ReadInstalledVersion(setup, installed, sizeof installed) ||
        !CompareVersions(own, installed, &order) || order >= 0)
        return true;
    char text[3 * kPathSize];
    FormatText(text, sizeof text, kOlderVersion, installed, own);
    return MessageBoxA(owner, text, g_wizardTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
           IDYES;
}
