// Fills CSetup from the setup description (RT_DATA "5001") in the program's own resources:
// the thin resource layer over ParseSetupDescription.
#include "setup_description.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>

#include "../common/module_resources.h"
#include "../common/resource_names.h"
#include "../common/setup_description_format.h"
#include "../common/text.h"
#include "../common/utilities.h"
#include "../model/setup_object.h"

namespace {

// SetupDir and InstallDir: the folder of the program's own file.
void SetFoldersFromModulePath(CSetup* setup) {
    char modulePath[kPathSize] = "";
    GetModuleFileNameA(GetModuleHandleA(nullptr), modulePath, sizeof modulePath);
    modulePath[kPathSize - 1] = '\0';  // a cut module path is not always terminated
    GetParentPath(modulePath, setup->SetupStrings.SetupDir);
    CopyText(setup->SetupStrings.InstallDir, kPathSize, setup->SetupStrings.SetupDir);
}

// {sys}: the folder where a 32-bit program's files for the system folder really land. On
// 64-bit Windows its writes to System32 are redirected to SysWOW64, and the programs that
// read the uninstall entry and the shortcuts (Explorer, the installed-programs list) are
// 64-bit: they find the files only under that name. On 32-bit Windows the call fails
// (ERROR_CALL_NOT_IMPLEMENTED) and the system folder is the one.
void GetSystemFolderOfFiles(char* folder) {
    UINT length = GetSystemWow64DirectoryA(folder, kPathSize);
    if (length > 0 && length < kPathSize) return;
    std::memset(folder, 0, kPathSize);
    GetSystemDirectoryA(folder, kPathSize);
}

// The folder a base-folder token stands for; any other text is itself the folder.
void ResolveBaseFolder(const char* token, const CSetup* setup, char* folder) {
    std::memset(folder, 0, kPathSize);  // the platform calls' results are not checked
    if (lstrcmpA(token, "{pf}") == 0)
        SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, folder);
    else if (lstrcmpA(token, "{sys}") == 0)
        GetSystemFolderOfFiles(folder);
    else if (lstrcmpA(token, "{win}") == 0)
        GetWindowsDirectoryA(folder, kPathSize);
    else if (lstrcmpA(token, "{app}") == 0)
        CopyText(folder, kPathSize, setup->SetupStrings.SetupDir);
    else
        CopyText(folder, kPathSize, token);
    folder[kPathSize - 1] = '\0';
}

// InstallDir = base folder, then "\" and the sub-folder when there is one. A result that
// does not fit stays empty rather than naming another folder; the installation refuses it.
void ResolveInstallDir(const SetupDescription& description, CSetup* setup) {
    char base[kPathSize];
    ResolveBaseFolder(description.BaseFolder, setup, base);
    char* installDir = setup->SetupStrings.InstallDir;
    if (description.SubFolder[0])
        FormatPath(installDir, kPathSize, "%s\\%s", base, description.SubFolder);
    else
        CopyText(installDir, kPathSize, base);
}

void ApplyDescription(const SetupDescription& description, CSetup* setup) {
    SetupStringSlots& strings = setup->SetupStrings;
    CopyText(strings.AppName, kPathSize, description.AppName);
    CopyText(strings.DisplayName, kPathSize, description.DisplayName);
    ResolveInstallDir(description, setup);
    SetupOptionWords& options = setup->SetupOptions;
    options.FolderEditable = description.Options[kOptionFolderEditable];
    options.NoShortcuts = description.Options[kOptionNoShortcuts];
    options.GroupEditable = description.Options[kOptionGroupEditable];
    options.ShowMenuChoices = description.Options[kOptionShowMenuChoices];
    options.SpareOption = description.Options[kOptionSpareOption];
    CopyText(strings.GroupName, kPathSize, description.GroupName);
    CopyText(strings.ExtraString, kPathSize, description.ExtraString);
}

}  // namespace

int LoadSetupDescription(CSetup* setup) {
    SetFoldersFromModulePath(setup);
    ModuleResource stored(nullptr, kDescriptionResourceName, kDataResourceType);
    if (stored.status != ModuleResource::Ready) return 0;
    // Parsed into a temporary first: a description too short for its rows is taken as
    // absent and leaves every default in place.
    SetupDescription description;
    bool parsed = ParseSetupDescription(stored.bytes, stored.size, &description, &setup->FileList);
    if (parsed) ApplyDescription(description, setup);
    return parsed ? 1 : 0;
}
