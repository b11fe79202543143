// The installation journal: what one run of the setup program is about to change, written
// before it changes it, so that a run that died part-way can be taken back by the next one.
// No windows.h: built natively for sanitizers and fuzzing.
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
// | Application | AppName | (names the run) |
// | NewFolder | path | removing it when empty |
// | NewFile | path | deleting it |
// | KeptFile | path, 0, name of the kept file in the same folder | renaming the kept file back |
// | KeyAbsent | AppName | deleting the uninstall key |
// | KeyPresent | AppName | (the KeyValue records after it are its values before the run) |
// | KeyValue | type (4), name size (4), name, data | setting the value again |
// | Committed | nothing | (the run succeeded: only the kept files go) |
//
// A segment whose tag, size or digest is wrong (a write cut short by the crash) ends the
// journal: it was never flushed, so nothing it announces was begun.
#pragma once

#include <cstddef>
#include <cstdint>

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
};

enum : size_t { kJournalSegmentHeader = 16, kJournalRecordHeader = 8 };

// A segment under construction: records appended in memory, then handed out whole.
class JournalSegment {
public:
    JournalSegment();
    ~JournalSegment();
    JournalSegment(const JournalSegment&) = delete;
    JournalSegment& operator=(const JournalSegment&) = delete;

    void AddText(uint32_t kind, const char* text);
    void AddKeptFile(const char* path, const char* keptName);
    void AddKeyValue(uint32_t type, const char* name, const void* data, size_t size);
    void AddEmpty(uint32_t kind);

    // The whole segment, header first; null when memory ran out (nothing usable then).
    const unsigned char* Finish(size_t* size);
    bool Empty() const { return used == kJournalSegmentHeader; }

private:
    bool Grow(size_t needed);
    unsigned char* Reserve(uint32_t kind, size_t size);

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
    const char* second;  // KeptFile: the kept name; KeyValue: the value's name
    size_t secondSize;
    const unsigned char* data;  // KeyValue: the value's bytes
    size_t dataSize;
    uint32_t valueType;  // KeyValue
};

// Reads every whole segment from the start; stops at the first damaged one. A record that
// does not fit its segment, or is malformed, ends the reading there. False when even the
// first segment is unusable or memory ran out.
bool ParseJournal(const void* data, size_t size, TList<JournalRecord>* records);

// A view's text into a zero-terminated buffer; false (and empty) when it does not fit.
bool JournalText(const char* text, size_t textSize, char* buffer, size_t bufferSize);
