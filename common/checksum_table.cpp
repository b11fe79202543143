// Writing and reading the checksum table's bytes; no Windows headers, so it also builds
// natively for sanitizers and fuzzing.
#include "checksum_table.h"

#include <cstring>

#include "little_endian.h"

namespace {

// The four bytes every table opens with; ReadChecksumTable compares them before it trusts the
// version or the count.
const unsigned char kTag[4] = {'S', 'U', 'M', 'S'};

}  // namespace

uint64_t ChecksumTableSize(uint32_t count) {
    // Widened before multiplying, so the largest count, 4294967295, gives 28 + 34359738360 bytes
    // without wrapping.
    return kChecksumTableHeaderSize + 8 * static_cast<uint64_t>(count);
}

bool WriteChecksumTableTo(const CarriedDigests& carried, const uint64_t* fileDigests, uint32_t count,
                          ChecksumSink sink, void* context) {
    // The header goes to the sink as one 28-byte piece, then each digest as its own 8-byte piece,
    // in payload order.
    unsigned char header[kChecksumTableHeaderSize];
    std::memcpy(header, kTag, sizeof kTag);
    WriteLittleEndian32(header + 4, kChecksumTableVersion);
    WriteLittleEndian32(header + 8, count);
    WriteLittleEndian64(header + 12, carried.description);
    WriteLittleEndian64(header + 20, carried.uninstaller);
    if (!sink(context, header, sizeof header)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char digest[8];
        WriteLittleEndian64(digest, fileDigests[i]);
        if (!sink(context, digest, sizeof digest)) return false;
    }
    return true;
}

ChecksumTableStatus ReadChecksumTable(const void* data, size_t size, uint32_t fileCount,
                                      ChecksumTable* table) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (size < kChecksumTableHeaderSize || std::memcmp(bytes, kTag, sizeof kTag) != 0 ||
        ReadLittleEndian32(bytes + 4) != kChecksumTableVersion)
        return ChecksumTableStatus::UnknownFormat;
    uint32_t count = ReadLittleEndian32(bytes + 8);
    // The count is checked before the size, so a table written for another payload is told apart
    // from a cut or padded one.
    if (count != fileCount) return ChecksumTableStatus::WrongCount;
    // With 3 files only exactly 28 + 24 = 52 bytes pass; one byte more or less is WrongSize.
    if (size != ChecksumTableSize(count)) return ChecksumTableStatus::WrongSize;
    table->count = count;
    table->carried.description = ReadLittleEndian64(bytes + 12);
    table->carried.uninstaller = ReadLittleEndian64(bytes + 20);
    // Not copied: the digests stay readable only while the caller's bytes live.
    table->digests = bytes + kChecksumTableHeaderSize;
    return ChecksumTableStatus::Sound;
}

uint64_t FileDigestAt(const ChecksumTable& table, uint32_t index) {
    // Within the bytes for any index below count, which the size check above guarantees.
    return ReadLittleEndian64(table.digests + 8 * static_cast<size_t>(index));
}
