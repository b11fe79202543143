// Keeping replaced files aside: a rename in the file's own folder, so no byte is copied
// and the kept file stays on the same volume as the name it is put back under.
#include "kept_files.h"

#include "../common/checked_files.h"
#include "../common/journal_replay.h"
#include "../common/text.h"
#include "journal.h"

namespace {

const char kKeptPattern[] = "~k%lx%lx.tmp";

bool FailWith(DWORD error) {
    SetLastError(error);
    return false;
}

}  // namespace

bool FormKeptName(unsigned long tag, unsigned long number, char* name) {
    // The tag always in four digits (0x1000 to 0xFFFF), so that no two names meet.
    unsigned long fourDigits = 0x1000 + (tag & 0xFFFF) % 0xF000;
    return FormatPath(name, kKeptNameSize, kKeptPattern, fourDigits, number);
}

bool KeepAside(RunJournal* journal, const char* path, const char* plannedName) {
    char keptName[kKeptNameSize];
    char keptPath[MAX_PATH];
    const bool planned = plannedName && plannedName[0];
    if (planned ? !CopyText(keptName, sizeof keptName, plannedName) : !journal->AnnounceKeptName(path, keptName))
        return planned ? FailWith(ERROR_FILENAME_EXCED_RANGE) : false;
    if (!KeptPathOf(path, keptName, keptPath)) return FailWith(ERROR_FILENAME_EXCED_RANGE);
    FileHandle file(OpenWithoutFollowing(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES));
    FileIdentity identity;
    if (!file.Valid() || !ReadIdentity(file.Get(), &identity)) return false;
    // Recorded before the rename: the undo finds the kept file by this identity.
    if (!journal->KeptAside(path, keptName, identity) || !RenameByHandle(file.Get(), keptPath)) return false;
    MarkKept(file.Get());
    return true;
}
