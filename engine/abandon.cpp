// Taking back an abandoned installation from its journal.
#include "abandon.h"

#include "../common/journal_replay.h"
#include "../model/globals.h"
#include "../model/setup_object.h"
#include "journal.h"

void UndoAbandonedInstallation(CSetup* setup, RunJournal* journal, HWND owner) {
    char path[MAX_PATH];
    if (!journal->Release(path)) return;  // nothing was announced, so nothing was made
    ReplayReport report;
    ReplayJournal(path, setup->SetupStrings.AppName, &report);
    char text[4096];
    if (FormatLeftItems(report, text, sizeof text)) MessageBoxA(owner, text, g_wizardTitle, MB_OK | MB_ICONWARNING);
}
