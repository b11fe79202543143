// The DLL search of both programs, restricted to the system folder before anything loads a
// DLL by bare name.
#include "dll_search.h"

#include <windows.h>

#include <commctrl.h>

#include "text.h"

namespace {

const DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

typedef BOOL(WINAPI* SetDefaultDllDirectoriesFunction)(DWORD);
typedef BOOL(WINAPI* SetDllDirectoryFunction)(const char*);
typedef BOOL(WINAPI* InitCommonControlsExFunction)(const INITCOMMONCONTROLSEX*);

// DLLs that are no KnownDLLs and that system components (the shell, COM, the common
// controls, the loader's compatibility layer) load later by bare name.
const char* const kLaterBareNameLoads[] = {
    "version.dll", "uxtheme.dll", "dwmapi.dll",  "propsys.dll",
    "cryptbase.dll", "apphelp.dll", "profapi.dll", "userenv.dll",
};

// Loaded now by full path, each is found later among the loaded modules by its name, before
// any folder is searched (Windows' rule for a bare name: the loaded-module list comes first).
// It holds for every way a component names one: its own search path, a delay-load helper
// that leaves out the default directories (Wine's resolves comctl32's delay-loaded uxtheme
// in the program's folder first), or a system without SetDefaultDllDirectories.
void PreloadFromSystemFolder() {
    char system[MAX_PATH];
    UINT length = GetSystemDirectoryA(system, sizeof system);
    if (length == 0 || length >= sizeof system) return;
    for (const char* name : kLaterBareNameLoads) {
        char path[MAX_PATH];
        if (FormatPath(path, sizeof path, "%s\\%s", system, name)) LoadLibraryA(path);
    }
}

}  // namespace

void RestrictDllSearch() {
    // kernel32 is a KnownDLL: its own copy, already loaded, answers GetModuleHandle.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel) return;
    // Windows 8 and later, Vista and 7 with the update KB2533623.
    auto setDefault =
        FindFunction<SetDefaultDllDirectoriesFunction>(kernel, "SetDefaultDllDirectories");
    if (!setDefault || !setDefault(kSearchSystem32)) {
        // The empty string takes the current folder out of the search, not the program's
        // own folder: what is loaded later by bare name is loaded now by full path.
        auto setDirectory = FindFunction<SetDllDirectoryFunction>(kernel, "SetDllDirectoryA");
        if (setDirectory) setDirectory("");
    }
    PreloadFromSystemFolder();
}

void InitCommonControlsAtRunTime() {
    // By bare name on purpose: the activation context of the manifest redirects it to
    // version 6 before any folder is searched; a full path would load version 5.
    HMODULE controls = LoadLibraryA("comctl32.dll");
    if (!controls) return;
    auto init = FindFunction<InitCommonControlsExFunction>(controls, "InitCommonControlsEx");
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_WIN95_CLASSES};
    if (init) init(&classes);
}
