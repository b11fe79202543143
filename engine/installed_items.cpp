// Recording what the installation creates, and the bounded paths it forms.
#include "installed_items.h"

#include <shlwapi.h>

#include <cstring>

#include "../common/resource_names.h"
#include "../common/text.h"
#include "../common/utilities.h"
#include "../model/setup_object.h"

namespace {
// A zeroed record of the log with its path filled in.
InstalledItem ItemAt(const char* path) {
    InstalledItem item;
    std::memset(&item, 0, sizeof item);
    CopyText(item.path, sizeof item.path, path);
    return item;
}
}  // namespace

bool CutToParent(char* path) {
    char* last = nullptr;
    for (char* p = path; *p; ++p)
        if (*p == '\\') last = p;
    if (!last || last - path <= 2) return false;  // "C:", "\\" and "x" are roots here
    *last = '\0';
    return true;
}

void RecordInstalledItem(CSetup* setup, const char* path, unsigned flag) {
    InstalledItem item = ItemAt(path);
    item.isFolder = flag;
    setup->InstalledItemList.Append(&item);
}

bool CreateRecordedFolder(CSetup* setup, const char* folder) {
    int made[kMaxChainDepth];
    int count = 0;
    bool whole = CreateMissingFolders(folder, made, kMaxChainDepth, &count);
    DWORD error = GetLastError();
    // Every folder the chain made goes into the log too, so that the removal takes the
    // parents it made (once empty) and never one that was there before.
    char path[MAX_PATH];
    for (int index = 0; index < count; ++index) {
        CopyText(path, sizeof path, folder);
        path[made[index]] = '\0';
        RecordInstalledItem(setup, path, 1);
    }
    SetLastError(error);
    return whole;
}

bool AppendPath(char* path, const char* more) {
    if (lstrlenA(path) + 1 + lstrlenA(more) >= MAX_PATH) return false;
    return PathAppendA(path, more) != FALSE;
}

bool JoinPath(char* path, const char* folder, const char* name) {
    int length = lstrlenA(folder);
    bool separated = length > 0 && folder[length - 1] == '\\';
    return FormatPath(path, MAX_PATH, separated ? "%s%s" : "%s\\%s", folder, name);
}

bool UninstallerPath(const CSetup* setup, char* path) {
    return JoinPath(path, setup->SetupStrings.InstallDir, kUninstallerFileName);
}

void TidyInstallDir(CSetup* setup) {
    char* folder = setup->SetupStrings.InstallDir;
    int length = lstrlenA(folder);
    // "C:\" keeps its backslash: without it the folder would be the drive's current one.
    while (length > 3 && folder[length - 1] == '\\') folder[--length] = '\0';
}
