// The uninstaller's object and what the user meets before the removal: reading the log out
// of the program's own resources and the removal dialog that runs the removal.
#include "uninstall.h"

#include "module_resources.h"
#include "resource_names.h"
#include "text.h"
#include "uninstall_log.h"

HINSTANCE g_hInstance;
CUninstall g_uninstall;
char g_uninstallTitle[256];

CUninstall::CUninstall() : NotLoaded(1), FilesLeft(0), ItemsAside(0), OwnFile(), OwnFileKnown(false) {
    Items.Init();
    FirstFileLeft[0] = '\0';
    FirstItemAside[0] = '\0';
    CopyText(AppName, sizeof AppName, "MonApplication");
    CopyText(DisplayName, sizeof DisplayName, "MonApplication 1.0");
    ExtraString[0] = '\0';
}

void LoadUninstallLog(CUninstall* uninstall) {
    ModuleResource log(nullptr, kUninstallLogResourceName, kDataResourceType);
    if (log.status != ModuleResource::Ready) return;
    // Never read past the resource: a log shorter than its count announces is refused whole.
    UninstallLogNames names;
    if (ParseUninstallLog(log.bytes, log.size, &names, &uninstall->Items)) {
        CopyText(uninstall->AppName, kPathSize, names.AppName);
        CopyText(uninstall->DisplayName, kPathSize, names.DisplayName);
        CopyText(uninstall->ExtraString, kPathSize, names.ExtraString);
        uninstall->NotLoaded = 0;
    }
}

namespace {

void OnInitDialog(HWND dialog) {
    SetWindowTextA(dialog, g_uninstallTitle);
    HICON icon = LoadIconA(g_hInstance, MAKEINTRESOURCEA(IDI_UNINSTALL));
    SetClassLongA(dialog, GCL_HICON, static_cast<LONG>(reinterpret_cast<LONG_PTR>(icon)));
    // Sent, not posted: the removal runs and ends the dialog before it is ever shown.
    SendMessageA(dialog, WM_STARTREMOVAL, 0, 0);
}

}  // namespace

INT_PTR CALLBACK UninstallDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog(dialog);
            return TRUE;
        case WM_STARTREMOVAL:
            EndDialog(dialog, RemoveInstalledItems(&g_uninstall, dialog));
            return FALSE;
        default:
            return FALSE;
    }
}
