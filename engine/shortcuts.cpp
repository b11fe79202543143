// Shortcuts to the installed program, written through the shell-link COM object and
// recorded (group folder first, then the .lnk) so that the uninstaller removes them.
#include "shortcuts.h"

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "../common/checked_files.h"
#include "../common/handles.h"
#include "../common/text.h"
#include "../model/globals.h"
#include "../model/setup_object.h"
#include "installed_items.h"
#include "journal.h"
#include "kept_files.h"

namespace {

const char kReplaceQuestion[] = "Le raccourcis %s existe déjà.\nVoulez-vous le remplacer ?";
// The place, so that the questions of the desktop and of the two menus differ.
const char kReplacePlace[] = "%s\n\n%s :\n%s";
const char kThroughLink[] =
    "Le raccourci n'a pas été créé :\n%s\n\nCe chemin passe par un lien (jonction, point de montage ou "
    "lien symbolique) qui mène ailleurs : le programme d'installation n'écrit rien à travers un lien.";
const char* const kPlaceNames[] = {"Sur le bureau", "Dans le menu démarrer",
                                   "Dans le menu programme"};

// COM for the duration of one call; uninitialised only when this call initialised it.
class ComApartment {
public:
    ComApartment() : initialised(SUCCEEDED(CoInitialize(nullptr))) {}
    ~ComApartment() { if (initialised) CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialised;
};

// AppName with ".lnk": the shell treats only .lnk files as shortcuts, and a name such
// as "Mon App 1.0" already has an "extension" for PathAddExtensionA.
bool ShortcutFileName(const char* appName, char* name) {
    int length = lstrlenA(appName);
    if (length >= 4 && lstrcmpiA(appName + length - 4, ".lnk") == 0)
        return FormatPath(name, kPathSize, "%s", appName);
    return FormatPath(name, kPathSize, "%s.lnk", appName);
}

// The desktop, or the group folder in the Start menu or the Programs menu.
bool ShortcutFolder(const CSetup* setup, int kind, char* folder) {
    int csidl = kind == LinkStartMenu ? CSIDL_COMMON_STARTMENU
                : kind == LinkPrograms ? CSIDL_COMMON_PROGRAMS
                                       : CSIDL_COMMON_DESKTOPDIRECTORY;
    folder[0] = '\0';
    if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, 0, folder)) || !folder[0]) return false;
    if (csidl == CSIDL_COMMON_DESKTOPDIRECTORY) return true;
    return AppendPath(folder, setup->SetupStrings.GroupName);
}

// Points the link at InstallDir's program file (the first row of the file table).
bool DescribeLink(const CSetup* setup, IShellLinkA* link) {
    auto* first = setup->FileList.First();
    char name[kPathSize];
    char target[MAX_PATH];
    if (!first) return false;
    CopySlot(name, sizeof name, first->value.name, kPathSize);
    if (!JoinPath(target, setup->SetupStrings.InstallDir, name))
        return false;
    link->SetWorkingDirectory(setup->SetupStrings.InstallDir);
    link->SetPath(target);
    link->SetDescription(setup->SetupStrings.DisplayName);
    return true;
}

// The question names the shortcut, then where it lies, in words and by its full path.
bool ConfirmReplace(HWND owner, int kind, const char* path) {
    char question[kPathSize + 64];
    char text[2 * kPathSize + 128];
    FormatText(question, sizeof question, kReplaceQuestion, PathFindFileNameA(path));
    int known = kind == LinkStartMenu || kind == LinkPrograms ? kind : LinkDesktop;
    const char* place = kPlaceNames[known];
    FormatText(text, sizeof text, kReplacePlace, question, place, path);
    return MessageBoxA(owner, text, g_wizardTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The shortcut's file, created new and recorded as the run's before the shell writes it.
bool ReserveLinkFile(RunJournal* journal, const char* path) {
    // One made through a link on the way is taken back at once.
    FileHandle file(CreateNewWithoutFollowing(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES));
    if (!file.Valid()) return false;
    if (journal->Making(path, file.Get())) return true;
    DeleteByHandle(file.Get());  // created new just now, and not yet recorded
    return false;
}

// A shortcut's place reached through a link: nothing is written there, and the user is told.
void RefuseThroughLink(HWND owner, const char* path) {
    char text[kPathSize + 256];
    FormatText(text, sizeof text, kThroughLink, path);
    MessageBoxA(owner, text, g_wizardTitle, MB_OK | MB_ICONWARNING);
}

// Saves the link at `path`; the item is recorded before, so even a failed save is removed.
// A shortcut it replaces is kept aside first, to come back if the run does not succeed.
// False, with the system's error, when nothing was saved.
bool SaveLink(CSetup* setup, RunJournal* journal, IPersistFile* file, const PlannedPath& planned) {
    const char* path = planned.path;
    RecordInstalledItem(setup, path, 0);
    if (PathFileExistsA(path) && !KeepAside(journal, path, planned.keptName)) return false;
    if (!ReserveLinkFile(journal, path)) return false;
    WCHAR wide[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) && SUCCEEDED(file->Save(wide, TRUE)))
        journal->Made(path, nullptr);
    return true;
}

}  // namespace

bool ShortcutPlace(const CSetup* setup, int kind, char* folder, char* path) {
    char name[kPathSize];
    if (!ShortcutFolder(setup, kind, folder) || !ShortcutFileName(setup->SetupStrings.AppName, name))
        return false;
    CopyText(path, MAX_PATH, folder);
    return AppendPath(path, name);
}

int CreateShortcut(CSetup* setup, RunJournal* journal, HWND owner, const PlannedShortcut& planned) {
    ComApartment apartment;
    ComPtr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                link.OutVoid())) ||
        !DescribeLink(setup, link.Get()))
        return 0;
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.OutVoid()))) return 0;

    if (!CreateRecordedFolder(setup, planned.folder) && GetLastError() == kReachedThroughLink) {
        RefuseThroughLink(owner, planned.folder);
        return 0;
    }
    const char* path = planned.file.path;
    if (PathFileExistsA(path) && !ConfirmReplace(owner, planned.kind, path)) return 0;
    if (!SaveLink(setup, journal, file.Get(), planned.file) && GetLastError() == kReachedThroughLink) {
        RefuseThroughLink(owner, path);
        return 0;
    }
    return 1;
}
