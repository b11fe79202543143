// The installation journal's format: what one run of the setup program is about to change,
// written before it changes it, so that a run that died part-way can be taken back by the
// next one. The journal's writing is engine/journal.h, its replaying (the one undo)
// common/journal_replay.h. No windows.h: built natively for sanitizers and fuzzing.
//
// The file is a sequence of segments, each written whole and flushed once before the step
// it announces begins:
//
// | Offset | Width | Content |
// |---|---|---|
// | 0 | 4 | tag "IJS1" |
// | 4 | 4 | body size B |
// | 8 | 8 | FileDigest of the body |
// | 16 | B | records |
//
// Record: kind (4), size S of what follows (4), then S bytes. Texts are ANSI, without
// terminator. What each kind holds and how the rollback reads it:
//
// | Kind | Content | Taken back by |
// |---|---|---|
// | Application | AppName, 0, DisplayName | (names the run) |
// | NewFolder | path | removing it while it is still a folder (not a link) and empty |
// | NewFile | path | (announced: a MadeFile follows once it is made) |
// | KeptFile | path, 0, name of the kept file in the same folder | (announced: a KeptAs follows) |
// | MakingFile | identity (28), path | deleting it while it is still the file created (volume and index; size and time 0) |
// | MadeFile | identity (28), path | deleting it while it is still the file made, bytes included |
// | KeptAs | identity (28), path, 0, kept name | renaming it back while it is unchanged and the path free |
// | KeyAbsent | AppName | deleting the uninstall key once it holds nothing |
// | KeyPresent | AppName | (the KeyValue records after it are its values before the run) |
// | KeyValue | type (4), name size (4), name, data | (the value before the run, for KeyWritten) |
// | KeyWritten | as KeyValue; type 0xFFFFFFFF: deleted | putting the value before the run back while it still holds this |
// | Committed | nothing | (the run succeeded: only the kept files go) |
//
// A KeyWritten record is written just before the run sets (or deletes) a value of the
// uninstall key, without a flush; the state before it is the newest KeyAbsent or
// KeyPresent with its KeyValue records before it. A KeyAbsent key is deleted only once it
// holds nothing.
//
// A file is made in two records: MakingFile as soon as it is created (still empty), then
// MadeFile once its bytes are written; the newest record of a path is the one compared.
// An identity is the volume serial (4), file index (8), size (8) and last-write time (8).
//
// The announcements (a plan's segment) are flushed before their step begins: a kept name
// is on the disk before any file takes it. A MadeFile or KeptAs record is written as the
// file is made or just before it is renamed, without a flush of its own: a killed process
// loses no written byte, and a record lost with the power only leaves its file where it
// is (never deleted unchecked).
//
// A segment whose tag, size or digest is wrong (a write cut short by the crash) ends the
// journal: nothing after it is read, and no run appends to a journal it did not create.
#pragma once

#include <cstddef>
#include <cstdint>

#include "file_identity.h"
#include "list.h"

enum JournalRecordKind : uint32_t {
    JournalApplication = 1,
    JournalNewFolder = 2,
    JournalNewFile = 3,
    JournalKeptFile = 4,
    JournalKeyAbsent = 5,
    JournalKeyPresent = 6,
    JournalKeyValue = 7,
    JournalCommitted = 8,
    JournalMadeFile = 9,
    JournalKeptAs = 10,
    JournalMakingFile = 11,
    JournalKeyWritten = 12,
};

// The type of a KeyWritten record for a value the run deleted.
enum : uint32_t { kJournalValueDeleted = 0xFFFFFFFFu };

// A record that carries a value of the uninstall key (type, name, data).
inline bool JournalKindValued(uint32_t kind) {
    return kind == JournalKeyValue || kind == JournalKeyWritten;
}

// A record that carries an identity before its texts.
inline bool JournalKindIdentified(uint32_t kind) {
    return kind == JournalMadeFile || kind == JournalKeptAs || kind == JournalMakingFile;
}

enum : size_t { kJournalSegmentHeader = 16, kJournalRecordHeader = 8 };

// A segment under construction: records appended in memory, then handed out whole.
class JournalSegment {
public:
    JournalSegment();
    ~JournalSegment();
    JournalSegment(const JournalSegment&) = delete;
    JournalSegment& operator=(const JournalSegment&) = delete;

    void AddText(uint32_t kind, const char* text);
    // `text`, a zero, then `second`.
    void AddPair(uint32_t kind, const char* text, const char* second);
    void AddKeptFile(const char* path, const char* keptName) { AddPair(JournalKeptFile, path, keptName); }
    // An identity, then `text` (and a zero and `second` when it is not null).
    void AddIdentified(uint32_t kind, const FileIdentity& identity, const char* text, const char* second);
    void AddKeyValue(uint32_t type, const char* name, const void* data, size_t size) {
        AddValued(JournalKeyValue, type, name, data, size);
    }
    void AddKeyWritten(uint32_t type, const char* name, const void* data, size_t size) {
        AddValued(JournalKeyWritten, type, name, data, size);
    }
    void AddEmpty(uint32_t kind);

    // The whole segment, header first; null when memory ran out (nothing usable then).
    const unsigned char* Finish(size_t* size);
    bool Empty() const { return used == kJournalSegmentHeader; }

private:
    void AddValued(uint32_t kind, uint32_t type, const char* name, const void* data, size_t size);
    bool Grow(size_t needed);
    unsigned char* Reserve(uint32_t kind, size_t size);
    void Fill(unsigned char* content, const char* text, const char* second);

    unsigned char* bytes;
    size_t used;
    size_t capacity;
    bool failed;
};

// One record as read back: views into the journal's bytes, valid while they live.
struct JournalRecord {
    uint32_t kind;
    const char* text;  // the path or name (not terminated)
    size_t textSize;
    const char* second;  // Application: DisplayName; KeptFile, KeptAs: the kept name; KeyValue, KeyWritten: the value's name
    size_t secondSize;
    const unsigned char* data;  // KeyValue, KeyWritten: the value's bytes
    size_t dataSize;
    uint32_t valueType;  // KeyValue, KeyWritten
    FileIdentity identity;  // MadeFile, KeptAs
};

// The body size a segment header announces; false when the header is not a segment's.
bool JournalSegmentBodySize(const unsigned char* header, uint32_t* bodySize);
// Appends the records of one segment, its header and its body apart; false, with nothing
// appended, when the digest or a record is wrong.
bool ParseJournalSegment(const unsigned char* header, const unsigned char* body, TList<JournalRecord>* records);

// Reads every whole segment from the start; stops at the first damaged one. A record that
// does not fit its segment, or is malformed, ends the reading there. False when even the
// first segment is unusable or memory ran out.
bool ParseJournal(const void* data, size_t size, TList<JournalRecord>* records);

// A view's text into a zero-terminated buffer; false (and empty) when it does not fit.
bool JournalText(const char* text, size_t textSize, char* buffer, size_t bufferSize);
