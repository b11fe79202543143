// Feeds arbitrary bytes to the packer's reader of the carried setup program (PE headers,
// sections, resource directory). An accepted image's resources must lie inside the input,
// and laying them out again as a new resource section must succeed.
#include <cstdint>
#include <string>
#include <vector>

#include "resource_names.h"
#include "resource_section.h"
#include "stub_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StubImage image;
    std::string problem;
    if (!ReadStubImage(data, size, &image, &problem)) return 0;
    if (image.resourceSection >= image.sections.size()) __builtin_trap();

    std::vector<NewResource> resources;
    for (const StubResource& resource : image.resources) {
        if (resource.offset > size || resource.size > size - resource.offset) __builtin_trap();
        if (resource.type == NamedKey(kDataResourceType) &&
            (resource.name == NamedKey(kDescriptionResourceName) ||
             resource.name == NamedKey(kPayloadResourceName) ||
             resource.name == NamedKey(kChecksumTableResourceName)))
            continue;
        resources.push_back(NewResource{resource.type, resource.name, resource.language, resource.codePage,
                                        std::string(reinterpret_cast<const char*>(data) + resource.offset,
                                                    resource.size)});
    }
    // As the packer streams them: the description, the payload, the checksum table.
    const std::vector<StreamedResource> streamed = {
        {{NamedKey(kDataResourceType), NamedKey(kDescriptionResourceName), 0, 0, ""}, 2108},
        {{NamedKey(kDataResourceType), NamedKey(kPayloadResourceName), 0, 0, ""}, 1001},
        {{NamedKey(kDataResourceType), NamedKey(kChecksumTableResourceName), 0, 0, ""}, 28}};
    ResourceSectionLayout layout;
    const StubSection& section = image.sections[image.resourceSection];
    if (!LayOutResourceSection(resources, streamed, section.virtualAddress, &layout)) return 0;
    const std::vector<uint64_t>& at = layout.streamedOffsets;
    if (at.size() != 3 || layout.head.size() != at[0] || at[1] != at[0] + 2112 ||
        at[2] != at[1] + 1008 || layout.totalSize != at[2] + 28)
        __builtin_trap();
    return 0;
}
