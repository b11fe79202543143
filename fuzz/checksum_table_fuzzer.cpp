// Feeds arbitrary bytes to the checksum table reader, with the description's file count
// taken from the input's first byte; an accepted table must lie inside the input and
// survive a write-and-read round trip with the same digests.
#include <cstdint>
#include <string>
#include <vector>

#include "../tests/support/string_sink.h"
#include "checksum_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint32_t fileCount = data[0];
    ChecksumTable table = {};
    if (ReadChecksumTable(data + 1, size - 1, fileCount, &table) != ChecksumTableStatus::Sound) return 0;
    if (table.count != fileCount || ChecksumTableSize(table.count) != size - 1) __builtin_trap();

    std::vector<uint64_t> digests;
    for (uint32_t i = 0; i < table.count; ++i) digests.push_back(FileDigestAt(table, i));
    std::string rewritten;
    WriteChecksumTableTo(table.carried, digests.data(), table.count, AppendToString, &rewritten);
    if (rewritten != std::string(reinterpret_cast<const char*>(data) + 1, size - 1)) __builtin_trap();
    return 0;
}
