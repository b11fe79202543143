// Small pieces the engine's steps share: recording installed items, bounded path joins,
// whole writes and the setup program's own resources.
#pragma once

#include <windows.h>

class CSetup;

// Appends (path, flag) to InstalledItemList: flag 1 for a created folder, 0 for a file.
void RecordInstalledItem(CSetup* setup, const char* path, unsigned flag);

// Appends (path, kind) to CreatedItemList: something this run made that did not exist.
void RecordCreated(CSetup* setup, const char* path, unsigned kind);

// Creates a folder chain and records the folder in InstalledItemList when this call had
// it created; every folder of the chain that it made, parents included, goes into
// CreatedItemList, outermost first.
void CreateRecordedFolder(CSetup* setup, const char* folder);

// PathAppendA into a 260-byte buffer, refusing what would not fit (the path is then
// left as it was and false returned).
bool AppendPath(char* path, const char* more);

// InstallDir\uninst.exe into a 260-byte buffer; false (and empty) when it does not fit.
bool UninstallerPath(const CSetup* setup, char* path);

// One WriteFile of the whole span; false unless every byte was written.
bool WriteWhole(HANDLE file, const void* bytes, DWORD size);

// A resource of the running setup program, locked for reading while the owner lives.
class ModuleResource {
public:
    enum Status { Missing, Unreadable, Ready };
    ModuleResource(const char* name, const char* type);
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
