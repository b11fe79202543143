// Reading the setup program the packer carries (a PE32 image): its headers, its sections
// and the resources in its resource directory. Pure over a byte span, so it can be fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Rounds up to a multiple of a PE alignment (file or section).
inline uint64_t AlignUp(uint64_t value, uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// A resource type or name: a number, or a string of UTF-16 code units.
struct ResourceKey {
    bool named = false;
    uint16_t id = 0;
    std::u16string name;
};
bool operator==(const ResourceKey& a, const ResourceKey& b);
// Windows' order in a resource directory: names first, by code unit, then ids ascending.
bool operator<(const ResourceKey& a, const ResourceKey& b);
ResourceKey NamedKey(const char* asciiName);
ResourceKey IdKey(uint16_t id);

struct StubResource {
    ResourceKey type, name;
    uint16_t language;
    uint32_t codePage;
    size_t offset;  // of its bytes in the image file
    uint32_t size;
};

struct StubSection {
    size_t headerOffset;  // of its kSectionHeaderSize-byte header in the file
    uint32_t virtualSize, virtualAddress, rawSize, rawOffset;
};

// Offsets of the header fields the packer rewrites, and what it needs to lay out sections.
struct StubImage {
    size_t optionalHeaderOffset;
    uint32_t fileAlignment, sectionAlignment, sizeOfHeaders;
    std::vector<StubSection> sections;
    size_t resourceSection;  // index in `sections`
    std::vector<StubResource> resources;
};

// Where the PE headers start: the MZ header names the file header's offset.
enum : size_t { kDosPeOffset = 60 };
// Field offsets from the "PE\0\0" signature: the signature, then the file header.
enum : size_t {
    kPeMachine = 4,
    kPeSectionCount = 6,
    kPeOptionalHeaderSize = 20,
    kPeOptionalHeader = 24,
};
// Field offsets in the PE32 optional header.
enum : size_t {
    kOptionalMagic = 0,
    kOptionalSizeOfInitializedData = 8,
    kOptionalSectionAlignment = 32,
    kOptionalFileAlignment = 36,
    kOptionalSizeOfImage = 56,
    kOptionalSizeOfHeaders = 60,
    kOptionalCheckSum = 64,
    kOptionalRvaCount = 92,
    kOptionalDirectories = 96,
};
// A data directory: 8 bytes, the RVA then the size.
enum : size_t { kDirectoryEntrySize = 8, kDirectoryRva = 0, kDirectorySize = 4 };
// Field offsets in a 40-byte section header.
enum : size_t {
    kSectionVirtualSize = 8,
    kSectionVirtualAddress = 12,
    kSectionRawSize = 16,
    kSectionRawOffset = 20,
    kSectionCharacteristics = 36,
    kSectionHeaderSize = 40,
};
// The resource directory: tables of 16 bytes followed by 8-byte entries (a key, then the
// offset of a table or of a 16-byte data entry), the keys' strings and the data entries.
enum : size_t {
    kTableNamedCount = 12,
    kTableIdCount = 14,
    kTableHeaderSize = 16,
    kTableEntryKey = 0,
    kTableEntryTarget = 4,
    kTableEntrySize = 8,
    kDataEntryRva = 0,
    kDataEntrySize = 4,
    kDataEntryCodePage = 8,
    kDataEntryLength = 16,
};
// Flags in a table entry: the key is a string's offset; the target is another table.
const uint32_t kResourceNamedKey = 0x80000000u;
const uint32_t kResourceSubtable = 0x80000000u;
// Initialized data that is read: what a resource section needs. Without the write flag
// Windows maps the section shared with the file and charges no commit for it.
const uint32_t kReadOnlyDataSection = 0x40000040;
enum : size_t { kDirectoryResource = 2, kDirectorySecurity = 4, kDirectoryRelocations = 5 };

// Checks that the image is a PE32 the packer can extend (its resources in a section of
// their own, followed by nothing but the relocations) and reads its resource tree.
// False with the reason when not; never reads outside [data, data + size).
bool ReadStubImage(const uint8_t* data, size_t size, StubImage* image, std::string* problem);
