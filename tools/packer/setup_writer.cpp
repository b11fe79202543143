// The output keeps the stub's headers and sections byte for byte up to its resources; the
// new resource section starts at a file offset that is a multiple of 4096, so that the
// loader can map the payload straight from the file instead of copying it (Wine copies any
// section whose offset is not page-aligned into private memory). The relocations follow it.
// The payload streams from the sources through one bounded buffer.
#include "setup_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "file_system.h"
#include "resource_names.h"
#include "resource_section.h"
#include "setup_description_format.h"
#include "setup_stub.h"
#include "stub_image.h"
#include "version_resource.h"

namespace {

const uint32_t kPageSize = 4096;
const size_t kCopyBufferSize = 1 << 20;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
uint64_t AlignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

void Put32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The image checksum (as CheckSumMappedFile computes it): the file's 16-bit words summed
// with end-around carry, plus the file's length; the checksum field itself counts as zero,
// which it is while the file is written.
class ImageChecksum {
public:
    void Add(const uint8_t* bytes, size_t size) {
        length += size;
        size_t i = 0;
        if (hasPending && size) {
            sum += pending | static_cast<uint32_t>(bytes[0]) << 8;
            hasPending = false;
            i = 1;
        }
        for (; i + 1 < size; i += 2) sum += bytes[i] | static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (i < size) {
            pending = bytes[i];
            hasPending = true;
        }
    }
    uint32_t Finish() const {
        uint64_t folded = sum + (hasPending ? pending : 0);
        while (folded >> 16) folded = (folded & 0xFFFF) + (folded >> 16);
        return static_cast<uint32_t>(folded + length);
    }

private:
    uint64_t sum = 0, length = 0;
    uint32_t pending = 0;
    bool hasPending = false;
};

// The temporary output with its running checksum and size.
class ImageOutput {
public:
    explicit ImageOutput(const std::string& output) : output(output) {
        if (!file.Create(output)) Fail();
    }
    void Write(const void* bytes, size_t size) {
        if (!file.Write(bytes, size)) Fail();
        checksum.Add(static_cast<const uint8_t*>(bytes), size);
        written += size;
    }
    void PadTo(uint64_t offset) {
        static const uint8_t kZeros[4096] = {};
        while (written < offset) Write(kZeros, static_cast<size_t>(std::min<uint64_t>(offset - written, sizeof kZeros)));
    }
    uint64_t Size() const { return written; }
    void Finish(size_t checksumOffset) {
        uint8_t field[4];
        uint32_t value = checksum.Finish();
        for (int i = 0; i < 4; ++i) field[i] = static_cast<uint8_t>(value >> (8 * i));
        if (!file.WriteAt(checksumOffset, field, sizeof field) || !file.MoveTo(output)) Fail();
    }

private:
    [[noreturn]] void Fail() { throw PackError("cannot write the output " + Quoted(output)); }
    std::string output;
    TemporaryOutput file;
    ImageChecksum checksum;
    uint64_t written = 0;
};

bool AppendToString(void* context, const void* bytes, size_t size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(bytes), size);
    return true;
}

std::string ComposeDescription(const SetupDescription& description, const std::vector<PackedFile>& files) {
    TList<FileEntry> rows;
    for (const PackedFile& file : files) {
        FileEntry row = {};
        file.name.copy(row.name, kPathSize - 1);
        file.folder.copy(row.folder, kPathSize - 1);
        row.size = file.size;
        if (!rows.Append(&row)) throw PackError("not enough memory for the file table");
    }
    std::string bytes;
    WriteSetupDescriptionTo(description, rows, AppendToString, &bytes);
    return bytes;
}

StubImage ReadStub() {
    StubImage stub;
    std::string problem;
    if (!ReadStubImage(kSetupStub, kSetupStubSize, &stub, &problem))
        throw PackError("the packer is damaged: its setup program cannot be extended (" + problem + ")");
    return stub;
}

NewResource DataResource(const char* name, std::string bytes) {
    return NewResource{NamedKey(kDataResourceType), NamedKey(name), kNeutralLanguage, 0, std::move(bytes)};
}

// The stub's resources byte for byte, except its own version resource and any data the
// packer replaces; then the setup description and the version resource of this setup.
std::vector<NewResource> ResourcesOfSetup(const StubImage& stub, const PackProject& project,
                                          const std::vector<PackedFile>& files) {
    std::vector<NewResource> resources;
    const ResourceKey data = NamedKey(kDataResourceType);
    for (const StubResource& own : stub.resources) {
        if (own.type == IdKey(kVersionResourceType)) continue;
        if (own.type == data && (own.name == NamedKey(kPayloadResourceName) ||
                                 own.name == NamedKey(kDescriptionResourceName)))
            continue;
        const char* bytes = reinterpret_cast<const char*>(kSetupStub) + own.offset;
        resources.push_back(NewResource{own.type, own.name, own.language, own.codePage, std::string(bytes, own.size)});
    }
    resources.push_back(DataResource(kDescriptionResourceName, ComposeDescription(project.description, files)));
    resources.push_back(NewResource{IdKey(kVersionResourceType), IdKey(kVersionResourceId), kVersionLanguage, 0,
                                    ComposeVersionResource(project.description.DisplayName, project.publisherInfo)});
    return resources;
}

// Copies one source file into the output; it must still have the size it had when checked.
void StreamFile(const PackedFile& file, ImageOutput* output, std::vector<uint8_t>* buffer) {
    SourceFile source;
    if (!source.Open(file.source)) throw PackError("cannot read the source file " + Quoted(file.source));
    uint64_t copied = 0;
    while (true) {
        long long got = source.Read(buffer->data(), buffer->size());
        if (got < 0) throw PackError("cannot read the source file " + Quoted(file.source));
        if (got == 0) break;
        copied += static_cast<uint64_t>(got);
        if (copied > file.size) break;
        output->Write(buffer->data(), static_cast<size_t>(got));
    }
    if (copied != file.size)
        throw PackError("the source file " + Quoted(file.source) + " changed while it was packed");
}

struct MovedSection {
    const StubSection* section;
    uint32_t newVirtualAddress, newRawOffset;
};

}  // namespace

uint64_t WriteSetupProgram(const PackProject& project, const std::vector<PackedFile>& files,
                           const std::string& output) {
    const StubImage stub = ReadStub();
    const StubSection& resources = stub.sections[stub.resourceSection];
    uint64_t payloadSize = 0;
    for (const PackedFile& file : files) payloadSize += file.size;

    std::vector<NewResource> ownResources = ResourcesOfSetup(stub, project, files);
    NewResource payload = DataResource(kPayloadResourceName, "");
    ResourceSectionLayout layout;
    if (!LayOutResourceSection(ownResources, payload, payloadSize, resources.virtualAddress, &layout))
        throw PackError("the payload is too large for a 32-bit setup program");

    // Where everything goes: the resources on a page boundary, the relocations behind them.
    const uint64_t resourceOffset = AlignUp(resources.rawOffset, kPageSize);
    const uint64_t resourceRawSize = AlignUp(layout.totalSize, stub.fileAlignment);
    uint64_t nextOffset = resourceOffset + resourceRawSize;
    uint64_t nextAddress = resources.virtualAddress + AlignUp(layout.totalSize, stub.sectionAlignment);
    std::vector<MovedSection> moved;
    for (size_t i = stub.resourceSection + 1; i < stub.sections.size(); ++i) {
        const StubSection& section = stub.sections[i];
        moved.push_back({&section, static_cast<uint32_t>(nextAddress), section.rawSize ? static_cast<uint32_t>(nextOffset) : 0});
        nextOffset += section.rawSize;
        nextAddress += AlignUp(section.virtualSize ? section.virtualSize : section.rawSize, stub.sectionAlignment);
    }
    // The image must fit below 2 GiB of address space, its file offsets in 32 bits.
    if (nextAddress > 0x7FFFFFFFu || nextOffset > 0xFFFFFFFFu)
        throw PackError("the payload is too large for a 32-bit setup program");

    // The headers, with every field that depends on the new layout.
    std::vector<uint8_t> head(kSetupStub, kSetupStub + resources.rawOffset);
    const size_t optional = stub.optionalHeaderOffset;
    Put32(&head, resources.headerOffset + 8, static_cast<uint32_t>(layout.totalSize));
    Put32(&head, resources.headerOffset + 16, static_cast<uint32_t>(resourceRawSize));
    Put32(&head, resources.headerOffset + 20, static_cast<uint32_t>(resourceOffset));
    for (const MovedSection& section : moved) {
        Put32(&head, section.section->headerOffset + 12, section.newVirtualAddress);
        Put32(&head, section.section->headerOffset + 20, section.newRawOffset);
        if (section.section->virtualAddress == Get32(head, optional + kOptionalDirectories + kDirectoryRelocations * 8))
            Put32(&head, optional + kOptionalDirectories + kDirectoryRelocations * 8, section.newVirtualAddress);
    }
    Put32(&head, optional + kOptionalDirectories + kDirectoryResource * 8 + 4, static_cast<uint32_t>(layout.totalSize));
    Put32(&head, optional + kOptionalSizeOfImage, static_cast<uint32_t>(nextAddress));
    uint32_t initialized = Get32(head, optional + kOptionalSizeOfInitializedData);
    Put32(&head, optional + kOptionalSizeOfInitializedData,
          static_cast<uint32_t>(initialized - resources.rawSize + resourceRawSize));
    Put32(&head, optional + kOptionalCheckSum, 0);

    ImageOutput image(output);
    image.Write(head.data(), head.size());
    image.PadTo(resourceOffset);
    image.Write(layout.head.data(), layout.head.size());
    std::vector<uint8_t> buffer(kCopyBufferSize);
    for (const PackedFile& file : files) StreamFile(file, &image, &buffer);
    image.PadTo(resourceOffset + resourceRawSize);
    for (const MovedSection& section : moved) {
        image.PadTo(section.newRawOffset);
        image.Write(kSetupStub + section.section->rawOffset, section.section->rawSize);
    }
    uint64_t size = image.Size();
    image.Finish(optional + kOptionalCheckSum);
    return size;
}
