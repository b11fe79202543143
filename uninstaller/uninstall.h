// The uninstaller's object, globals and operations: reading its own log, the removal
// dialog, and the removal engine with the self-deletion that follows it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "file_identity.h"
#include "list.h"
#include "records.h"
#include "uninstall_ids.h"

enum { WM_STARTREMOVAL = WM_USER + 1 };  // the removal dialog's start message, sent to itself

class CUninstall {
public:
    CUninstall();

    TList<InstalledItem> Items;  // the log's rows, in log order
    char AppName[kPathSize];     // name of the uninstall registry key
    char DisplayName[kPathSize];
    char ExtraString[kPathSize];  // carried by the log, used by nothing here
    uint32_t NotLoaded;           // 1 until the log has been read whole
    // Filled by a removal that could not delete every logged file, for the user's message.
    char FirstFileLeft[kPathSize];
    uint32_t FilesLeft;
    // Items left alone because a link stands in their place or on their path, for the
    // final message; the removal went on.
    char FirstItemAside[kPathSize];
    uint32_t ItemsAside;
    // The uninstaller's own file as it started: only that file is copied for its removal.
    FileIdentity OwnFile;
    bool OwnFileKnown;
};

extern HINSTANCE g_hInstance;
extern CUninstall g_uninstall;
extern char g_uninstallTitle[256];

// Fills the object from the resource RT_DATA "5000" of the running executable; a missing
// or short log leaves it as constructed.
void LoadUninstallLog(CUninstall* uninstall);
INT_PTR CALLBACK UninstallDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Results of RemoveInstalledItems.
enum {
    RemovalNotLoaded = 0,    // nothing done: no log
    RemovalDone = 1,         // done; other files stay beside the uninstaller
    RemovalDoneAlone = 2,    // done; the uninstaller is alone in its folder tree
    RemovalFilesLeft = 3,    // logged files could not be deleted: the key and uninst.exe stay
};
int RemoveInstalledItems(CUninstall* uninstall, HWND dialog);
int DeleteUninstallKey(const CUninstall* uninstall);
// Records the identity of the uninstaller's own file, at its start.
void RecordOwnFile(CUninstall* uninstall);
// Starts the removal of the uninstaller (and of its folder when removeFolder is non-zero)
// once the process has ended: a copy of it in a folder only administrators can write
// deletes it, its folders, then itself through a batch file there.
void ScheduleSelfDelete(int removeFolder);
// The copy's part, when `arguments` are the finisher's; false (nothing done) otherwise.
bool RunAsFinisher(const char* arguments);
