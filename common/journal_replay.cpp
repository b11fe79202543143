// The one undo of an installation journal.
#include "journal_replay.h"

#include <aclapi.h>
#include <shlwapi.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "checked_files.h"
#include "file_digest.h"
#include "folder_security.h"
#include "handles.h"
#include "install_journal.h"
#include "text.h"
#include "uninstall_key.h"

namespace {

const char kJournalFolder[] = "Journaux d'installation";
const char kLine[] = "\n%s\n    (%s)";
const char kKeptLine[] = "conservé sous %s";
const char kMoreLines[] = "\n…";
const char kChangedSince[] = "modifié depuis, laissé tel quel";
const char kInUse[] = "en cours d'utilisation, laissé tel quel pour l'instant";
const char kValueLine[] = "%s, valeur « %s »";
const char kDefaultValue[] = "(par défaut)";
const char kValueChangedSince[] = "modifiée depuis, laissée telle quelle";
const char kValueNotRestored[] = "pas encore remise à son état d'avant";
const char kValuesHeading[] =
    "Ces réglages de la liste des programmes installés n'ont pas été remis à leur état d'avant :\n%s";
const char kKeptHeading[] =
    "Ces fichiers n'ont pas pu être remis en place ; ils sont conservés sous un autre nom :\n%s";
const char kOtherHeading[] = "Ces fichiers n'ont pas été supprimés :\n%s";
const char kRolledBack[] =
    "Une installation de %s a été interrompue avant la fin. Elle a été annulée : les fichiers "
    "et les réglages qu'elle avait modifiés sont revenus à leur état d'avant.";
const char kPartlyRolledBack[] =
    "Une installation de %s a été interrompue avant la fin. Elle a été annulée, sauf pour les "
    "fichiers nommés ci-dessous.";
const char kTriedAgain[] =
    "Fermez les programmes qui les utilisent : l'annulation sera reprise au prochain lancement "
    "du programme d'installation.";
const char kUnreadable[] =
    "Une installation de %s a été interrompue avant la fin, mais son journal n'a pas pu être lu. "
    "L'annulation sera reprise au prochain lancement du programme d'installation.";

using Record = TList<JournalRecord>::Node;

bool Text(const JournalRecord& record, char* buffer) {
    return JournalText(record.text, record.textSize, buffer, MAX_PATH);
}

bool SecondText(const JournalRecord& record, char* buffer, size_t size) {
    return record.second && JournalText(record.second, record.secondSize, buffer, size);
}

class JournalBytes {
public:
    ~JournalBytes() { std::free(bytes); }
    JournalBytes() = default;
    JournalBytes(const JournalBytes&) = delete;
    JournalBytes& operator=(const JournalBytes&) = delete;
    // Reads the whole journal in one go and parses its segments in memory (the records point
    // into its bytes): two calls however many segments it holds. False when the read failed
    // or memory ran out: what was read is then not the journal.
    bool Read(HANDLE file) {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(file, &size)) return false;
        if (size.QuadPart > kLargestJournal) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        const DWORD wanted = static_cast<DWORD>(size.QuadPart);
        bytes = static_cast<unsigned char*>(std::malloc(wanted ? wanted : 1));
        DWORD got = 0;
        if (!bytes || !ReadFile(file, bytes, wanted, &got, nullptr)) return false;
        // Only what was read is parsed; a segment cut short or damaged ends the journal.
        ParseJournal(bytes, got, &records);
        return true;
    }
    TList<JournalRecord> records;

private:
    // Far above any run's journal (a few hundred bytes a file), far below what a 32-bit
    // process can hold.
    static const LONGLONG kLargestJournal = 1LL << 30;
    unsigned char* bytes = nullptr;
};

// Paths by the digest of their capitals, in an open-addressed table sized for all records.
class PathSet {
public:
    explicit PathSet(int capacityFor) : slots(nullptr), mask(0) {
        size_t size = 16;
        while (size < static_cast<size_t>(capacityFor) * 2) size *= 2;
        slots = static_cast<unsigned long long*>(std::calloc(size, sizeof *slots));
        if (slots) mask = size - 1;
    }
    ~PathSet() { std::free(slots); }
    PathSet(const PathSet&) = delete;
    PathSet& operator=(const PathSet&) = delete;
    bool Ready() const { return slots != nullptr; }
    // True when it was not there yet.
    bool Insert(unsigned long long key) {
        key |= 1;  // 0 marks an empty slot
        for (size_t at = static_cast<size_t>(key) & mask;; at = (at + 1) & mask) {
            if (slots[at] == key) return false;
            if (!slots[at]) {
                slots[at] = key;
                return true;
            }
        }
    }
    bool Contains(unsigned long long key) const {
        key |= 1;
        for (size_t at = static_cast<size_t>(key) & mask; slots[at]; at = (at + 1) & mask)
            if (slots[at] == key) return true;
        return false;
    }

private:
    unsigned long long* slots;
    size_t mask;
};

unsigned long long PathKey(const JournalRecord& record) {
    char upper[MAX_PATH];
    if (!Text(record, upper)) return 0;
    CharUpperBuffA(upper, static_cast<DWORD>(lstrlenA(upper)));
    return FileDigest(upper, std::strlen(upper));
}

// A file, not a folder nor a link.
bool IsPlainFile(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

bool IsMaking(uint32_t kind) {
    return kind == JournalMakingFile || kind == JournalMadeFile;
}

// ---- The uninstall key: each value the run wrote, put back while it still holds that.

// A value as it stands, or as a record holds it; absent is a state of its own.
struct ValueState {
    bool present = false;
    DWORD type = 0;
    const unsigned char* data = nullptr;
    DWORD size = 0;
};

bool SameState(const ValueState& a, const ValueState& b) {
    if (a.present != b.present) return false;
    return !a.present || (a.type == b.type && a.size == b.size && (!a.size || std::memcmp(a.data, b.data, a.size) == 0));
}

ValueState StateOf(const JournalRecord& record) {
    ValueState state;
    if (record.kind == JournalKeyWritten && record.valueType == kJournalValueDeleted) return state;
    state.present = true;
    state.type = record.valueType;
    state.data = record.data;
    state.size = static_cast<DWORD>(record.dataSize);
    return state;
}

bool ValueName(const JournalRecord& record, char* name, size_t size) {
    return JournalText(record.second, record.secondSize, name, size);
}

// The state before the run: the newest snapshot (KeyAbsent, or KeyPresent and its values)
// before `written`.
ValueState StateBefore(const Record* written, const char* name, const Record** snapshot) {
    const Record* node = written->prev;
    while (node && node->value.kind != JournalKeyAbsent && node->value.kind != JournalKeyPresent) node = node->prev;
    *snapshot = node;
    ValueState state;
    if (!node || node->value.kind == JournalKeyAbsent) return state;
    for (const Record* value = node->next; value && value->value.kind == JournalKeyValue; value = value->next) {
        char recorded[16384];
        if (ValueName(value->value, recorded, sizeof recorded) && lstrcmpiA(recorded, name) == 0)
            return StateOf(value->value);
    }
    return state;
}

// A value larger than this is never one the run wrote.
const DWORD kLargestValue = 65536;

// What the key holds now under `name`, its bytes into `buffer`.
ValueState CurrentState(HKEY key, const char* name, unsigned char* buffer, DWORD size) {
    ValueState state;
    DWORD type = 0;
    if (!key || RegQueryValueExA(key, name, nullptr, &type, buffer, &size) != ERROR_SUCCESS) return state;
    state.present = true;
    state.type = type;
    state.data = buffer;
    state.size = size;
    return state;
}

// The outcome of putting one written value back.
enum ValueOutcome { ValueSettled, ValueChangedSince, ValueNotRestored };

ValueOutcome PutValueBack(const Record* written, const char* appName, const char* name) {
    const Record* snapshot = nullptr;
    const ValueState before = StateBefore(written, name, &snapshot);
    const ValueState wrote = StateOf(written->value);
    RegKey key(OpenUninstallEntry(appName, KEY_QUERY_VALUE | KEY_SET_VALUE));
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(kLargestValue));
    if (!bytes) return ValueNotRestored;
    const ValueState now = CurrentState(key.Get(), name, bytes, kLargestValue);
    // As before: never written, or put back already.
    ValueOutcome outcome = ValueSettled;
    if (!SameState(now, before) && !SameState(now, wrote)) outcome = ValueChangedSince;
    if (!SameState(now, before) && SameState(now, wrote) &&
        (before.present ? RegSetValueExA(key.Get(), name, 0, before.type, before.data, before.size)
                        : RegDeleteValueA(key.Get(), name)) != ERROR_SUCCESS)
        outcome = ValueNotRestored;
    std::free(bytes);
    return outcome;
}

// A key the run brought into being goes once it holds nothing: no value, no sub-key.
void DeleteKeyIfEmpty(const char* appName) {
    RegKey key(OpenUninstallEntry(appName, KEY_READ));
    DWORD subKeys = 0;
    DWORD values = 0;
    if (!key.Valid() || RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        subKeys || values)
        return;
    key.Reset();
    DeleteUninstallEntry(appName);
}

// ---- One replay.

class Replay {
public:
    Replay(const TList<JournalRecord>& journal, ReplayReport* into)
        : records(journal), report(into), made(journal.Count()), settled(journal.Count()), keptAway(journal.Count()),
          cutShort(journal.Count()) {}

    bool Ready() const { return made.Ready() && settled.Ready() && keptAway.Ready() && cutShort.Ready(); }

    // False when something is left to try again.
    bool Run() {
        const Record* committed = nullptr;
        for (const Record* node = records.tail; node && !committed; node = node->prev)
            if (node->value.kind == JournalCommitted) committed = node;
        FindMadePaths(committed);
        for (const Record* node = committed ? committed->next : records.First(); node; node = node->next)
            if (cutShort.Contains(reinterpret_cast<uintptr_t>(node))) DeleteUnrecordedEmpty(node);
        for (const Record* node = records.tail; node != committed; node = node->prev) {
            Undo(node);
            if (node->value.kind != JournalApplication) report->undidChanges = true;
        }
        for (const Record* node = committed; node; node = node->prev)
            if (node->value.kind == JournalKeptAs) DeleteKept(node->value);
        return !retry;
    }

private:
    // The paths the undone part made, and in each segment the first announced file without
    // a record: the one whose creation a death may have cut short before its first record
    // (files are created in the order they are announced).
    void FindMadePaths(const Record* committed) {
        const Record* first = committed ? committed->next : records.First();
        for (const Record* node = first; node; node = node->next) {
            if (IsMaking(node->value.kind)) made.Insert(PathKey(node->value));
            if (node->value.kind == JournalKeptAs) keptAway.Insert(PathKey(node->value));
        }
        bool unmadeSeen = false;
        for (const Record* node = first; node; node = node->next) {
            const uint32_t kind = node->value.kind;
            if (kind == JournalApplication) unmadeSeen = false;
            const bool announced = kind == JournalNewFile || kind == JournalKeptFile;
            if (!announced || unmadeSeen || made.Contains(PathKey(node->value))) continue;
            unmadeSeen = true;
            // Where a file was to be replaced, only once the one there was renamed away.
            if (kind == JournalNewFile || keptAway.Contains(PathKey(node->value)))
                cutShort.Insert(reinterpret_cast<uintptr_t>(node));
        }
    }

    void Leave(const char* path, const char* why, bool tryAgain) {
        report->left.other.Add(path, why);
        retry = retry || tryAgain;
    }

    void LeaveKept(const char* path, const char* keptPath, bool tryAgain) {
        char note[MAX_PATH + 32];
        FormatText(note, sizeof note, kKeptLine, keptPath);
        report->left.kept.Add(path, note);
        retry = retry || tryAgain;
    }

    // Only the newest record of a path is compared: the older ones were the same file
    // before its bytes were written.
    void DeleteMade(const JournalRecord& record) {
        char path[MAX_PATH];
        if (!Text(record, path) || !settled.Insert(PathKey(record))) return;
        FileIdentity expected = record.identity;
        FileIdentity present;
        // The run's file is gone when another took its name: what is there is not the run's
        // (a folder or a link never is, whatever index the file system gave it again).
        if (!IsPlainFile(path) || !IdentityAt(path, &present) || present.volume != expected.volume ||
            present.index != expected.index)
            return;
        // A file the run was still writing is the run's while it is the same file.
        if (record.kind == JournalMakingFile) expected = present;
        CheckedOutcome outcome = DeleteIfUnchanged(path, expected);
        if (outcome == CheckedChanged) Leave(path, kChangedSince, false);
        if (outcome == CheckedFailed) Leave(path, kInUse, true);
    }

    // A file announced, without a record: created at most, empty, by a run that died
    // before it could record it. Done before the backward pass, so that a kept file finds
    // its place free.
    void DeleteUnrecordedEmpty(const Record* node) {
        char path[MAX_PATH];
        FileIdentity present;
        if (!cutShort.Contains(reinterpret_cast<uintptr_t>(node)) || !Text(node->value, path)) return;
        if (!IsPlainFile(path) || !IdentityAt(path, &present) || present.size != 0) return;
        if (DeleteIfUnchanged(path, present) == CheckedFailed) Leave(path, kInUse, true);
    }

    void PutKeptBack(const JournalRecord& record) {
        char path[MAX_PATH];
        char keptName[MAX_PATH];
        char keptPath[MAX_PATH];
        if (!Text(record, path) || !SecondText(record, keptName, sizeof keptName) ||
            !KeptPathOf(path, keptName, keptPath))
            return;
        FileIdentity present;
        // Still at its place (never renamed: the rename failed or never came), or back.
        if (IdentityAt(path, &present) && SameIdentity(present, record.identity)) return;
        if (!IdentityAt(keptPath, &present)) return;  // the kept file is gone: nothing to put back
        CheckedOutcome outcome = RenameIfUnchanged(keptPath, record.identity, path);
        if (outcome == CheckedDone) UnmarkKept(path);
        if (outcome == CheckedChanged || outcome == CheckedFailed)
            LeaveKept(path, keptPath, outcome == CheckedFailed);
    }

    void DeleteKept(const JournalRecord& record) {
        char path[MAX_PATH];
        char keptName[MAX_PATH];
        char keptPath[MAX_PATH];
        if (Text(record, path) && SecondText(record, keptName, sizeof keptName) &&
            KeptPathOf(path, keptName, keptPath) && DeleteIfUnchanged(keptPath, record.identity) == CheckedFailed)
            retry = true;  // a later start finishes the finished run's clean-up
    }

    // The value the run wrote goes back to what it was, while it still holds what the run
    // wrote; one changed since stays, and is named.
    void UndoValue(const Record* node) {
        const Record* snapshot = nullptr;
        char name[16384];
        char appName[MAX_PATH];
        StateBefore(node, "", &snapshot);
        if (!snapshot || !Text(snapshot->value, appName) || !appName[0] || !ValueName(node->value, name, sizeof name))
            return;
        ValueOutcome outcome = PutValueBack(node, appName, name);
        if (outcome == ValueSettled) return;
        char shown[MAX_PATH + 64];
        FormatText(shown, sizeof shown, kValueLine, appName, name[0] ? name : kDefaultValue);
        report->left.values.Add(shown, outcome == ValueChangedSince ? kValueChangedSince : kValueNotRestored);
        retry = retry || outcome == ValueNotRestored;
    }

    void Undo(const Record* node) {
        char path[MAX_PATH];
        const JournalRecord& record = node->value;
        switch (record.kind) {
            case JournalMakingFile:
            case JournalMadeFile: DeleteMade(record); break;
            case JournalKeptAs: PutKeptBack(record); break;
            case JournalNewFolder:  // only an empty one, never through a link
                if (Text(record, path)) RemoveEmptyFolderWithoutFollowing(path);
                break;
            case JournalKeyWritten: UndoValue(node); break;
            case JournalKeyAbsent: if (Text(record, path)) DeleteKeyIfEmpty(path); break;
            default: break;
        }
    }

    const TList<JournalRecord>& records;
    ReplayReport* report;
    PathSet made;
    PathSet settled;
    PathSet keptAway;
    PathSet cutShort;  // by record address
    bool retry = false;
};

// The journal's name is a digest of AppName: its first record says whose it really is.
bool BelongsTo(const TList<JournalRecord>& records, const char* appName, ReplayReport* report) {
    char named[MAX_PATH];
    const Record* first = records.First();
    if (!first || first->value.kind != JournalApplication || !Text(first->value, named) ||
        lstrcmpiA(named, appName) != 0)
        return false;
    char displayName[kPathSize];
    for (const Record* node = records.tail; node; node = node->prev)
        if (node->value.kind == JournalApplication && SecondText(node->value, displayName, sizeof displayName)) {
            CopyText(report->displayName, sizeof report->displayName, displayName);
            break;
        }
    return true;
}

// Replays what `file` holds; the outcome before the journal itself is dealt with.
ReplayOutcome ReplayFile(HANDLE file, const char* appName, ReplayReport* report) {
    JournalBytes journal;
    if (!journal.Read(file)) return ReplayUnreadable;
    // A journal without one whole segment announced nothing: nothing was begun.
    if (!journal.records.First()) return ReplayComplete;
    if (!BelongsTo(journal.records, appName, report)) return ReplayOtherApplication;
    Replay replay(journal.records, report);
    if (!replay.Ready()) return ReplayUnreadable;
    return replay.Run() ? ReplayComplete : ReplayIncomplete;
}

// The journals' folder may be trusted: it is no link, and only the administrators can
// change it (a journal is replayed elevated: whoever could write one could have files
// deleted or moved anywhere). One found otherwise is not used.
bool IsTrustedJournalFolder(const char* folder) {
    FileHandle opened(OpenWithoutFollowing(folder, READ_CONTROL | FILE_READ_ATTRIBUTES));
    if (!opened.Valid()) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;  // nothing there yet
    }
    if (IsLinkHandle(opened.Get())) return false;
    if (!SystemKeepsDescriptors()) return true;  // nothing true to read: see folder_security.h
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    bool trusted = GetSecurityInfo(opened.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                   nullptr, nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
                   OnlyAdministratorsCanChange(descriptor);
    if (descriptor) LocalFree(descriptor);
    return trusted;
}

// AppName as the registry compares it, without regard to case, in a fixed-width name.
unsigned long long AppNameDigest(const char* appName) {
    char upper[kPathSize];
    CopyText(upper, sizeof upper, appName);
    CharUpperBuffA(upper, static_cast<DWORD>(lstrlenA(upper)));
    return FileDigest(upper, std::strlen(upper));
}

}  // namespace

bool JournalPathFor(const char* appName, char* path, bool create) {
    char windows[MAX_PATH];
    char folder[MAX_PATH];
    // The system's own Windows folder, also on a terminal server, where GetWindowsDirectory
    // may give a folder of the user's.
    UINT length = GetSystemWindowsDirectoryA(windows, sizeof windows);
    unsigned long long digest = AppNameDigest(appName);
    if (length == 0 || length >= sizeof windows || !appName[0] ||
        !FormatPath(folder, sizeof folder, "%s\\%s", windows, kJournalFolder) ||
        !FormatPath(path, MAX_PATH, "%s\\%lx-%lx.jnl", folder, static_cast<unsigned long>(digest >> 32),
                    static_cast<unsigned long>(digest))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (create && !CreateFolderWithAccess(folder, AdministratorsOnlyAccess) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    if (!IsTrustedJournalFolder(folder)) {
        SetLastError(kUntrustedJournalFolder);
        return false;
    }
    return true;
}

// Attributes change no identity: neither the file index, the size nor the last write.
// Wine keeps both in the file's extended attributes.
const DWORD kKeptMark = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

void MarkKept(HANDLE file) {
    DWORD attributes = 0;
    if (ReadAttributes(file, &attributes) && !(attributes & kKeptMark))
        SetAttributesByHandle(file, attributes | kKeptMark);
}

void MarkKept(const char* keptPath) {
    FileHandle file(OpenWithoutFollowing(keptPath, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES));
    if (file.Valid()) MarkKept(file.Get());
}

void UnmarkKept(const char* path) {
    FileHandle file(OpenWithoutFollowing(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES));
    DWORD attributes = 0;
    if (file.Valid() && ReadAttributes(file.Get(), &attributes) && (attributes & kKeptMark) == kKeptMark)
        SetAttributesByHandle(file.Get(), attributes & ~kKeptMark);
}

bool KeptPathOf(const char* path, const char* keptName, char* keptPath) {
    char folder[MAX_PATH];
    if (!CopyText(folder, sizeof folder, path)) return false;
    PathRemoveFileSpecA(folder);
    return FormatPath(keptPath, MAX_PATH, "%s\\%s", folder, keptName);
}

NamedLines::NamedLines() : used(0), count(0) {
    text[0] = '\0';
}

void NamedLines::Add(const char* path, const char* note) {
    ++count;
    char line[3 * MAX_PATH];
    FormatText(line, sizeof line, kLine, path, note);
    size_t length = std::strlen(line);
    if (used + length + sizeof kMoreLines < sizeof text) {
        std::memcpy(text + used, line, length + 1);
        used += length;
    } else if (used + sizeof kMoreLines <= sizeof text &&
               (used < sizeof kMoreLines || std::strcmp(text + used - (sizeof kMoreLines - 1), kMoreLines) != 0)) {
        std::memcpy(text + used, kMoreLines, sizeof kMoreLines);
        used += sizeof kMoreLines - 1;
    }
}

void ReplayJournal(const char* path, const char* appName, ReplayReport* report) {
    // No sharing: a live run holds its journal open, so this fails for it
    // (ERROR_SHARING_VIOLATION) and succeeds after its death.
    FileHandle file(CreateFileA(path, GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.Valid()) {
        DWORD error = GetLastError();
        report->outcome = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReplayNoJournal : ReplayBusy;
        return;
    }
    report->outcome = ReplayFile(file.Get(), appName, report);
    if (report->outcome == ReplayComplete && !DeleteByHandle(file.Get())) report->outcome = ReplayIncomplete;
}

namespace {

// One heading and its lines after what `text` holds already, when there are lines.
void AppendPart(char* text, size_t size, const char* heading, const NamedLines& lines) {
    if (lines.Empty()) return;
    char part[2048];
    FormatText(part, sizeof part, heading, lines.Text());
    size_t length = std::strlen(text);
    FormatText(text + length, size - length, length ? "\n\n%s" : "%s", part);
}

}  // namespace

bool FormatLeftItems(const ReplayReport& report, char* text, size_t size) {
    const LeftItems& left = report.left;
    if (left.Empty()) return false;
    text[0] = '\0';
    if (!left.kept.Empty()) FormatText(text, size, kKeptHeading, left.kept.Text());
    AppendPart(text, size, kOtherHeading, left.other);
    AppendPart(text, size, kValuesHeading, left.values);
    if (report.outcome == ReplayIncomplete) {
        size_t length = std::strlen(text);
        FormatText(text + length, size - length, "\n\n%s", kTriedAgain);
    }
    return true;
}

bool FormatRolledBackMessage(const ReplayReport& report, char* text, size_t size) {
    if (report.outcome == ReplayUnreadable) return FormatText(text, size, kUnreadable, report.displayName), true;
    if (!report.undidChanges) return false;
    if (report.left.Empty()) return FormatText(text, size, kRolledBack, report.displayName), true;
    char left[4096];
    FormatLeftItems(report, left, sizeof left);
    FormatText(text, size, kPartlyRolledBack, report.displayName);
    size_t length = std::strlen(text);
    FormatText(text + length, size - length, "\n\n%s", left);
    return true;
}
