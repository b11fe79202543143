// LoadLibraryEx as a data file: the executable's code never runs.
#include "resource_reader.h"

#include <windows.h>

// As a data file the image is only mapped: no entry point runs, no import is loaded. `type` and
// `name` go through unchanged, so numeric ids work as well as strings.
bool ReadResource(const std::string& exe, const char* type, const char* name, std::string* bytes) {
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return false;
    bool found = false;
    if (HRSRC info = FindResourceA(module, name, type)) {
        HGLOBAL loaded = LoadResource(module, info);
        const char* data = static_cast<const char*>(LockResource(loaded));
        if (data) {
            // The bytes are copied before FreeLibrary, because `data` points into the mapping that
            // FreeLibrary releases.
            bytes->assign(data, SizeofResource(module, info));
            found = true;
        }
    }
    FreeLibrary(module);
    return found;
}
