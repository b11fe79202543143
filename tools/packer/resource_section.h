// Laying out a new resource section: the directory in Windows' order, the name strings,
// the data entries, then the resources' bytes, with the streamed ones (those too large to
// hold, or computed while others stream) last, so their bytes can be written after the rest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stub_image.h"

struct NewResource {
    ResourceKey type, name;
    uint16_t language;
    uint32_t codePage;
    std::string bytes;  // unused for a streamed resource
};

// A resource whose size is known before its bytes are.
struct StreamedResource {
    NewResource resource;
    uint64_t size;
};

struct ResourceSectionLayout {
    std::vector<uint8_t> head;              // the section's bytes up to the first streamed resource
    std::vector<uint64_t> streamedOffsets;  // where each streamed resource starts in the section,
                                            // each on an 8-byte boundary (the first == head.size())
    uint64_t totalSize;                     // head and streamed bytes: the section's VirtualSize
};

// The `streamed` resources are not in `resources`; they go last, in their order. Resource
// data entries hold RVAs, hence `sectionRva`. False when the section would not fit in 32 bits.
bool LayOutResourceSection(const std::vector<NewResource>& resources,
                           const std::vector<StreamedResource>& streamed, uint32_t sectionRva,
                           ResourceSectionLayout* layout);
