// Unsigned 16-, 32- and 64-bit little-endian words of the byte formats, independent of the host.
#pragma once

#include <cstdint>

// Byte 0 is the low byte, so bytes {0x34, 0x12} read as 0x1234; both bytes are promoted to int
// before the shift, so the high byte keeps its bits until the final cast.
inline uint16_t ReadLittleEndian16(const unsigned char* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Only the low 16 bits of `value` are stored; any higher bits are dropped without a check.
inline void WriteLittleEndian16(unsigned char* bytes, uint32_t value) {
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
}

inline uint32_t ReadLittleEndian32(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

inline void WriteLittleEndian32(unsigned char* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline uint64_t ReadLittleEndian64(const unsigned char* bytes) {
    // The high word is widened to 64 bits before the shift; shifting a 32-bit value by 32 would be
    // undefined.
    return ReadLittleEndian32(bytes) | static_cast<uint64_t>(ReadLittleEndian32(bytes + 4)) << 32;
}

inline void WriteLittleEndian64(unsigned char* bytes, uint64_t value) {
    WriteLittleEndian32(bytes, static_cast<uint32_t>(value));
    WriteLittleEndian32(bytes + 4, static_cast<uint32_t>(value >> 32));
}
