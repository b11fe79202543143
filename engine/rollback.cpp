// A dead run's journal, replayed by the next start of the same application.
#include "rollback.h"

#include "../common/journal_replay.h"
#include "../common/text.h"
#include "../model/globals.h"
#include "../model/setup_object.h"
#include "journal.h"

namespace {

const char kOtherRunGoing[] =
    "Une autre installation de %s est en cours. Attendez qu'elle se termine, puis cliquez à "
    "nouveau sur Installer.";
const char kKeptStillHeld[] =
    "Un fichier mis de côté par une installation précédente de %s est encore utilisé par un "
    "programme. Fermez ce programme, puis cliquez à nouveau sur Installer.";
const char kNotAllUndone[] =
    "L'installation ne peut pas continuer tant que l'installation interrompue n'a pas été "
    "entièrement annulée.";

// Replays the journal stored for AppName, when a path for it can be formed; otherwise the report
// keeps its initial state. When the journal gave no display name, the setup's own is used so that
// later messages always name the application.
void Replay(const CSetup* setup, ReplayReport* report) {
    char path[MAX_PATH];
    if (JournalPathFor(setup->SetupStrings.AppName, path, false))
        ReplayJournal(path, setup->SetupStrings.AppName, report);
    if (!report->displayName[0])
        CopyText(report->displayName, sizeof report->displayName, setup->SetupStrings.DisplayName);
}

// When the rollback text cannot be formed and there is no `more`, nothing is shown. Otherwise
// `more` follows the text after a blank line, or stands alone. The information icon is used only
// for a complete replay that left nothing behind.
void ShowReplayed(HWND owner, const ReplayReport& report, const char* more) {
    char text[4608];
    if (!FormatRolledBackMessage(report, text, sizeof text)) {
        if (!more) return;
        text[0] = '\0';
    }
    if (more) {
        size_t length = lstrlenA(text);
        // With length 0 the format is "%s", so an empty report gives no leading blank lines.
        FormatText(text + length, sizeof text - length, length ? "\n\n%s" : "%s", more);
    }
    const bool whole = report.outcome == ReplayComplete && report.left.Empty();
    MessageBoxA(owner, text, g_wizardTitle, MB_OK | (whole ? MB_ICONINFORMATION : MB_ICONWARNING));
}

void ShowNamed(HWND owner, const char* format, const char* displayName) {
    char text[2 * kPathSize + 256];
    FormatText(text, sizeof text, format, displayName);
    MessageBoxA(owner, text, g_wizardTitle, MB_OK | MB_ICONWARNING);
}

}  // namespace

// No journal, a journal held by a run still going, or another application's journal: nothing is
// shown and false is returned.
bool RollBackInterruptedInstallation(CSetup* setup, HWND owner) {
    ReplayReport report;
    Replay(setup, &report);
    if (report.outcome == ReplayNoJournal || report.outcome == ReplayBusy ||
        report.outcome == ReplayOtherApplication)
        return false;
    ShowReplayed(owner, report, nullptr);
    return report.undidChanges;
}

bool ClaimJournal(CSetup* setup, const RunJournal& journal, HWND owner) {
    // A journal this run already holds needs no replay, so repeated calls before each attempt pass
    // at once.
    if (journal.Owns(setup->SetupStrings.AppName)) return true;
    ReplayReport report;
    Replay(setup, &report);
    switch (report.outcome) {
        case ReplayNoJournal:
        case ReplayOtherApplication:  // its own name then fails to be created, with a message
            return true;
        case ReplayComplete:
            ShowReplayed(owner, report, nullptr);
            return true;
        case ReplayBusy:
            ShowNamed(owner, kOtherRunGoing, setup->SetupStrings.DisplayName);
            return false;
        // Covers ReplayIncomplete and any other outcome; each refuses the run.
        default:
            // A finished run whose kept files are still held: nothing to take back, but its
            // journal is not gone yet.
            if (report.outcome == ReplayIncomplete && !report.undidChanges)
                ShowNamed(owner, kKeptStillHeld, report.displayName);
            else
                ShowReplayed(owner, report, kNotAllUndone);
            return false;
    }
}
