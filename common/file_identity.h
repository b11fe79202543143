// What tells one file from another that later takes its name: its volume and file
// index, and what a change to its bytes moves (size, last-write time). Recorded when a
// file is made or kept aside, compared before it is deleted or put back.
// No windows.h: the journal's byte format carries it.
#pragma once

#include <cstdint>

#include "little_endian.h"

struct FileIdentity {
    uint32_t volume;     // the volume's serial number
    uint64_t index;      // the file's index on that volume
    uint64_t size;
    uint64_t lastWrite;  // FILETIME, 100 ns since 1601
};

enum : uint32_t { kFileIdentityBytes = 28 };

inline bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
    return a.volume == b.volume && a.index == b.index && a.size == b.size && a.lastWrite == b.lastWrite;
}

inline void WriteFileIdentity(unsigned char* bytes, const FileIdentity& identity) {
    WriteLittleEndian32(bytes, identity.volume);
    WriteLittleEndian64(bytes + 4, identity.index);
    WriteLittleEndian64(bytes + 12, identity.size);
    WriteLittleEndian64(bytes + 20, identity.lastWrite);
}

inline FileIdentity ReadFileIdentity(const unsigned char* bytes) {
    FileIdentity identity;
    identity.volume = ReadLittleEndian32(bytes);
    identity.index = ReadLittleEndian64(bytes + 4);
    identity.size = ReadLittleEndian64(bytes + 12);
    identity.lastWrite = ReadLittleEndian64(bytes + 20);
    return identity;
}
