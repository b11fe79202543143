// The digest the checksum table keeps for each file of the payload: the 64-bit XXH3 hash
// (seed 0) of the file's bytes. No windows.h: the packer computes it too, on any system.
#pragma once

#include <cstddef>
#include <cstdint>

uint64_t FileDigest(const void* bytes, size_t size);

// The same digest over bytes that arrive in pieces, as the packer reads its sources.
class FileDigestStream {
public:
    FileDigestStream();
    void Add(const void* bytes, size_t size);
    uint64_t Digest() const;

    enum : size_t { kStateSize = 640 };

private:
    alignas(64) unsigned char state[kStateSize];  // the hash's own state, opaque here
};

#if defined(__i386__) && !defined(__SSE2__)
// Built for processors without SSE2, FileDigest runs the hash's plain code; this is the
// same digest with SSE2 code, about seven times faster (16 against 2.4 GB/s under Wine),
// for the caller to take where the processor has SSE2 (file_digest_sse2.cpp).
#define FILE_DIGEST_HAS_SSE2_FORM 1
uint64_t FileDigestSse2(const void* bytes, size_t size);
#endif
