// Entry point of the uninstaller: read the log, ask, remove, report, delete itself.
#include <windows.h>

#include "dll_search.h"
#include "text.h"
#include "uninstall.h"

namespace {

const char kTitleFormat[] = "Désinstallation de %s";
const char kQuestionFormat[] =
    "Etes-vous certain de vouloir désinstaller totalement %s et tous ses composants ?";
const char kSuccessFormat[] = "%s a été désinstallé avec succès de votre ordinateur.";
const char kFilesLeftFormat[] =
    "Le fichier %s n'a pas pu être supprimé.\n"
    "Fichiers restants : %lu.\n\n"
    "Fermez le programme qui utilise ce fichier, puis lancez à nouveau la désinstallation.";

// Only an explicit Yes goes on: a question that could not be shown (0) is no consent.
bool UserConfirms() {
    char text[260];
    FormatText(text, sizeof text, kQuestionFormat, g_uninstall.DisplayName);
    return MessageBoxA(nullptr, text, g_uninstallTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ReportSuccess() {
    char text[260];
    FormatText(text, sizeof text, kSuccessFormat, g_uninstall.DisplayName);
    MessageBoxA(nullptr, text, g_uninstallTitle, MB_OK | MB_ICONINFORMATION);
}

// The removal stopped short of its end: the user learns what is left and how to finish.
void ReportFilesLeft() {
    char text[kPathSize + 256];
    FormatText(text, sizeof text, kFilesLeftFormat, g_uninstall.FirstFileLeft,
               static_cast<unsigned long>(g_uninstall.FilesLeft));
    MessageBoxA(nullptr, text, g_uninstallTitle, MB_OK | MB_ICONWARNING);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    RestrictDllSearch();  // before anything can load a DLL from the uninstaller's folder
    g_hInstance = instance;
    InitCommonControlsAtRunTime();
    LoadUninstallLog(&g_uninstall);
    FormatText(g_uninstallTitle, sizeof g_uninstallTitle, kTitleFormat, g_uninstall.DisplayName);
    if (!UserConfirms()) return 0;

    INT_PTR result = DialogBoxParamA(g_hInstance, MAKEINTRESOURCEA(IDD_UNINSTALL), nullptr,
                                     UninstallDialogProc, 0);
    if (result == RemovalFilesLeft) {
        ReportFilesLeft();  // uninst.exe stays for the second run
        return 0;
    }
    // 0: no log, nothing removed. -1: the dialog could not be made, so nothing ran either.
    if (result != RemovalDone && result != RemovalDoneAlone) return 0;
    ReportSuccess();
    ScheduleSelfDelete(result == RemovalDoneAlone ? 1 : 0);
    return 0;
}
