// Installing again into a folder that already holds an uninst.exe. Its log is read from
// its RT_DATA "5000" resource with the parser the uninstaller itself uses, so that what
// the uninstaller would remove is exactly what is carried forward.
#include "reinstall.h"

#include <shlwapi.h>

#include <cstdlib>
#include <new>

#include "../common/module_resources.h"
#include "../common/registered_uninstaller.h"
#include "../common/resource_names.h"
#include "../common/text.h"
#include "../common/uninstall_log.h"
#include "../common/utilities.h"
#include "../model/globals.h"
#include "../model/setup_object.h"
#include "installed_items.h"
#include "journal.h"
#include "shortcuts.h"

namespace {

const char kOtherApplication[] =
    "Le dossier %s contient déjà une autre application.\nChoisissez un autre dossier "
    "d'installation.";
const char kInstalledElsewhere[] =
    "%s est déjà installé dans le dossier %s.\nGardez ce dossier pour l'installer à nouveau, "
    "ou désinstallez d'abord l'installation existante.";

// The log embedded in an uninst.exe on disk; false when there is none that parses. Mapped
// with exclusive write access: no other process can open the file for writing while its
// log is read, so what is parsed is what was checked. Systems before Windows Vista know no
// such flag (ERROR_INVALID_PARAMETER): there the file is mapped as before.
bool ReadEmbeddedLog(const char* uninstaller, UninstallLogNames* names,
                     TList<InstalledItem>* items) {
    HMODULE module = LoadLibraryExA(uninstaller, nullptr, LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE);
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
        module = LoadLibraryExA(uninstaller, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return false;
    bool read = false;
    {
        ModuleResource log(module, kUninstallLogResourceName, kDataResourceType);
        if (log.status == ModuleResource::Ready)
            read = ParseUninstallLog(log.bytes, log.size, names, items);
    }  // released before the module goes
    FreeLibrary(module);
    return read;
}

bool RefuseOtherApplication(const CSetup* setup, HWND owner) {
    char text[2 * kPathSize];
    FormatText(text, sizeof text, kOtherApplication, setup->SetupStrings.InstallDir);
    MessageBoxA(owner, text, g_wizardTitle, MB_OK | MB_ICONINFORMATION);
    return false;
}

bool RefuseInstalledElsewhere(const CSetup* setup, const char* uninstaller, HWND owner) {
    char folder[MAX_PATH];
    CopyText(folder, sizeof folder, uninstaller);
    PathRemoveFileSpecA(folder);
    char text[3 * kPathSize];
    FormatText(text, sizeof text, kInstalledElsewhere, setup->SetupStrings.DisplayName, folder);
    MessageBoxA(owner, text, g_wizardTitle, MB_OK | MB_ICONINFORMATION);
    return false;
}

// True when `path` is `folder` or lies below it.
bool IsWithin(const char* path, const char* folder) {
    int length = lstrlenA(folder);
    if (length == 0 || lstrlenA(path) < length || (path[length] && path[length] != '\\'))
        return false;
    char head[MAX_PATH];
    CopySlot(head, sizeof head, path, static_cast<size_t>(length));
    return lstrcmpiA(head, folder) == 0;
}

// An item of this application's own places: the installation folder, the group folder in
// either menu (with the folders made above it inside the menu), the desktop shortcut.
bool IsOwnPlace(const CSetup* setup, const InstalledItem& item) {
    if (IsWithin(item.path, setup->SetupStrings.InstallDir)) return true;
    if (setup->SetupOptions.NoShortcuts) return false;
    char folder[MAX_PATH], link[MAX_PATH];
    if (ShortcutPlace(setup, LinkDesktop, folder, link) && lstrcmpiA(item.path, link) == 0)
        return true;
    const int menus[] = {LinkStartMenu, LinkPrograms};
    for (int kind : menus) {
        if (!ShortcutPlace(setup, kind, folder, link)) continue;
        if (IsWithin(item.path, folder)) return true;
        int menuLength = lstrlenA(folder) - lstrlenA(setup->SetupStrings.GroupName) - 1;
        if (item.isFolder && IsWithin(folder, item.path) && lstrlenA(item.path) > menuLength)
            return true;
    }
    return false;
}

// True when `child` lies directly in `parent`.
bool IsChildOf(const char* child, const char* parent) {
    int length = lstrlenA(parent);
    return IsWithin(child, parent) && child[length] == '\\' && !StrChrA(child + length + 1, '\\');
}

// How many of the log's rows are folders made above the installation folder. An installation
// logs the folders it makes on the way first, outermost first, each in the one before, down
// to the installation folder itself; rows that are not such a chain are not carried.
int MadeParentRows(const CSetup* setup, const TList<InstalledItem>& items) {
    const char* installDir = setup->SetupStrings.InstallDir;
    const char* previous = nullptr;
    int count = 0;
    for (auto* node = items.First(); node && node->value.isFolder; node = node->next, ++count) {
        const char* path = node->value.path;
        if (previous && !IsChildOf(path, previous)) return 0;
        if (lstrcmpiA(path, installDir) == 0) return count;
        if (lstrlenA(path) <= 3 || !IsWithin(installDir, path)) return 0;  // a root is never made
        previous = path;
    }
    return 0;
}

// True when the row's path is a plain local one (see IsPlainLogPath) that the system reads
// as itself: its full form, made from the text alone (GetFullPathName touches no disk), is
// the same path. A reserved device name ("C:\App\CON") is not.
bool IsCanonicalPath(const char* path) {
    if (!IsPlainLogPath(path)) return false;
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    return length > 0 && length < sizeof full && lstrcmpiA(full, path) == 0;
}

// Drops the rows whose path is not canonical: compared by text with the application's
// places, "C:\Jeux\App\..\..\Windows\x.dll" would pass for a file in the folder.
void KeepCanonicalPaths(TList<InstalledItem>* items) {
    TList<InstalledItem> kept;
    for (auto* node = items->First(); node; node = node->next)
        if (IsCanonicalPath(node->value.path)) kept.Append(&node->value);
    items->Clear();
    items->TakeAllFrom(&kept);
}

// Drops what lies outside the application's own places: a log found on disk is carried
// forward, so it must not bring anything else into an administrator's later removal. The
// folders made above the installation folder are carried while they are still there: this
// run finds them and would not log them again.
void KeepOwnPlaces(const CSetup* setup, TList<InstalledItem>* items) {
    TList<InstalledItem> kept;
    int parents = MadeParentRows(setup, *items);
    for (auto* node = items->First(); node; node = node->next, --parents)
        if (IsOwnPlace(setup, node->value) || (parents > 0 && PathIsDirectoryA(node->value.path)))
            kept.Append(&node->value);
    items->Clear();
    items->TakeAllFrom(&kept);
}

void CarryFrom(CSetup* setup, TList<InstalledItem>* items) {
    setup->CarriedItemList.Clear();
    setup->CarriedItemList.TakeAllFrom(items);
    CopyText(setup->CarriedFrom, kPathSize, setup->SetupStrings.InstallDir);
}

bool Carrying(const CSetup* setup) {
    return setup->CarriedItemList.First() &&
           lstrcmpiA(setup->CarriedFrom, setup->SetupStrings.InstallDir) == 0;
}

}  // namespace

bool FindInstalledUninstaller(const CSetup* setup, char* uninstaller) {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    if (ReadRegisteredUninstaller(setup->SetupStrings.AppName, uninstaller))
        attributes = GetFileAttributesA(uninstaller);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    uninstaller[0] = '\0';
    return false;
}

void ProposeInstalledFolder(CSetup* setup) {
    char uninstaller[MAX_PATH];
    if (!setup->SetupOptions.FolderEditable || !FindInstalledUninstaller(setup, uninstaller)) return;
    PathRemoveFileSpecA(uninstaller);
    CopyText(setup->SetupStrings.InstallDir, kPathSize, uninstaller);
}

bool AcceptInstallFolderOwner(CSetup* setup, const RunJournal& journal, HWND owner) {
    char uninstaller[MAX_PATH];
    if (!UninstallerPath(setup, uninstaller)) return true;  // refused by the length check
    // One application, one installation: the registered one is the only folder accepted.
    char installed[MAX_PATH];
    bool registered = FindInstalledUninstaller(setup, installed);
    if (registered && !SamePath(installed, uninstaller))
        return RefuseInstalledElsewhere(setup, installed, owner);

    DWORD attributes = GetFileAttributesA(uninstaller);
    bool present = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    TList<InstalledItem> items;
    if (present && journal.PlacedUninstallerAt(uninstaller)) {
        // Placed by an earlier attempt of this run: what that attempt carried into it stays
        // carried.
        if (lstrcmpiA(setup->CarriedFrom, setup->SetupStrings.InstallDir) != 0) CarryFrom(setup, &items);
        return true;
    }
    // Checked on every attempt: another application may have been installed here since.
    if (present) {
        UninstallLogNames names;
        // Key names are compared as the registry does, without regard to case.
        if (!ReadEmbeddedLog(uninstaller, &names, &items) ||
            lstrcmpiA(names.AppName, setup->SetupStrings.AppName) != 0)
            return RefuseOtherApplication(setup, owner);
        // Only the log of the registered installation is carried, and only its own places.
        if (registered) {
            KeepCanonicalPaths(&items);
            KeepOwnPlaces(setup, &items);
        }
        else items.Clear();
    }
    CarryFrom(setup, &items);
    return true;
}

bool ComposeLogItems(const CSetup* setup, TList<InstalledItem>* items) {
    items->Clear();
    const bool carrying = Carrying(setup);
    size_t carried = 0;
    if (carrying) {
        for (auto* node = setup->CarriedItemList.First(); node; node = node->next, ++carried)
            if (!items->Append(&node->value)) return false;
    }
    // The carried paths sorted once, so that a large installation is merged quickly.
    const char** sorted = carried ? new (std::nothrow) const char*[carried] : nullptr;
    if (carried && !sorted) return false;
    size_t index = 0;
    for (auto* node = items->First(); node && index < carried; node = node->next)
        sorted[index++] = node->value.path;
    if (carried) std::qsort(sorted, carried, sizeof *sorted, ComparePathsIgnoringCase);

    bool complete = true;
    for (auto* node = setup->InstalledItemList.First(); node && complete; node = node->next) {
        const char* path = node->value.path;
        if (carried && std::bsearch(&path, sorted, carried, sizeof *sorted, ComparePathsIgnoringCase)) continue;
        complete = items->Append(&node->value) != nullptr;
    }
    delete[] sorted;
    return complete;
}
