// The checks of the user's choices before anything is copied.
#include "choices.h"

#include <shlwapi.h>

#include <cstring>

#include "../common/records.h"
#include "../common/resource_names.h"
#include "../common/text.h"
#include "../model/globals.h"
#include "../model/setup_object.h"
#include "kept_files.h"

namespace {

const char kNoFolder[] = "Séléctionnez un dossier d'installation des fichiers.";
const char kNoGroup[] = "Saisissez un nom de groupe pour votre application.";
const char kNotAbsolute[] =
    "Saisissez le chemin complet du dossier d'installation, avec sa lettre de lecteur "
    "(par exemple C:\\Program Files\\Application).";
const char kNoSuchDrive[] =
    "Le lecteur %s est introuvable.\nSélectionnez un dossier d'installation sur un autre "
    "lecteur.";
const char kForbiddenInFolder[] =
    "Le nom du dossier d'installation ne doit pas contenir les caractères / : * ? \" < > |.";
const char kFolderTooLong[] =
    "Le chemin du dossier d'installation est trop long pour les fichiers à installer.\n"
    "Choisissez un dossier dont le chemin est plus court.";
// The steps after the copy keep aside at most three shortcuts and uninst.exe, numbered 0 to 3.
const unsigned long kFinishKeptNames = 4;
// The longest folder path CreateDirectoryA accepts: MAX_PATH less room for an 8.3 name.
const int kLongestFolderPath = 247;
const char kBadGroup[] =
    "Le nom de groupe doit être un nom de dossier du menu Démarrer, sans lettre de lecteur, "
    "sans \\ au début, sans dossier « . » ou « .. » et sans les caractères / : * ? \" < > |.";

bool Refuse(HWND owner, const char* text) {
    MessageBoxA(owner, text, g_wizardTitle, MB_OK | MB_ICONINFORMATION);
    return false;
}

bool IsForbidden(char c) {
    return static_cast<unsigned char>(c) < 32 || c == '/' || c == ':' || c == '*' || c == '?' ||
           c == '"' || c == '<' || c == '>' || c == '|';
}

bool HasForbidden(const char* text) {
    for (; *text; ++text)
        if (IsForbidden(*text)) return true;
    return false;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Length of the root: "C:\" (3), or "\\server\share\" (or without the last backslash when
// the path ends there); 0 when the path has neither form.
int RootLength(const char* folder) {
    if (IsLetter(folder[0]) && folder[1] == ':' && folder[2] == '\\') return 3;
    if (folder[0] != '\\' || folder[1] != '\\') return 0;
    const char* server = folder + 2;
    const char* share = server;
    while (*share && *share != '\\') ++share;
    if (share == server || !*share) return 0;
    const char* end = ++share;
    while (*end && *end != '\\') ++end;
    if (end == share) return 0;
    return static_cast<int>(end - folder) + (*end ? 1 : 0);
}

// The longest sub-folder of the file table, in characters.
int LongestSubFolder(const CSetup* setup) {
    int longest = 0;
    for (auto* node = setup->FileList.First(); node; node = node->next) {
        int folder = static_cast<int>(strnlen(node->value.folder, kPathSize));
        if (folder > longest) longest = folder;
    }
    return longest;
}

// The longest name that file `index` of the copy, or one of the files the steps after it
// replace, can be kept aside under while an installation over it runs.
int LongestKeptName(unsigned long index) {
    char name[kKeptNameSize];
    return FormKeptName(0xFFFF, index, name) ? lstrlenA(name) : kKeptNameSize;
}

// The longest "sub-folder\name" of the file table, in characters: each name counted at
// least as long as its kept name, so that installing again fits wherever the files fit.
int LongestRelativePath(const CSetup* setup) {
    int longest = 0;
    unsigned long index = 0;
    for (auto* node = setup->FileList.First(); node; node = node->next, ++index) {
        const FileEntry& entry = node->value;
        int folder = static_cast<int>(strnlen(entry.folder, kPathSize));
        int name = static_cast<int>(strnlen(entry.name, kPathSize));
        int kept = LongestKeptName(index);
        int length = (folder ? folder + 1 : 0) + (name > kept ? name : kept);
        if (length > longest) longest = length;
    }
    return longest;
}

bool AcceptFolder(const CSetup* setup, HWND owner) {
    const char* folder = setup->SetupStrings.InstallDir;
    if (!folder[0]) return Refuse(owner, kNoFolder);
    int root = RootLength(folder);
    if (!root) return Refuse(owner, kNotAbsolute);
    char rootPath[kPathSize];
    CopyText(rootPath, sizeof rootPath, folder);
    rootPath[root] = '\0';
    if (!PathIsDirectoryA(rootPath)) {
        char text[2 * kPathSize];
        FormatText(text, sizeof text, kNoSuchDrive, rootPath);
        return Refuse(owner, text);
    }
    if (HasForbidden(folder + root)) return Refuse(owner, kForbiddenInFolder);
    // Every file and uninst.exe, and the names they are kept under, must fit a 260-byte path
    // below "folder\".
    int needed = LongestRelativePath(setup);
    int uninstaller = static_cast<int>(sizeof kUninstallerFileName) - 1;
    int keptUninstaller = LongestKeptName(kFinishKeptNames - 1);
    if (keptUninstaller > uninstaller) uninstaller = keptUninstaller;
    if (uninstaller > needed) needed = uninstaller;
    if (lstrlenA(folder) + 1 + needed >= kPathSize) return Refuse(owner, kFolderTooLong);
    // Every folder the copy may create must leave CreateDirectoryA room for an 8.3 name:
    // it refuses a path of 248 characters or more (Wine does not).
    int subFolder = LongestSubFolder(setup);
    int longestFolder = lstrlenA(folder) + (subFolder ? 1 + subFolder : 0);
    if (longestFolder > kLongestFolderPath) return Refuse(owner, kFolderTooLong);
    return true;
}

// Relative, inside the menu folder, and a name Windows can hold.
bool IsUsableGroupName(const char* group) {
    if (!group[0] || group[0] == '\\' || HasForbidden(group)) return false;
    // No "." or ".." part: the group must stay inside the menu folder.
    const char* part = group;
    for (;;) {
        const char* end = part;
        while (*end && *end != '\\') ++end;
        int length = static_cast<int>(end - part);
        if ((length == 1 && part[0] == '.') || (length == 2 && part[0] == '.' && part[1] == '.'))
            return false;
        if (!*end) return true;
        part = end + 1;
    }
}

}  // namespace


bool AcceptChoices(const CSetup* setup, HWND owner) {
    if (!AcceptFolder(setup, owner)) return false;
    if (setup->SetupOptions.NoShortcuts) return true;
    const char* group = setup->SetupStrings.GroupName;
    if (!group[0]) return Refuse(owner, kNoGroup);
    if (!IsUsableGroupName(group)) return Refuse(owner, kBadGroup);
    return true;
}
