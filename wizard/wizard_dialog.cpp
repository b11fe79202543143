// The wizard dialog (DIALOG 100): title, separator line, icon, and the three buttons,
// with Cancel and the close box guarded by a question until the installation is done.
#include <windows.h>

#include "../common/display_scale.h"
#include "../engine/abandon.h"
#include "../model/globals.h"
#include "../model/wizard_ids.h"
#include "wizard.h"

namespace {
const char kQuitQuestion[] =
    "L'installation n'est pas terminée. Si vous abandonnez maintenant, le programme ne sera "
    "pas installé.\nVoulez-vous vraiment quitter l'assistant d'installation ?\n";
const int kButtonArea = 46;
// The client size DIALOG 100 has at 96 DPI with its 8-point MS Sans Serif (dialog base
// units 6 x 13 pixels): the size the pages' pixel layouts are drawn for.
const SIZE kDesignClient = {480, 358};
const int kDialogButtons[] = {IDC_BACK, IDC_NEXT, IDCANCEL};

// Dialog units follow the dialog font, whose size does not grow in step with the DPI (at
// 120 DPI it grows less), while the pages scale their pixels with it: a dialog smaller than
// the design size scaled is enlarged, centred again, its buttons kept at the bottom right.
void FitDialogToPages(HWND dialog) {
    RECT client;
    GetClientRect(dialog, &client);
    const int dx = Scaled(kDesignClient.cx) - client.right;
    const int dy = Scaled(kDesignClient.cy) - client.bottom;
    if (dx <= 0 && dy <= 0) return;
    const int growX = dx > 0 ? dx : 0, growY = dy > 0 ? dy : 0;
    RECT frame;
    GetWindowRect(dialog, &frame);
    SetWindowPos(dialog, nullptr, frame.left - growX / 2, frame.top - growY / 2,
                 frame.right - frame.left + growX, frame.bottom - frame.top + growY,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    for (int id : kDialogButtons) {
        HWND button = GetDlgItem(dialog, id);
        RECT box;
        GetWindowRect(button, &box);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
        SetWindowPos(button, nullptr, box.left + growX, box.top + growY, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void InitWizardDialog(HWND dialog) {
    SetWindowTextA(dialog, g_wizardTitle);
    FitDialogToPages(dialog);
    RECT client;
    GetClientRect(dialog, &client);
    CreateWindowExA(0, "static", "", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0,
                    client.bottom - Scaled(kButtonArea), client.right + Scaled(2), Scaled(1),
                    dialog, nullptr, g_hInstance, nullptr);
    HICON icon = LoadIconA(g_hInstance, MAKEINTRESOURCEA(IDI_SETUP));
    SetClassLongPtrA(dialog, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
    g_wizard->Start(dialog);
}

void CancelWizard(HWND dialog) {
    if (g_installFinished) {
        EndDialog(dialog, 1);
        return;
    }
    if (MessageBoxA(dialog, kQuitQuestion, g_wizardTitle, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The question promised that nothing would be installed: what failed or cancelled
    // attempts left behind goes, before the wizard disappears.
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    UndoAbandonedInstallation(g_wizard->setup, &g_wizard->journal, dialog);
    SetCursor(previous);
    EndDialog(dialog, 0);
}

void OnWizardCommand(HWND dialog, WPARAM wParam) {
    switch (wParam) {  // the whole wParam: id in the low word, notification 0
        case IDC_NEXT: g_wizard->Next(dialog); break;
        case IDC_BACK: g_wizard->Back(dialog); break;
        case IDCANCEL: CancelWizard(dialog); break;
        default: break;
    }
}
}  // namespace

INT_PTR CALLBACK WizardDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitWizardDialog(dialog);
            return TRUE;
        case WM_COMMAND:
            OnWizardCommand(dialog, wParam);
            return FALSE;
        case WM_SYSCOMMAND:
            if (LOWORD(wParam) != SC_CLOSE) return FALSE;
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            // Handled here: the default handling would turn the close command into a
            // second Cancel and ask again after a No.
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
            return TRUE;
        default:
            return FALSE;
    }
}
