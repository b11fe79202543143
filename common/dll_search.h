// Where both programs take their DLLs from: the system folder only. They run elevated from
// folders a user can write (Downloads, the installation folder), and Windows looks for a
// DLL named without a path in the program's own folder first.
#pragma once

#include <windows.h>

// A function of a loaded module with its own type, null when the module lacks it; through
// void*, as GetProcAddress's generic function type matches none.
template <typename Function>
Function FindFunction(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The first thing each entry point does: every later load by bare name, the system
// components' own included, searches the system folder only, and the DLLs that components
// load later by bare name are already loaded from there.
void RestrictDllSearch();

// Loads the common controls (version 6, from the side-by-side store as the manifest asks)
// and registers their window classes. Loaded at run time, after RestrictDllSearch: the
// programs import only DLLs that always come from the system folder.
void InitCommonControlsAtRunTime();
