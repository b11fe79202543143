// The installation sequence: the checks (an older setup asks before it replaces a newer
// installation), the copy under the progress dialog, then in a fixed order the shortcuts,
// uninst.exe, the uninstall log embedded into it, and the uninstall key. Success is reported only when all that makes the installation removable
// has been done; otherwise one message says which step failed and why.
#include "installation.h"

#include "../common/checked_files.h"
#include "../common/journal_replay.h"
#include "../common/resource_names.h"
#include "../common/text.h"
#include "../common/utilities.h"
#include "../model/globals.h"
#include "../model/setup_object.h"
#include "choices.h"
#include "installed_items.h"
#include "installed_version.h"
#include "journal.h"
#include "progress_dialog.h"
#include "reinstall.h"
#include "rollback.h"
#include "shortcuts.h"
#include "uninstaller_deployment.h"

namespace {

const char kCopyFailed[] = "On ne peut pas copier le fichier :\n%s";
const char kSetupDamaged[] =
    "Le programme d'installation est endommagé. Téléchargez-le à nouveau, puis relancez "
    "l'installation.";
const char kUninstallerFailed[] = "On ne peut pas créer le programme de désinstallation :\n%s";
const char kLogFailed[] = "On ne peut pas créer un fichier log.";
const char kEmbedFailed[] =
    "On ne peut pas enregistrer la liste des fichiers installés dans :\n%s";
const char kRegisterFailed[] =
    "On ne peut pas inscrire %s dans la liste des programmes installés.";
const char kUnknownReason[] = "Erreur système %lu.";
const char kThroughLink[] =
    "Ce chemin passe par un lien (jonction, point de montage ou lien symbolique) qui mène "
    "ailleurs : le programme d'installation n'écrit rien à travers un lien, et n'a rien "
    "écrit à cet endroit.";
const char kUntrustedFolder[] =
    "Le dossier de ce journal n'est pas réservé aux administrateurs : c'est un lien, ou d'autres "
    "utilisateurs peuvent le modifier. Le programme d'installation ne s'en sert pas. Un "
    "administrateur doit le supprimer ; il sera recréé à la prochaine installation.";
const char kJournalFailed[] = "On ne peut pas écrire le journal de l'installation :\n%s";

// The system's own wording of an error code, without its line end.
void DescribeError(DWORD error, char* text, DWORD size) {
    if (error == kReachedThroughLink || error == kUntrustedJournalFolder) {
        CopyText(text, size, error == kReachedThroughLink ? kThroughLink : kUntrustedFolder);
        return;
    }
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, size, nullptr);
    if (length == 0 || length >= size) {
        FormatText(text, size, kUnknownReason, static_cast<unsigned long>(error));
        return;
    }
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                          text[length - 1] == ' '))
        text[--length] = '\0';
}

// One message for a failed step: what could not be done, then why.
void ShowFailure(HWND owner, const char* step, const char* reason) {
    char text[1536];
    FormatText(text, sizeof text, reason[0] ? "%s\n\n%s" : "%s", step, reason);
    MessageBoxA(owner, text, g_wizardTitle, MB_OK | MB_ICONERROR);
}

// The reason is the system's, when it gave one.
void ReportFailure(HWND owner, const char* step, DWORD error) {
    char reason[512] = "";
    if (error) DescribeError(error, reason, sizeof reason);
    ShowFailure(owner, step, reason);
}

void ReportPathFailure(HWND owner, const char* format, const char* path, DWORD error) {
    char step[1024];
    FormatText(step, sizeof step, format, path);
    ReportFailure(owner, step, error);
}

// Each step is announced in the journal before it changes anything (`written`: its plan
// reached the disk); a step that cannot be announced is not begun, and a run whose commit
// cannot be written has not succeeded.
bool Announced(const CSetup* setup, HWND owner, bool written) {
    if (written) return true;
    DWORD error = GetLastError();
    char journal[MAX_PATH] = "";
    JournalPathFor(setup->SetupStrings.AppName, journal, false);
    ReportPathFailure(owner, kJournalFailed, journal, error);
    return false;
}

// 1 after a complete copy; a copy stopped by a failure (not by Cancel) is reported here.
int CopyFiles(CSetup* setup, RunJournal* journal, HWND owner) {
    CopyPlan plan;
    if (!Announced(setup, owner, journal->PlanCopy(setup, &plan))) return 0;
    CProgressDialog dialog(setup, journal, &plan);
    if (dialog.Run(owner)) return 1;
    const CopyFailure& failure = dialog.failure;
    if (!failure.path[0]) return 0;
    if (failure.damaged) {
        char step[1024];
        FormatText(step, sizeof step, kCopyFailed, failure.path);
        ShowFailure(owner, step, kSetupDamaged);
    } else {
        ReportPathFailure(owner, kCopyFailed, failure.path, failure.error);
    }
    return 0;
}

// The shortcuts the plan chose, in its order (the log's).
void CreateChosenShortcuts(CSetup* setup, RunJournal* journal, const FinishPlan& plan, HWND owner) {
    for (int i = 0; i < plan.shortcutCount; ++i) CreateShortcut(setup, journal, owner, plan.shortcuts[i]);
}

// The log goes into uninst.exe straight from memory.
bool EmbedUninstallLog(CSetup* setup, HWND owner, const char* staged) {
    UninstallLogBytes log;
    if (!ComposeUninstallLog(setup, &log)) {
        ReportFailure(owner, kLogFailed, GetLastError());
        return false;
    }
    bool embedded = EmbedResourceBytes(staged, kDataResourceType, kUninstallLogResourceName,
                                       log.bytes, log.size) != 0;
    DWORD error = GetLastError();
    if (!embedded) {
        char uninstaller[MAX_PATH];
        UninstallerPath(setup, uninstaller);
        ReportPathFailure(owner, kEmbedFailed, uninstaller, error);
    }
    return embedded;
}

bool Register(CSetup* setup, RunJournal* journal, HWND owner) {
    bool registered = RegisterUninstall(setup, journal) != 0;
    DWORD error = GetLastError();
    if (!registered) ReportPathFailure(owner, kRegisterFailed, setup->SetupStrings.DisplayName, error);
    return registered;
}

// The uninstaller must exist before the log is embedded into it; it becomes uninst.exe
// only with its log, so a failure never leaves an earlier installation's uninst.exe
// replaced by one that knows nothing.
bool MakeRemovable(CSetup* setup, RunJournal* journal, const FinishPlan& plan, HWND owner) {
    const char* uninstaller = plan.uninstaller.path;
    char staged[MAX_PATH];
    if (!DeployUninstaller(setup, journal, plan.staged, staged)) {
        ReportPathFailure(owner, kUninstallerFailed, uninstaller, GetLastError());
        return false;
    }
    if (!EmbedUninstallLog(setup, owner, staged)) {
        DeleteWithoutFollowing(staged);
        return false;
    }
    if (!PlaceUninstaller(journal, plan.uninstaller, staged)) {
        ReportPathFailure(owner, kUninstallerFailed, uninstaller, GetLastError());
        return false;
    }
    return Register(setup, journal, owner);
}

}  // namespace

int RunInstallation(CSetup* setup, RunJournal* journal, HWND owner) {
    TidyInstallDir(setup);
    if (!AcceptChoices(setup, owner)) return 0;
    if (!AcceptInstallFolderOwner(setup, *journal, owner)) return 0;
    if (!AcceptInstalledVersion(setup, owner)) return 0;
    if (!ClaimJournal(setup, *journal, owner)) return 0;
    if (!CopyFiles(setup, journal, owner)) return 0;
    FinishPlan plan;
    if (!Announced(setup, owner, journal->PlanFinish(setup, &plan))) return 0;
    CreateChosenShortcuts(setup, journal, plan, owner);
    if (!MakeRemovable(setup, journal, plan, owner)) return 0;
    return Announced(setup, owner, journal->Commit()) ? 1 : 0;
}
