// Taking back an abandoned installation. CreatedItemList lists what did not exist before
// this run, and the files it replaced, kept aside: what it made goes, what it replaced
// comes back, and nothing unrecorded is ever touched. The uninstall key's earlier values
// come from the run's journal.
#include "abandon.h"

#include <windows.h>

#include "../common/handles.h"
#include "../common/resource_names.h"
#include "../common/uninstall_key.h"
#include "../model/setup_object.h"
#include "journal.h"
#include "kept_files.h"
#include "rollback.h"

namespace {

void Undo(const CreatedItem& item, UnrestoredFiles* unrestored) {
    switch (item.kind) {
        case KeptAside:
            if (!RestoreKept(item.path, item.keptName)) unrestored->Add(item.path, item.keptName);
            break;
        case CreatedFile: DeleteFileA(item.path); break;
        case CreatedFolder: RemoveDirectoryA(item.path); break;  // only an empty one goes
        case CreatedUninstallKey: DeleteUninstallEntry(item.path); break;
        default: break;
    }
}

}  // namespace

void UndoAbandonedInstallation(CSetup* setup, HWND owner) {
    UnrestoredFiles unrestored;
    for (auto* node = setup->CreatedItemList.tail; node; node = node->prev) Undo(node->value, &unrestored);
    setup->CreatedItemList.Clear();
    char journal[MAX_PATH];
    if (ReleaseJournal(journal)) RestoreKeyAndDeleteJournal(journal);
    ShowUnrestored(owner, unrestored);
}
