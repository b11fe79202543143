// Reading a resource of a loaded module (the running program, or an executable loaded as
// data) and writing bytes to a file whole: shared by the setup program and the uninstaller.
#pragma once

#include <windows.h>

// A resource locked for reading while the owner lives. `module` null: the running program.
class ModuleResource {
public:
    enum Status { Missing, Unreadable, Ready };
    ModuleResource(HMODULE module, const char* name, const char* type);
    ~ModuleResource();
    ModuleResource(const ModuleResource&) = delete;
    ModuleResource& operator=(const ModuleResource&) = delete;

    Status status;
    DWORD error;  // the system's error when Unreadable
    const unsigned char* bytes;
    DWORD size;

private:
    HGLOBAL loaded;
};

// The running program's own file name, into `path` (MAX_PATH bytes); false (and empty)
// when it does not fit.
bool GetProgramPath(char* path);

// One WriteFile of the whole span; false unless every byte was written.
bool WriteWhole(HANDLE file, const void* bytes, DWORD size);
