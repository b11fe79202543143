// Splits arbitrary bytes into five paths and composes the self-removal batch from them:
// the text must stay inside its buffer and, when composed, be terminated where it says.
#include <cstdint>
#include <cstring>
#include <string>

#include "self_delete_batch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[5];
    size_t part = 0;
    for (char c : input) {
        if (c == '\n' && part < 4) ++part;
        else if (c) parts[part] += c;
    }
    bool withFolder = !parts[1].empty();
    SelfDeleteBatchPaths paths{parts[0].c_str(), withFolder ? parts[1].c_str() : nullptr,
                               parts[2].c_str(), parts[3].c_str(), parts[4].c_str()};
    // Exact-size buffers, so a write past the end is caught by the sanitizer.
    for (size_t bufferSize : {size_t(kSelfDeleteBatchSize), size_t(64), size_t(1)}) {
        std::string buffer(bufferSize, '\x7f');
        size_t length = ComposeSelfDeleteBatch(&buffer[0], bufferSize, paths);
        if (length >= bufferSize || std::strlen(buffer.c_str()) != length) __builtin_trap();
    }
    return 0;
}
