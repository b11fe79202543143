// Small pieces the engine's steps share.
#include "engine_helpers.h"

#include <shlwapi.h>

#include <cstring>

#include "../common/text.h"
#include "../common/utilities.h"
#include "../setup/globals.h"
#include "../setup/setup_object.h"

namespace {
const char kUninstallerName[] = "uninst.exe";
}

void RecordInstalledItem(CSetup* setup, const char* path, unsigned flag) {
    InstalledItem item;
    // The item is zeroed so that the bytes after the terminator are zero, because each slot is
    // later written whole.
    std::memset(&item, 0, sizeof item);
    CopyText(item.path, sizeof item.path, path);
    item.isFolder = flag;
    setup->InstalledItemList.Append(&item);
}

void CreateRecordedFolder(CSetup* setup, const char* folder) {
    // Only a chain that this call had created is recorded, as flag 1.
    if (CreateFolderChain(folder, 0) == 1) RecordInstalledItem(setup, folder, 1);
}

bool AppendPath(char* path, const char* more) {
    // For example, 250 + 1 + 9 = 260 is refused before PathAppendA can touch the buffer.
    if (lstrlenA(path) + 1 + lstrlenA(more) >= MAX_PATH) return false;
    return PathAppendA(path, more) != FALSE;
}

bool UninstallerPath(const CSetup* setup, char* path) {
    return FormatPath(path, MAX_PATH, "%s\\%s", setup->SetupStrings.InstallDir, kUninstallerName);
}

bool WriteWhole(HANDLE file, const void* bytes, DWORD size) {
    DWORD written = 0;
    // A short write counts as a failure.
    return WriteFile(file, bytes, size, &written, nullptr) && written == size;
}

ModuleResource::ModuleResource(const char* name, const char* type)
    : status(Missing), bytes(nullptr), size(0), loaded(nullptr) {
    HRSRC info = FindResourceA(g_hInstance, name, type);
    if (!info) return;
    // The status moves from Missing to Unreadable to Ready as each step succeeds, and `bytes` and
    // `size` stay null and 0 unless it reaches Ready.
    status = Unreadable;
    loaded = LoadResource(g_hInstance, info);
    if (!loaded) return;
    bytes = static_cast<const unsigned char*>(LockResource(loaded));
    if (!bytes) return;
    size = SizeofResource(g_hInstance, info);
    status = Ready;
}

ModuleResource::~ModuleResource() {
    // The resource is freed only when LoadResource returned a handle.
    if (loaded) FreeResource(loaded);
}
