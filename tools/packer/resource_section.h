// Laying out a new resource section: the directory in Windows' order, the name strings,
// the data entries, then the resources' bytes, with one resource (the payload) last so its
// bytes can be streamed in after everything else is known.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stub_image.h"

struct NewResource {
    ResourceKey type, name;
    uint16_t language;
    uint32_t codePage;
    std::string bytes;  // unused for the streamed resource
};

struct ResourceSectionLayout {
    std::vector<uint8_t> head;  // the section's bytes up to the streamed resource
    uint64_t streamedOffset;    // where the streamed bytes start in the section (== head.size())
    uint64_t totalSize;         // head and streamed bytes: the section's VirtualSize
};

// `streamed` (of `streamedSize` bytes) is not in `resources`; it goes last. Resource data
// entries hold RVAs, hence `sectionRva`. False when the section would not fit in 32 bits.
bool LayOutResourceSection(const std::vector<NewResource>& resources, const NewResource& streamed,
                           uint64_t streamedSize, uint32_t sectionRva, ResourceSectionLayout* layout);
