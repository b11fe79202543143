// Installing again into a folder that already holds an uninst.exe. Its log is read from
// its RT_DATA "5000" resource with the parser the uninstaller itself uses, so that what
// the uninstaller would remove is exactly what is carried forward.
#include "reinstall.h"

#include <cstdlib>
#include <new>

#include "../common/module_resources.h"
#include "../common/resource_names.h"
#include "../common/text.h"
#include "../common/uninstall_log.h"
#include "../model/globals.h"
#include "../model/setup_object.h"
#include "installed_items.h"

namespace {

const char kOtherApplication[] =
    "Le dossier %s contient déjà une autre application.\nChoisissez un autre dossier "
    "d'installation.";

// The log embedded in an uninst.exe on disk; false when there is none that parses.
bool ReadEmbeddedLog(const char* uninstaller, UninstallLogNames* names,
                     TList<InstalledItem>* items) {
    HMODULE module = LoadLibraryExA(uninstaller, nullptr, LOAD_LIBRARY_AS_DATAFILE);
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

// An uninst.exe that this run wrote itself (an earlier attempt that stopped after it).
bool CreatedByThisRun(const CSetup* setup, const char* path) {
    for (auto* node = setup->CreatedItemList.First(); node; node = node->next)
        if (node->value.kind == CreatedFile && lstrcmpiA(node->value.path, path) == 0) return true;
    return false;
}

void RefuseOtherApplication(const CSetup* setup, HWND owner) {
    char text[2 * kPathSize];
    FormatText(text, sizeof text, kOtherApplication, setup->SetupStrings.InstallDir);
    MessageBoxA(owner, text, g_wizardTitle, MB_OK | MB_ICONINFORMATION);
}

int ComparePaths(const void* left, const void* right) {
    return lstrcmpiA(*static_cast<const char* const*>(left),
                     *static_cast<const char* const*>(right));
}

bool Carrying(const CSetup* setup) {
    return setup->CarriedItemList.First() &&
           lstrcmpiA(setup->CarriedFrom, setup->SetupStrings.InstallDir) == 0;
}

}  // namespace

bool AcceptInstallFolderOwner(CSetup* setup, HWND owner) {
    // Known from an earlier attempt of this run: its uninst.exe may be ours by now.
    if (lstrcmpiA(setup->CarriedFrom, setup->SetupStrings.InstallDir) == 0) return true;
    char uninstaller[MAX_PATH];
    if (!UninstallerPath(setup, uninstaller)) return true;  // refused by the length check
    DWORD attributes = GetFileAttributesA(uninstaller);
    bool present = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);

    TList<InstalledItem> items;
    if (present && !CreatedByThisRun(setup, uninstaller)) {
        UninstallLogNames names;
        // Key names are compared as the registry does, without regard to case.
        if (!ReadEmbeddedLog(uninstaller, &names, &items) ||
            lstrcmpiA(names.AppName, setup->SetupStrings.AppName) != 0) {
            RefuseOtherApplication(setup, owner);
            return false;
        }
    }
    setup->CarriedItemList.Clear();
    setup->CarriedItemList.TakeAllFrom(&items);
    CopyText(setup->CarriedFrom, kPathSize, setup->SetupStrings.InstallDir);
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
    if (carried) std::qsort(sorted, carried, sizeof *sorted, ComparePaths);

    bool complete = true;
    for (auto* node = setup->InstalledItemList.First(); node && complete; node = node->next) {
        const char* path = node->value.path;
        if (carried && std::bsearch(&path, sorted, carried, sizeof *sorted, ComparePaths)) continue;
        complete = items->Append(&node->value) != nullptr;
    }
    delete[] sorted;
    return complete;
}
