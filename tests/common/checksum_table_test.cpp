// The checksum table's byte layout and its refusals, and the file digest it stores: the
// published XXH3 values, the same digest in pieces, and the SSE2 form against the plain one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "checksum_table.h"
#include "file_digest.h"
#include "string_sink.h"

namespace {

// Writes through WriteChecksumTableTo into a string with the AppendToString sink. If the write
// fails, EXPECT_TRUE records it but whatever bytes were appended are still returned, so the
// callers' size or content checks fail too.
std::string Compose(const CarriedDigests& carried, const std::vector<uint64_t>& digests) {
    std::string bytes;
    EXPECT_TRUE(WriteChecksumTableTo(carried, digests.data(), static_cast<uint32_t>(digests.size()),
                                     AppendToString, &bytes));
    return bytes;
}

// Deterministic filler from a linear congruential step. The seed is multiplied and offset by 1, so
// seed 0 still starts from state 1. Each byte keeps bits 16 to 23 of the state, and each size gets
// its own seed, so no two sizes share a prefix.
std::string Pattern(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

// Tag "SUMS", then version 1 and count 2 as little-endian 32-bit words, then the description and
// uninstaller digests, then one digest per file, each as 8 little-endian bytes: 12 + 2×8 + 2×8 =
// 44.
TEST(ChecksumTable, LayoutIsTagVersionCountDescriptionUninstallerThenOneDigestPerFile) {
    const std::string bytes = Compose({0x1122334455667788ull, 0x99AABBCCDDEEFF00ull},
                                      {0x0102030405060708ull, 0xA0B0C0D0E0F00010ull});
    // The size function must agree with what is written, because readers compare lengths against
    // it.
    ASSERT_EQ(ChecksumTableSize(2), bytes.size());
    EXPECT_EQ(44u, bytes.size());
    const std::string expected(
        "SUMS" "\x01\x00\x00\x00" "\x02\x00\x00\x00"
        "\x88\x77\x66\x55\x44\x33\x22\x11"
        "\x00\xFF\xEE\xDD\xCC\xBB\xAA\x99"
        "\x08\x07\x06\x05\x04\x03\x02\x01"
        "\x10\x00\xF0\xE0\xD0\xC0\xB0\xA0", 44);
    EXPECT_EQ(expected, bytes);
}

TEST(ChecksumTable, ReadsBackWhatWasWritten) {
    std::vector<uint64_t> digests;
    // Multiplying by i+1 gives 1000 distinct values that use all 64 bits, so a swapped, shifted or
    // truncated digest fails the loop.
    for (uint32_t i = 0; i < 1000; ++i) digests.push_back(0x9E3779B97F4A7C15ull * (i + 1));
    const std::string bytes = Compose({42, 43}, digests);
    ChecksumTable table = {};
    ASSERT_EQ(ChecksumTableStatus::Sound, ReadChecksumTable(bytes.data(), bytes.size(), 1000, &table));
    EXPECT_EQ(1000u, table.count);
    EXPECT_EQ(42u, table.carried.description);
    EXPECT_EQ(43u, table.carried.uninstaller);
    for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(digests[i], FileDigestAt(table, i)) << i;
}

TEST(ChecksumTable, ATableWithoutFilesHoldsTheHeaderAlone) {
    // With no files the table is the tag, version, count and the two carried digests, and it still
    // reads as Sound.
    const std::string bytes = Compose({7, 8}, {});
    ChecksumTable table = {};
    ASSERT_EQ(ChecksumTableStatus::Sound, ReadChecksumTable(bytes.data(), bytes.size(), 0, &table));
    EXPECT_EQ(0u, table.count);
    EXPECT_EQ(7u, table.carried.description);
}

// The check order shows in the cases. Tag and version give UnknownFormat first. The count in the
// header is then compared with the caller's count, giving WrongCount. Only after that is the exact
// byte length checked, which gives WrongSize even for a table that holds the header alone.
TEST(ChecksumTable, RefusesWhatItCannotTrustAndLeavesTheTableAsItWas) {
    const std::string sound = Compose({5, 6}, {1, 2, 3});
    auto changed = [&](size_t at, char value) {
        std::string bytes = sound;
        bytes[at] = value;
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t fileCount;
        ChecksumTableStatus expected;
    } cases[] = {
        {"empty", "", 3, ChecksumTableStatus::UnknownFormat},
        {"a header cut short", sound.substr(0, kChecksumTableHeaderSize - 1), 3, ChecksumTableStatus::UnknownFormat},
        {"another tag", changed(0, 's'), 3, ChecksumTableStatus::UnknownFormat},
        {"another version", changed(4, 2), 3, ChecksumTableStatus::UnknownFormat},
        {"fewer files in the description", sound, 2, ChecksumTableStatus::WrongCount},
        {"more files in the description", sound, 4, ChecksumTableStatus::WrongCount},
        {"a count of its own that differs", changed(8, 4), 3, ChecksumTableStatus::WrongCount},
        {"a count near the 32-bit end", changed(11, '\xFF'), 0xFF000003u, ChecksumTableStatus::WrongSize},
        {"the last digest cut short", sound.substr(0, sound.size() - 1), 3, ChecksumTableStatus::WrongSize},
        {"only the header", sound.substr(0, kChecksumTableHeaderSize), 3, ChecksumTableStatus::WrongSize},
        {"bytes after the last digest", sound + "x", 3, ChecksumTableStatus::WrongSize},
    };
    for (const Case& c : cases) {
        // Sentinel values. After every refusal the count must still be 99 and the digest pointer
        // still null, so a refusal writes nothing into the table.
        ChecksumTable table = {99, {98, 97}, nullptr};
        EXPECT_EQ(c.expected, ReadChecksumTable(c.bytes.data(), c.bytes.size(), c.fileCount, &table)) << c.what;
        EXPECT_EQ(99u, table.count) << c.what;
        EXPECT_EQ(nullptr, table.digests) << c.what;
    }
}

TEST(FileDigest, IsTheSixtyFourBitXxh3WithSeedZero) {
    // The hash's published values for these two inputs.
    EXPECT_EQ(0x2D06800538D394C2ull, FileDigest("", 0));
    EXPECT_EQ(0x78AF5F94892F3950ull, FileDigest("abc", 3));
}

// Sizes around the hash's internal steps (16, 128, 240 bytes, its 1 KiB stripes and
// blocks) and a larger file whose length is odd.
const size_t kSizes[] = {0, 1, 3, 4, 8, 9, 16, 17, 128, 129, 240, 241, 1023, 1024, 1025, 4096, 65537,
                         3 * 1048576 + 7};

// Pieces of 1, 7, 256 and 262144 bytes; the last one is larger than every size below 3 MiB, so
// those are digested in one Add. Byte-at-a-time is skipped only for the 3 MiB + 7 size, the one
// size above 70000.
TEST(FileDigest, InPiecesEqualsInOneGo) {
    for (size_t size : kSizes) {
        const std::string bytes = Pattern(size, static_cast<unsigned>(size));
        for (size_t piece : {size_t(1), size_t(7), size_t(256), size_t(262144)}) {
            if (piece == 1 && size > 70000) continue;
            FileDigestStream stream;
            // The last piece is shortened to what remains. For example, 17 bytes in pieces of 7
            // are added as 7, 7 and 3.
            for (size_t at = 0; at < size; at += piece) stream.Add(bytes.data() + at, std::min(piece, size - at));
            ASSERT_EQ(FileDigest(bytes.data(), size), stream.Digest()) << size << " in pieces of " << piece;
        }
    }
}

// The lowest bit is flipped at the first, middle and last byte, and then the last byte is dropped,
// so both content and length must reach the digest.
TEST(FileDigest, DiffersWhenOneByteOrTheLengthDiffers) {
    const std::string bytes = Pattern(100000, 3);
    const uint64_t sound = FileDigest(bytes.data(), bytes.size());
    for (size_t at : {size_t(0), size_t(50000), bytes.size() - 1}) {
        std::string damaged = bytes;
        damaged[at] ^= 0x01;
        EXPECT_NE(sound, FileDigest(damaged.data(), damaged.size())) << at;
    }
    EXPECT_NE(sound, FileDigest(bytes.data(), bytes.size() - 1));
}

#ifdef FILE_DIGEST_HAS_SSE2_FORM
TEST(FileDigest, TheSse2FormGivesThePlainFormsDigests) {
    for (size_t size : kSizes)
        for (size_t shift : {0, 1, 3}) {  // unaligned starts too
            // The pattern holds size + shift bytes, and the hash starts shift bytes in. Each size
            // is then hashed from pointers offset by 0, 1 and 3 bytes from the buffer.
            const std::string bytes = Pattern(size + shift, static_cast<unsigned>(size) + 11);
            const char* start = bytes.data() + shift;
            ASSERT_EQ(FileDigest(start, size), FileDigestSse2(start, size)) << size << " from +" << shift;
        }
}
#endif

}  // namespace
