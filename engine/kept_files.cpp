// Keeping replaced files aside: a rename in the file's own folder, so no byte is copied
// and the kept file stays on the same volume as the name it is put back under.
#include "kept_files.h"

#include <shlwapi.h>

#include <cstring>

#include "../common/text.h"
#include "../model/globals.h"
#include "../model/setup_object.h"
#include "installed_items.h"

namespace {

const char kKeptPattern[] = "~k%lx%lx.tmp";
const char kUnrestored[] =
    "Ces fichiers n'ont pas pu être remis en place ; ils sont conservés sous un autre nom :\n%s";
const char kUnrestoredLine[] = "\n%s\n    (conservé sous %s)";
const char kMoreUnrestored[] = "\n…";
const int kFreshTries = 64;

bool Exists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// A kept file is hidden while the run lasts, so that a desktop or a menu never shows it:
// marked hidden and system (as the shell's own files are, which it hides even when hidden
// files are shown). A file that already carries either attribute keeps its own; the mark
// comes off when the file is put back (so a file that was both comes back without them).
// Wine keeps both in the file's extended attributes.
const DWORD kKeptMark = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

void MarkKept(const char* keptPath) {
    DWORD attributes = GetFileAttributesA(keptPath);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & kKeptMark))
        SetFileAttributesA(keptPath, attributes | kKeptMark);
}

void UnmarkKept(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKeptMark) == kKeptMark) {
        DWORD plain = attributes & ~kKeptMark;
        SetFileAttributesA(path, plain ? plain : FILE_ATTRIBUTE_NORMAL);
    }
}

void RecordKept(CSetup* setup, const char* path, const char* keptName) {
    RecordCreated(setup, path, KeptAside);
    CopyText(setup->CreatedItemList.tail->value.keptName, kKeptNameSize, keptName);
}

// A kept name that no file of the folder has.
bool ChooseFreshName(const char* path, char* name) {
    static unsigned long counter = 0;
    unsigned long tag = (GetTickCount() ^ GetCurrentProcessId()) & 0xFFFF;
    char keptPath[MAX_PATH];
    for (int attempt = 0; attempt < kFreshTries; ++attempt) {
        if (!FormKeptName(tag, ++counter, name) || !KeptPathOf(path, name, keptPath)) return false;
        if (!Exists(keptPath)) return true;
    }
    return false;
}

}  // namespace

bool FormKeptName(unsigned long tag, unsigned long number, char* name) {
    // The tag always in four digits (0x1000 to 0xFFFF), so that no two names meet.
    unsigned long fourDigits = 0x1000 + (tag & 0xFFFF) % 0xF000;
    return FormatPath(name, kKeptNameSize, kKeptPattern, fourDigits, number);
}

bool KeptPathOf(const char* path, const char* keptName, char* keptPath) {
    char folder[MAX_PATH];
    if (!CopyText(folder, sizeof folder, path)) return false;
    PathRemoveFileSpecA(folder);
    return FormatPath(keptPath, MAX_PATH, "%s\\%s", folder, keptName);
}

bool KeepAside(CSetup* setup, const char* path, const char* keptName) {
    char fresh[kKeptNameSize];
    if (!keptName) {
        if (!ChooseFreshName(path, fresh)) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        keptName = fresh;
    }
    char keptPath[MAX_PATH];
    if (!KeptPathOf(path, keptName, keptPath)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    // No MOVEFILE_COPY_ALLOWED: a rename in the same folder, never a copy.
    if (!MoveFileExA(path, keptPath, 0)) return false;
    RecordKept(setup, path, keptName);
    MarkKept(keptPath);
    return true;
}

bool RestoreKept(const char* path, const char* keptName) {
    char keptPath[MAX_PATH];
    if (!KeptPathOf(path, keptName, keptPath)) return false;
    if (!Exists(keptPath)) return true;  // never kept aside, or already back
    if (!MoveFileExA(keptPath, path, MOVEFILE_REPLACE_EXISTING)) return false;
    UnmarkKept(path);
    return true;
}

void DeleteKeptFiles(const CSetup* setup) {
    for (auto* node = setup->CreatedItemList.First(); node; node = node->next) {
        char keptPath[MAX_PATH];
        if (node->value.kind == KeptAside && KeptPathOf(node->value.path, node->value.keptName, keptPath))
            DeleteFileA(keptPath);
    }
}

UnrestoredFiles::UnrestoredFiles() : used(0), count(0) {
    text[0] = '\0';
}

void UnrestoredFiles::Add(const char* path, const char* keptName) {
    char keptPath[MAX_PATH];
    if (!KeptPathOf(path, keptName, keptPath)) CopyText(keptPath, sizeof keptPath, keptName);
    ++count;
    char line[2 * MAX_PATH + 32];
    FormatText(line, sizeof line, kUnrestoredLine, path, keptPath);
    size_t length = std::strlen(line);
    // The list is cut at a whole line; what does not fit is told by an ellipsis.
    if (used + length + sizeof kMoreUnrestored < sizeof text) {
        std::memcpy(text + used, line, length + 1);
        used += length;
    } else if (used + sizeof kMoreUnrestored <= sizeof text &&
               (used < sizeof kMoreUnrestored ||
                std::strcmp(text + used - (sizeof kMoreUnrestored - 1), kMoreUnrestored) != 0)) {
        std::memcpy(text + used, kMoreUnrestored, sizeof kMoreUnrestored);
        used += sizeof kMoreUnrestored - 1;
    }
}

bool FormatUnrestored(const UnrestoredFiles& files, char* text, size_t size) {
    if (files.Empty()) return false;
    FormatText(text, size, kUnrestored, files.Text());
    return true;
}

void ShowUnrestored(HWND owner, const UnrestoredFiles& files) {
    char text[2560];
    if (FormatUnrestored(files, text, sizeof text))
        MessageBoxA(owner, text, g_wizardTitle, MB_OK | MB_ICONWARNING);
}
