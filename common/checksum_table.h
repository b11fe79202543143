// The checksum table (resource RT_DATA "5002"): what the packer knew of the setup's data,
// so the setup program can tell a damaged download before it installs anything. Little-
// endian, no alignment:
//     0   "SUMS"                  format tag
//     4   version (32 bits)       1
//     8   count (32 bits)         digests that follow: the description's file count
//    12   description (64 bits)   digest of the setup description resource
//    20   uninstaller (64 bits)   digest of the uninstaller resource (RT_EXECUTABLE 210)
//    28   count digests (64 bits each), one per file in payload order
// One definition for the packer, which writes it, and the setup program, which reads it.
#pragma once

#include <cstddef>
#include <cstdint>

enum : size_t { kChecksumTableHeaderSize = 28 };
enum : uint32_t { kChecksumTableVersion = 1 };

// 28 + 8 x count bytes.
uint64_t ChecksumTableSize(uint32_t count);

// The digests of what the setup program carries besides its files.
struct CarriedDigests {
    uint64_t description;
    uint64_t uninstaller;
};

// Hands the table to `sink` in pieces; stops and returns false as soon as the sink does.
using ChecksumSink = bool (*)(void* context, const void* bytes, size_t size);
bool WriteChecksumTableTo(const CarriedDigests& carried, const uint64_t* fileDigests, uint32_t count,
                          ChecksumSink sink, void* context);

enum class ChecksumTableStatus {
    Sound,
    UnknownFormat,  // shorter than the header, another tag or another version
    WrongCount,     // not one digest per file of the description
    WrongSize,      // shorter or longer than its count says
};

// A read table; `digests` points into the bytes it was read from.
struct ChecksumTable {
    uint32_t count;
    CarriedDigests carried;
    const unsigned char* digests;
};

// Reads a table of `size` bytes that must hold one digest for each of `fileCount` files.
// Anything but Sound leaves `table` untouched. Never reads past `size`.
ChecksumTableStatus ReadChecksumTable(const void* data, size_t size, uint32_t fileCount,
                                      ChecksumTable* table);

// The digest of file `index` (below `table.count`).
uint64_t FileDigestAt(const ChecksumTable& table, uint32_t index);
