// Making the installation removable: the carried uninstaller written as uninst.exe, the
// uninstall log written for embedding, and the entry in the system's uninstall list.
#include "uninstaller_deployment.h"

#include <shlwapi.h>

#include <cstring>

#include "../common/handles.h"
#include "../common/text.h"
#include "../common/uninstall_log.h"
#include "../setup/setup_object.h"
#include "engine_helpers.h"
#include "version_strings.h"

namespace {

const char kUninstallerType[] = "RT_EXECUTABLE";
const WORD kUninstallerId = 210;
const char kLogName[] = "Temp_002.log";
const char kLogError[] = "On ne peut pas créer un fichier log.";
const char kLogErrorCaption[] = "Erreur";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

HANDLE CreateNewFile(const char* path) {
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// "Temp_002.log" in `folder`, into a 260-byte buffer.
bool LogPathIn(const char* folder, char* path) {
    char base[MAX_PATH];
    CopyText(base, sizeof base, folder);
    PathRemoveBackslashA(base);
    return FormatPath(path, MAX_PATH, "%s\\%s", base, kLogName);
}

HANDLE CreateLogIn(const char* folder, char* path) {
    return LogPathIn(folder, path) ? CreateNewFile(path) : INVALID_HANDLE_VALUE;
}

// SetupDir first; the user's temporary folder when SetupDir cannot take a file.
HANDLE CreateLogFile(const CSetup* setup, char* logPath) {
    HANDLE file = CreateLogIn(setup->SetupStrings.SetupDir, logPath);
    if (file != INVALID_HANDLE_VALUE) return file;
    char temp[MAX_PATH];
    char tempLog[MAX_PATH];
    DWORD length = GetTempPathA(sizeof temp, temp);
    if (length == 0 || length >= sizeof temp) return INVALID_HANDLE_VALUE;
    file = CreateLogIn(temp, tempLog);
    if (file != INVALID_HANDLE_VALUE) CopyText(logPath, MAX_PATH, tempLog);
    return file;
}

bool WriteToFile(void* context, const void* bytes, size_t size) {
    return WriteWhole(*static_cast<HANDLE*>(context), bytes, static_cast<DWORD>(size));
}

void SetStringValue(HKEY key, const char* name, const char* text) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>(lstrlenA(text) + 1));
}

void SetDwordValue(HKEY key, const char* name, DWORD value) {
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The icon of the list entry: the program the shortcuts start (InstallDir and the first
// file's name, as the shortcuts form it), or uninst.exe for a setup without shortcuts,
// whose first file need not be a program.
bool EntryIconPath(const CSetup* setup, const char* uninstaller, char* path) {
    auto* first = setup->FileList.First();
    if (setup->SetupOptions.NoShortcuts || !first) return CopyText(path, MAX_PATH, uninstaller);
    char name[kPathSize];
    CopySlot(name, sizeof name, first->value.name, kPathSize);
    return FormatPath(path, MAX_PATH, "%s\\%s", setup->SetupStrings.InstallDir, name);
}

// KiB of the installed files, rounded up; a sum past 4 GiB is shown as the largest value.
DWORD InstalledKibibytes(const CSetup* setup) {
    unsigned long long bytes = 0;
    for (auto* node = setup->FileList.First(); node; node = node->next) bytes += node->value.size;
    unsigned long long kibibytes = (bytes + 1023) / 1024;
    return kibibytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(kibibytes);
}

// A string of the setup program's own version resource, or no value at all: a value left
// by an earlier installation would show a version or publisher this setup does not have.
void SetVersionValue(HKEY key, const char* valueName, const char* versionString) {
    char self[MAX_PATH];
    char text[kPathSize];
    DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    if (length > 0 && length < sizeof self &&
        ReadVersionString(self, versionString, text, sizeof text))
        SetStringValue(key, valueName, text);
    else
        RegDeleteValueA(key, valueName);
}

// Everything the installed-programs list shows and offers beside the name and the command.
void DescribeEntry(const CSetup* setup, HKEY key, const char* uninstaller) {
    char icon[MAX_PATH];
    if (EntryIconPath(setup, uninstaller, icon)) SetStringValue(key, "DisplayIcon", icon);
    SetVersionValue(key, "DisplayVersion", "ProductVersion");
    SetVersionValue(key, "Publisher", "CompanyName");
    SetStringValue(key, "InstallLocation", setup->SetupStrings.InstallDir);
    SetDwordValue(key, "EstimatedSize", InstalledKibibytes(setup));
    // One setup installs one way: the list offers no Modify and no Repair command.
    SetDwordValue(key, "NoModify", 1);
    SetDwordValue(key, "NoRepair", 1);
}

}  // namespace

int DeployUninstaller(CSetup* setup) {
    ModuleResource image(MAKEINTRESOURCEA(kUninstallerId), kUninstallerType);
    if (image.status != ModuleResource::Ready) return 0;
    CreateRecordedFolder(setup, setup->SetupStrings.InstallDir);
    char path[MAX_PATH];
    if (!UninstallerPath(setup, path)) return 0;
    FileHandle file(CreateNewFile(path));
    if (!file.Valid()) return 0;
    return WriteWhole(file.Get(), image.bytes, image.size) ? 1 : 0;
}

int WriteUninstallLog(CSetup* setup, HWND owner, char* logPath) {
    FileHandle file(CreateLogFile(setup, logPath));
    if (!file.Valid()) {
        LogPathIn(setup->SetupStrings.SetupDir, logPath);  // the path the embedding reports
        MessageBoxA(owner, kLogError, kLogErrorCaption, MB_OK);
        return 0;
    }
    UninstallLogNames names;
    std::memcpy(names.AppName, setup->SetupStrings.AppName, kPathSize);
    std::memcpy(names.DisplayName, setup->SetupStrings.DisplayName, kPathSize);
    std::memcpy(names.ExtraString, setup->SetupStrings.ExtraString, kPathSize);
    HANDLE handle = file.Get();
    return WriteUninstallLogTo(names, setup->InstalledItemList, WriteToFile, &handle) ? 1 : 0;
}

int RegisterUninstall(CSetup* setup) {
    const SetupStringSlots& strings = setup->SetupStrings;
    char uninstaller[MAX_PATH];
    char quoted[MAX_PATH + 2];
    // An empty name would put the values on the Uninstall key itself.
    if (!strings.AppName[0] || !UninstallerPath(setup, uninstaller)) return 0;
    // Quoted, or the system would try "C:\Program.exe" for a path with blanks.
    FormatText(quoted, sizeof quoted, "\"%s\"", uninstaller);

    // Two steps: Wine's ANSI registry calls refuse a path above 260 characters, which the
    // Uninstall key and a long AppName make together; each part alone fits.
    HKEY opened = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_CREATE_SUB_KEY, nullptr, &opened, nullptr) != ERROR_SUCCESS)
        return 0;
    RegKey parent(opened);
    HKEY created = nullptr;
    if (RegCreateKeyExA(parent.Get(), strings.AppName, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &created, nullptr) != ERROR_SUCCESS)
        return 0;
    RegKey key(created);
    SetStringValue(key.Get(), "DisplayName", strings.DisplayName);
    SetStringValue(key.Get(), "UninstallString", quoted);
    DescribeEntry(setup, key.Get(), uninstaller);
    return 1;
}
