// Feeds arbitrary bytes to the installation journal reader; what it accepts must stay
// inside the input and survive a write-and-read round trip record for record. Half of the
// inputs get their segments' digests made anew first, so that mutations reach the records
// instead of stopping at the digest.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "file_digest.h"
#include "install_journal.h"
#include "little_endian.h"

namespace {

// A part of zero size counts as inside whatever its pointer, null included; any other part must
// lie wholly within [data, data + total).
bool Inside(const void* part, size_t size, const uint8_t* data, size_t total) {
    const uint8_t* start = static_cast<const uint8_t*>(part);
    return !size || (start >= data && start + size <= data + total);
}

// A null text becomes an empty string, so a record with no text and one with an empty text compare
// equal in the round trip.
std::string Text(const char* text, size_t size) {
    return text ? std::string(text, size) : std::string();
}

// Walks the segments from the start: each header is kJournalSegmentHeader bytes, with the body
// length at offset 4 and a 64-bit digest at offset 8, which is rewritten over that body. The walk
// stops at the first header whose body would run past the end, leaving the rest untouched.
void Redigest(std::vector<uint8_t>* bytes) {
    size_t offset = 0;
    // The loop condition keeps size minus offset at least one header long, so the subtraction
    // below cannot wrap.
    while (bytes->size() - offset >= kJournalSegmentHeader) {
        uint8_t* header = bytes->data() + offset;
        uint32_t body = ReadLittleEndian32(header + 4);
        if (body > bytes->size() - offset - kJournalSegmentHeader) return;
        WriteLittleEndian64(header + 8, FileDigest(header + kJournalSegmentHeader, body));
        offset += kJournalSegmentHeader + body;
    }
}

int Check(const uint8_t* data, size_t size);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte only chooses the mode and is never part of the journal: even bytes pass the
    // rest as given, odd ones get it redigested first.
    if (!(data[0] & 1)) return Check(data + 1, size - 1);
    // The input is const, so the digests are rewritten in a copy.
    std::vector<uint8_t> signed_(data + 1, data + size);
    Redigest(&signed_);
    return Check(signed_.data(), signed_.size());
}

namespace {

int Check(const uint8_t* data, size_t size) {
    TList<JournalRecord> records;
    if (!ParseJournal(data, size, &records)) return 0;

    // Every accepted record is written into a fresh segment, whose finished bytes must parse back
    // to the same records.
    JournalSegment segment;
    for (auto* node = records.First(); node; node = node->next) {
        const JournalRecord& r = node->value;
        if (!Inside(r.text, r.textSize, data, size) || !Inside(r.second, r.secondSize, data, size) ||
            !Inside(r.data, r.dataSize, data, size))
            __builtin_trap();
        // Texts with a zero inside cannot be written back as texts; such journals stop here.
        if (std::memchr(r.text ? r.text : "", 0, r.textSize) ||
            std::memchr(r.second ? r.second : "", 0, r.secondSize))
            return 0;
        std::string text = Text(r.text, r.textSize), second = Text(r.second, r.secondSize);
        // Stays null when the record had no second text, so a record without one is written back
        // with AddIdentified's null pair or with AddText, not as a pair with an empty second text.
        const char* paired = r.second ? second.c_str() : nullptr;
        // Key records are rebuilt from their value type, second text and data; their first text is
        // not passed.
        if (r.kind == JournalKeyValue) segment.AddKeyValue(r.valueType, second.c_str(), r.data, r.dataSize);
        else if (r.kind == JournalKeyWritten) segment.AddKeyWritten(r.valueType, second.c_str(), r.data, r.dataSize);
        else if (JournalKindIdentified(r.kind)) segment.AddIdentified(r.kind, r.identity, text.c_str(), paired);
        else if (paired) segment.AddPair(r.kind, text.c_str(), paired);
        else segment.AddText(r.kind, text.c_str());
    }
    size_t rewrittenSize = 0;
    const unsigned char* rewritten = segment.Finish(&rewrittenSize);
    TList<JournalRecord> again;
    // The rewritten journal must parse and give exactly as many records as the input did.
    if (!rewritten || !ParseJournal(rewritten, rewrittenSize, &again) || again.Count() != records.Count())
        __builtin_trap();
    // Records are compared in order by kind, both texts, data size and, for identified kinds,
    // identity.
    for (auto *a = records.First(), *b = again.First(); a && b; a = a->next, b = b->next) {
        if (a->value.kind != b->value.kind || Text(a->value.text, a->value.textSize) != Text(b->value.text, b->value.textSize) ||
            Text(a->value.second, a->value.secondSize) != Text(b->value.second, b->value.secondSize) ||
            a->value.dataSize != b->value.dataSize ||
            (JournalKindIdentified(a->value.kind) && !SameIdentity(a->value.identity, b->value.identity)))
            __builtin_trap();
    }
    return 0;
}

}  // namespace
