// Entry point of the uninstaller: read the log, ask, remove, report, delete itself.
#include <windows.h>

#include "dll_search.h"
#include "journal_replay.h"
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

const char kDoneExceptFormat[] = "%s a été désinstallé de votre ordinateur, à l'exception de ce qui suit.";
const char kItemsAsideFormat[] =
    "L'élément %s a été laissé en place : un lien (jonction ou lien symbolique) se trouve à sa "
    "place ou sur son chemin.\n"
    "Eléments laissés en place : %lu.\n\n"
    "Vérifiez ce que ces éléments désignent avant de les supprimer vous-même.";

const char kSetupGoing[] =
    "Une installation de %s est en cours. Attendez qu'elle se termine, puis lancez à nouveau la "
    "désinstallation.";
const char kSetupNotUndone[] =
    "La désinstallation ne peut pas se faire tant que l'installation interrompue n'a pas été "
    "entièrement annulée. Lancez à nouveau le programme d'installation, puis la désinstallation.";

// A setup of this application that died part-way is taken back first, by the same replay
// as the setup program's; false (with a message) while it cannot be: nothing is removed then.
bool SettleInterruptedSetup() {
    char path[MAX_PATH];
    if (g_uninstall.NotLoaded || !JournalPathFor(g_uninstall.AppName, path, false)) return true;
    ReplayReport report;
    ReplayJournal(path, g_uninstall.AppName, &report);
    if (!report.displayName[0]) CopyText(report.displayName, sizeof report.displayName, g_uninstall.DisplayName);
    char text[4608] = "";
    if (report.outcome == ReplayNoJournal || report.outcome == ReplayOtherApplication) return true;
    if (report.outcome == ReplayBusy) {
        FormatText(text, sizeof text, kSetupGoing, report.displayName);
        MessageBoxA(nullptr, text, g_uninstallTitle, MB_OK | MB_ICONWARNING);
        return false;
    }
    // A finished setup whose kept files are still held open: nothing of it to take back.
    if (report.outcome == ReplayIncomplete && !report.undidChanges) return true;
    const bool settled = report.outcome == ReplayComplete;
    FormatRolledBackMessage(report, text, sizeof text);
    if (!settled) {
        size_t length = lstrlenA(text);
        FormatText(text + length, sizeof text - length, length ? "\n\n%s" : "%s", kSetupNotUndone);
    }
    if (text[0])
        MessageBoxA(nullptr, text, g_uninstallTitle,
                    MB_OK | (settled && report.left.Empty() ? MB_ICONINFORMATION : MB_ICONWARNING));
    return settled;
}

// Only an explicit Yes goes on: a question that could not be shown (0) is no consent.
bool UserConfirms() {
    char text[260];
    FormatText(text, sizeof text, kQuestionFormat, g_uninstall.DisplayName);
    return MessageBoxA(nullptr, text, g_uninstallTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Appends, after a blank line, the paragraph on the items set aside; nothing when none was.
void AppendItemsAside(char* text, size_t size) {
    if (!g_uninstall.ItemsAside) return;
    size_t length = lstrlenA(text);
    char paragraph[kPathSize + 512];
    FormatText(paragraph, sizeof paragraph, kItemsAsideFormat, g_uninstall.FirstItemAside,
               static_cast<unsigned long>(g_uninstall.ItemsAside));
    FormatText(text + length, size - length, "\n\n%s", paragraph);
}

void ReportSuccess() {
    char text[260];
    FormatText(text, sizeof text, kSuccessFormat, g_uninstall.DisplayName);
    MessageBoxA(nullptr, text, g_uninstallTitle, MB_OK | MB_ICONINFORMATION);
}

// Success only when nothing was set aside: otherwise the user learns what stayed and why.
void ReportDone() {
    if (!g_uninstall.ItemsAside) return ReportSuccess();
    char text[2 * kPathSize + 768];
    FormatText(text, sizeof text, kDoneExceptFormat, g_uninstall.DisplayName);
    AppendItemsAside(text, sizeof text);
    MessageBoxA(nullptr, text, g_uninstallTitle, MB_OK | MB_ICONWARNING);
}

// The removal stopped short of its end: the user learns what is left and how to finish.
void ReportFilesLeft() {
    char text[2 * kPathSize + 768];
    FormatText(text, sizeof text, kFilesLeftFormat, g_uninstall.FirstFileLeft,
               static_cast<unsigned long>(g_uninstall.FilesLeft));
    AppendItemsAside(text, sizeof text);
    MessageBoxA(nullptr, text, g_uninstallTitle, MB_OK | MB_ICONWARNING);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
    RestrictDllSearch();  // before anything can load a DLL from the uninstaller's folder
    g_hInstance = instance;
    if (RunAsFinisher(arguments)) return 0;
    RecordOwnFile(&g_uninstall);
    InitCommonControlsAtRunTime();
    LoadUninstallLog(&g_uninstall);
    FormatText(g_uninstallTitle, sizeof g_uninstallTitle, kTitleFormat, g_uninstall.DisplayName);
    if (!SettleInterruptedSetup() || !UserConfirms()) return 0;

    INT_PTR result = DialogBoxParamA(g_hInstance, MAKEINTRESOURCEA(IDD_UNINSTALL), nullptr,
                                     UninstallDialogProc, 0);
    if (result == RemovalFilesLeft) {
        ReportFilesLeft();  // uninst.exe stays for the second run
        return 0;
    }
    // 0: no log, nothing removed. -1: the dialog could not be made, so nothing ran either.
    if (result != RemovalDone && result != RemovalDoneAlone) return 0;
    ReportDone();
    ScheduleSelfDelete(result == RemovalDoneAlone ? 1 : 0);
    return 0;
}
