// The SSE2 form of the file digest for 32-bit programs built without SSE2: only this
// file's functions are compiled for SSE2 (the target pragma comes after every system
// header, so no shared inline code gets SSE2 instructions); callers take it only where the
// processor has SSE2.
#include "file_digest.h"

#ifdef FILE_DIGEST_HAS_SSE2_FORM
#include <assert.h>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#pragma GCC push_options
#pragma GCC target("sse2")
#include <emmintrin.h>
#define XXH_INLINE_ALL
#define XXH_VECTOR 1  // XXH_SSE2: the pragma does not define __SSE2__, which the header looks for
#include "xxhash.h"
static_assert(XXH_VECTOR == XXH_SSE2, "the SSE2 code of the hash");

uint64_t FileDigestSse2(const void* bytes, size_t size) { return XXH3_64bits(bytes, size); }
#pragma GCC pop_options
#endif
