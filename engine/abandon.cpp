// Taking back an abandoned installation. Only CreatedItemList is consulted: it lists what
// did not exist before this run, so a file that was overwritten (the user's, or another
// installation's) is never deleted, and nothing unrecorded is ever touched.
#include "abandon.h"

#include <windows.h>

#include "../common/handles.h"
#include "../common/resource_names.h"
#include "../model/setup_object.h"

namespace {

// Opened first, then the application's key below it: Wine's ANSI registry calls refuse
// a path above 260 characters, which the Uninstall key and a long AppName make together.
HKEY OpenUninstallRoot(REGSAM access) {
    HKEY root = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKeyPath, 0, access, &root) != ERROR_SUCCESS)
        return nullptr;
    return root;
}

void DeleteUninstallKey(const char* appName) {
    RegKey root(OpenUninstallRoot(KEY_READ | KEY_WRITE));
    if (root.Valid() && appName[0]) RegDeleteKeyA(root.Get(), appName);
}

void Undo(const CreatedItem& item) {
    switch (item.kind) {
        case CreatedFile: DeleteFileA(item.path); break;
        case CreatedFolder: RemoveDirectoryA(item.path); break;  // only an empty one goes
        case CreatedUninstallKey: DeleteUninstallKey(item.path); break;
        default: break;
    }
}

}  // namespace

void UndoAbandonedInstallation(CSetup* setup) {
    for (auto* node = setup->CreatedItemList.tail; node; node = node->prev) Undo(node->value);
    setup->CreatedItemList.Clear();
}
