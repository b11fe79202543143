// Keeping replaced files aside: a rename in the file's own folder, so no byte is copied
// and the kept file stays on the same volume as the name it is put back under.
#include "kept_files.h"

#include "../common/checked_files.h"
#include "../common/journal_replay.h"
#include "../common/text.h"
#include "../model/setup_object.h"
#include "installed_items.h"
#include "journal.h"

namespace {

const char kKeptPattern[] = "~k%lx%lx.tmp";

void RecordKept(CSetup* setup, const char* path, const char* keptName) {
    RecordCreated(setup, path, KeptAside);
    CopyText(setup->CreatedItemList.tail->value.keptName, kKeptNameSize, keptName);
}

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

bool KeepAside(CSetup* setup, const char* path, const char* plannedName) {
    char keptName[kKeptNameSize];
    char keptPath[MAX_PATH];
    if (plannedName ? !CopyText(keptName, sizeof keptName, plannedName) : !AnnounceKeptName(setup, path, keptName))
        return plannedName ? FailWith(ERROR_FILENAME_EXCED_RANGE) : false;
    if (!KeptPathOf(path, keptName, keptPath)) return FailWith(ERROR_FILENAME_EXCED_RANGE);
    FileHandle file(OpenWithoutFollowing(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES));
    FileIdentity identity;
    if (!file.Valid() || !ReadIdentity(file.Get(), &identity)) return false;
    // Recorded before the rename: the undo finds the kept file by this identity.
    if (!JournalKeptAside(setup, path, keptName, identity) || !RenameByHandle(file.Get(), keptPath)) return false;
    RecordKept(setup, path, keptName);
    MarkKept(file.Get());
    return true;
}
