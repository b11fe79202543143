// Resources read in place (never copied) and whole writes.
#include "module_resources.h"

// `status` moves from Missing to Unreadable to Ready as each step succeeds, so a resource that is
// not found stays Missing with `error` 0.
ModuleResource::ModuleResource(HMODULE module, const char* name, const char* type)
    : status(Missing), error(0), bytes(nullptr), size(0), loaded(nullptr) {
    HRSRC info = FindResourceA(module, name, type);
    if (!info) return;
    status = Unreadable;
    loaded = LoadResource(module, info);
    if (loaded) bytes = static_cast<const unsigned char*>(LockResource(loaded));
    // This covers both a failed load and a failed lock; `bytes` stays null and `error` holds the
    // system's code.
    if (!bytes) {
        error = GetLastError();
        return;
    }
    size = SizeofResource(module, info);
    status = Ready;
}

ModuleResource::~ModuleResource() {
    if (loaded) FreeResource(loaded);
}

bool WriteWhole(HANDLE file, const void* bytes, DWORD size) {
    DWORD written = 0;
    // A short write counts as a failure, the same as a failed call.
    return WriteFile(file, bytes, size, &written, nullptr) && written == size;
}

bool GetProgramPath(char* path) {
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the name was cut short.
    if (length > 0 && length < MAX_PATH) return true;
    path[0] = '\0';
    return false;
}
