// XXH3 from libxxhash-dev's single header, compiled into this file alone (XXH_INLINE_ALL),
// so the cross-compiled programs and the native packer hash with the same code.
#include "file_digest.h"

#include <new>

#define XXH_INLINE_ALL
#include "xxhash.h"

static_assert(sizeof(XXH3_state_t) <= FileDigestStream::kStateSize, "room for the hash's state");
static_assert(alignof(XXH3_state_t) <= 64, "the hash's state alignment");

uint64_t FileDigest(const void* bytes, size_t size) { return XXH3_64bits(bytes, size); }

namespace {
XXH3_state_t* StateOf(unsigned char* storage) { return reinterpret_cast<XXH3_state_t*>(storage); }
}  // namespace

FileDigestStream::FileDigestStream() {
    XXH3_64bits_reset(new (state) XXH3_state_t);
}

void FileDigestStream::Add(const void* bytes, size_t size) {
    XXH3_64bits_update(StateOf(state), bytes, size);
}

uint64_t FileDigestStream::Digest() const {
    return XXH3_64bits_digest(reinterpret_cast<const XXH3_state_t*>(state));
}
