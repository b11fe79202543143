// Writing and reading the installation journal's bytes; no Windows headers.
#include "install_journal.h"

#include <cstdlib>
#include <cstring>

#include "file_digest.h"
#include "little_endian.h"

namespace {

// Finish writes this tag and JournalSegmentBodySize checks it; it is the first 4 header bytes.
const unsigned char kSegmentTag[4] = {'I', 'J', 'S', '1'};
// Grow doubles from this size: a segment needing 9000 bytes goes through 4096 and 8192 to 16384.
const size_t kFirstCapacity = 4096;

// A null text counts as empty, so the Add methods write a zero-length text for it.
size_t TextLength(const char* text) {
    return text ? std::strlen(text) : 0;
}

// One record of `body`, or false when it does not fit or is malformed for its kind.
bool ReadRecord(const unsigned char* body, size_t size, size_t* offset, JournalRecord* record) {
    // The remaining bytes are compared rather than offset plus header, so no sum can wrap. With
    // size 20 and offset 16, only 4 bytes are left, fewer than 8, so the read fails.
    if (size - *offset < kJournalRecordHeader) return false;
    const unsigned char* header = body + *offset;
    uint32_t length = ReadLittleEndian32(header + 4);
    // Comparing with what remains keeps a 32-bit length near UINT32_MAX from wrapping past the
    // body's end.
    if (length > size - *offset - kJournalRecordHeader) return false;
    std::memset(record, 0, sizeof *record);
    record->kind = ReadLittleEndian32(header);
    const char* content = reinterpret_cast<const char*>(header + kJournalRecordHeader);
    *offset += kJournalRecordHeader + length;
    // Valued content is type (4), name size (4), name, then data. With length 20 and name size 5,
    // the data is 7 bytes.
    if (JournalKindValued(record->kind)) {
        if (length < 8) return false;
        uint32_t nameSize = ReadLittleEndian32(header + 12);
        if (nameSize > length - 8) return false;
        record->valueType = ReadLittleEndian32(header + 8);
        record->second = content + 8;
        record->secondSize = nameSize;
        record->data = reinterpret_cast<const unsigned char*>(content + 8 + nameSize);
        record->dataSize = length - 8 - nameSize;
        return true;
    }
    if (JournalKindIdentified(record->kind)) {
        if (length < kFileIdentityBytes) return false;
        record->identity = ReadFileIdentity(header + kJournalRecordHeader);
        content += kFileIdentityBytes;
        length -= kFileIdentityBytes;
    }
    record->text = content;
    record->textSize = length;
    // KeptFile and KeptAs must hold a zero between path and kept name. An Application record may
    // lack it and keeps its whole text as AppName.
    const bool paired = record->kind == JournalKeptFile || record->kind == JournalKeptAs;
    if (!paired && record->kind != JournalApplication) return true;
    // For content "App\0Name" of length 8, textSize becomes 3 and second is "Name" with size 4.
    const void* zero = std::memchr(content, 0, length);
    if (!zero) return !paired;  // an application record may name no DisplayName
    record->textSize = static_cast<const char*>(zero) - content;
    record->second = content + record->textSize + 1;
    record->secondSize = length - record->textSize - 1;
    return true;
}

// Appends the records of one segment body; false when one is malformed.
bool ReadBody(const unsigned char* body, size_t size, TList<JournalRecord>* records) {
    // The body must end exactly on a record boundary. Any 1 to 7 trailing bytes fail ReadRecord,
    // and the segment is refused.
    size_t offset = 0;
    while (offset < size) {
        JournalRecord record;
        if (!ReadRecord(body, size, &offset, &record)) return false;
        if (!records->Append(&record)) return false;
    }
    return true;
}

}  // namespace

// used starts past the 16-byte header, which Finish fills in. bytes stays null until the first
// Grow.
JournalSegment::JournalSegment() : bytes(nullptr), used(kJournalSegmentHeader), capacity(0), failed(false) {}

JournalSegment::~JournalSegment() {
    std::free(bytes);
}

bool JournalSegment::Grow(size_t needed) {
    if (needed <= capacity) return true;
    size_t grown = capacity ? capacity : kFirstCapacity;
    while (grown < needed) grown *= 2;
    // When realloc fails, the old block stays allocated and owned, so the destructor still frees
    // it.
    unsigned char* larger = static_cast<unsigned char*>(std::realloc(bytes, grown));
    if (!larger) return false;
    bytes = larger;
    capacity = grown;
    return true;
}

// After one failure every later record is dropped, and Finish returns null, so no segment goes out
// with a record missing. The body size and each record's size are 32-bit fields, hence the
// UINT32_MAX limits. The returned pointer lasts only until the next Reserve, since realloc may
// move the block.
unsigned char* JournalSegment::Reserve(uint32_t kind, size_t size) {
    if (failed) return nullptr;
    size_t needed = used + kJournalRecordHeader + size;
    if (size > UINT32_MAX || needed < used || needed > UINT32_MAX || !Grow(needed)) {
        failed = true;
        return nullptr;
    }
    unsigned char* record = bytes + used;
    WriteLittleEndian32(record, kind);
    WriteLittleEndian32(record + 4, static_cast<uint32_t>(size));
    used = needed;
    return record + kJournalRecordHeader;
}

void JournalSegment::AddText(uint32_t kind, const char* text) {
    size_t length = TextLength(text);
    unsigned char* content = Reserve(kind, length);
    if (content && length) std::memcpy(content, text, length);
}

// The caller must have reserved room for text, and, when second is not null, a zero and second.
void JournalSegment::Fill(unsigned char* content, const char* text, const char* second) {
    size_t textLength = TextLength(text);
    if (textLength) std::memcpy(content, text, textLength);
    if (!second) return;
    content[textLength] = 0;
    size_t secondLength = TextLength(second);
    if (secondLength) std::memcpy(content + textLength + 1, second, secondLength);
}

// A null second becomes "", so the zero that ReadRecord requires for paired kinds is always
// written.
void JournalSegment::AddPair(uint32_t kind, const char* text, const char* second) {
    unsigned char* content = Reserve(kind, TextLength(text) + 1 + TextLength(second));
    if (content) Fill(content, text, second ? second : "");
}

void JournalSegment::AddIdentified(uint32_t kind, const FileIdentity& identity, const char* text,
                                   const char* second) {
    // For "a.txt" with kept name "b", the size is kFileIdentityBytes + 5 + 1 + 1.
    size_t size = kFileIdentityBytes + TextLength(text) + (second ? 1 + TextLength(second) : 0);
    unsigned char* content = Reserve(kind, size);
    if (!content) return;
    WriteFileIdentity(content, identity);
    Fill(content + kFileIdentityBytes, text, second);
}

void JournalSegment::AddValued(uint32_t kind, uint32_t type, const char* name, const void* data, size_t size) {
    size_t nameLength = TextLength(name);
    // Catches the sum wrapping around before Reserve adds 8 and checks the 32-bit limits.
    if (nameLength + size < size) {
        failed = true;
        return;
    }
    unsigned char* content = Reserve(kind, 8 + nameLength + size);
    if (!content) return;
    WriteLittleEndian32(content, type);
    WriteLittleEndian32(content + 4, static_cast<uint32_t>(nameLength));
    if (nameLength) std::memcpy(content + 8, name, nameLength);
    if (size) std::memcpy(content + 8 + nameLength, data, size);
}

// Gives an 8-byte record whose size field is 0, the form a Committed record takes.
void JournalSegment::AddEmpty(uint32_t kind) {
    Reserve(kind, 0);
}

const unsigned char* JournalSegment::Finish(size_t* size) {
    // Grow(used) also allocates when no record was added, so an empty segment still comes out as a
    // 16-byte header. The buffer stays valid until the next Add or destruction.
    if (failed || !Grow(used)) return nullptr;
    size_t body = used - kJournalSegmentHeader;
    std::memcpy(bytes, kSegmentTag, sizeof kSegmentTag);
    WriteLittleEndian32(bytes + 4, static_cast<uint32_t>(body));
    WriteLittleEndian64(bytes + 8, FileDigest(bytes + kJournalSegmentHeader, body));
    *size = used;
    return bytes;
}

// The caller must supply 16 readable bytes. The size is read even when the tag does not match.
bool JournalSegmentBodySize(const unsigned char* header, uint32_t* bodySize) {
    *bodySize = ReadLittleEndian32(header + 4);
    return std::memcmp(header, kSegmentTag, sizeof kSegmentTag) == 0;
}

bool ParseJournalSegment(const unsigned char* header, const unsigned char* body, TList<JournalRecord>* records) {
    uint32_t size = ReadLittleEndian32(header + 4);
    // The body's digest is checked before any record is read. The caller must have checked that
    // size bytes of body are there.
    if (ReadLittleEndian64(header + 8) != FileDigest(body, size)) return false;
    // Records go into a list of their own, and are given to the caller only after the whole body
    // has parsed.
    TList<JournalRecord> segment;
    if (!ReadBody(body, size, &segment)) return false;
    records->TakeAllFrom(&segment);
    return true;
}

// A 100-byte file holding a segment with a 40-byte body (56 bytes), then 44 bytes with a wrong
// tag, yields that one segment's records and true.
bool ParseJournal(const void* data, size_t size, TList<JournalRecord>* records) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    records->Clear();
    size_t offset = 0;
    bool any = false;
    while (bytes && size - offset >= kJournalSegmentHeader) {
        const unsigned char* header = bytes + offset;
        uint32_t body = 0;
        if (!JournalSegmentBodySize(header, &body) || body > size - offset - kJournalSegmentHeader ||
            !ParseJournalSegment(header, header + kJournalSegmentHeader, records))
            break;
        offset += kJournalSegmentHeader + body;
        any = true;
    }
    return any;
}

bool JournalText(const char* text, size_t textSize, char* buffer, size_t bufferSize) {
    if (bufferSize == 0) return false;
    buffer[0] = '\0';
    // The buffer is always left terminated, and empty on failure. Text with an embedded zero is
    // refused, as is text of bufferSize bytes or more: 260 bytes into a 260-byte buffer fails.
    if (textSize >= bufferSize || (textSize && std::memchr(text, 0, textSize))) return false;
    if (textSize) std::memcpy(buffer, text, textSize);
    buffer[textSize] = '\0';
    return true;
}
