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
    size_t headerOffset;  // of its 40-byte header in the file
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

// Field offsets in the PE32 optional header.
enum : size_t {
    kOptionalSizeOfInitializedData = 8,
    kOptionalSectionAlignment = 32,
    kOptionalFileAlignment = 36,
    kOptionalSizeOfImage = 56,
    kOptionalSizeOfHeaders = 60,
    kOptionalCheckSum = 64,
    kOptionalRvaCount = 92,
    kOptionalDirectories = 96,
};
enum : size_t { kDirectoryResource = 2, kDirectorySecurity = 4, kDirectoryRelocations = 5 };

// Checks that the image is a PE32 the packer can extend (its resources in a section of
// their own, followed by nothing but the relocations) and reads its resource tree.
// False with the reason when not; never reads outside [data, data + size).
bool ReadStubImage(const uint8_t* data, size_t size, StubImage* image, std::string* problem);
