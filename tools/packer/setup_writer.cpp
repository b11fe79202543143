// The output keeps the stub's headers and sections byte for byte up to its resources; the
// new resource section starts at a file offset that is a multiple of 4096, so that the
// loader can map the payload straight from the file instead of copying it (Wine copies any
// section whose offset is not page-aligned into private memory). The relocations follow it.
// The description is written row by row and the payload streams from the sources through
// one bounded buffer, so memory grows with the file count only, never with the bytes.
#include "setup_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "checksum_table.h"
#include "file_digest.h"
#include "file_system.h"
#include "little_endian.h"
#include "payload_ceiling.h"
#include "resource_names.h"
#include "resource_section.h"
#include "setup_description_format.h"
#include "setup_stub.h"
#include "stub_image.h"
#include "version_resource.h"

namespace {

const uint32_t kPageSize = 4096;
const size_t kCopyBufferSize = 256 << 10;  // fits the cache; a larger one copies no faster

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }


// The image checksum (as CheckSumMappedFile computes it): the file's 16-bit words summed
// with end-around carry, plus the file's length; the checksum field itself counts as zero,
// which it is while the file is written. Eight bytes are added at a time: a 64-bit word
// with end-around carry keeps the same sum modulo 0xFFFF, since 2^16 = 1 modulo 0xFFFF.
class ImageChecksum {
public:
    void Add(const uint8_t* bytes, size_t size) {
        length += size;
        size_t i = 0;
        if (hasPending && size) {
            AddWord(pending | static_cast<uint64_t>(bytes[0]) << 8);
            hasPending = false;
            i = 1;
        }
        for (; i + 8 <= size; i += 8) AddWord(ReadLittleEndian64(bytes + i));  // one load on x86
        for (; i + 1 < size; i += 2) AddWord(bytes[i] | static_cast<uint64_t>(bytes[i + 1]) << 8);
        if (i < size) {
            pending = bytes[i];
            hasPending = true;
        }
    }
    uint32_t Finish() const {
        uint64_t folded = sum;
        if (hasPending) {
            folded += pending;
            if (folded < pending) ++folded;
        }
        while (folded >> 16) folded = (folded & 0xFFFF) + (folded >> 16);
        return static_cast<uint32_t>(folded + length);
    }

private:
    void AddWord(uint64_t word) {
        sum += word;
        if (sum < word) ++sum;  // the carry out of 64 bits comes back in
    }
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
        while (written < offset)
            Write(kZeros, static_cast<size_t>(std::min<uint64_t>(offset - written, sizeof kZeros)));
    }
    uint64_t Size() const { return written; }
    void Finish(size_t checksumOffset) {
        uint8_t field[4];
        uint32_t value = checksum.Finish();
        WriteLittleEndian32(field, value);
        if (!file.WriteAt(checksumOffset, field, sizeof field) || !file.MoveTo(output)) Fail();
    }

private:
    [[noreturn]] void Fail() {
        const std::string reason = LastSystemError();
        throw PackError("cannot write the output " + Quoted(output) +
                        (reason.empty() ? "" : ": " + reason));
    }
    std::string output;
    TemporaryOutput file;
    ImageChecksum checksum;
    uint64_t written = 0;
};

bool AppendToString(void* context, const void* bytes, size_t size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(bytes), size);
    return true;
}

// The description goes straight from the file list into the output, row by row: a table of
// many files is never held whole in memory. Its digest is taken on the way.
class DescriptionWriter {
public:
    explicit DescriptionWriter(ImageOutput* image) : image(image) {}
    uint64_t Write(const SetupDescription& description, const std::vector<PackedFile>& files) {
        WriteDescriptionHeadTo(description, static_cast<uint32_t>(files.size()), Sink, this);
        for (const PackedFile& file : files) {
            FileEntry row = {};
            file.name.copy(row.name, kPathSize - 1);
            file.folder.copy(row.folder, kPathSize - 1);
            row.size = file.size;
            WriteDescriptionRowTo(row, Sink, this);
        }
        WriteDescriptionTailTo(description, Sink, this);
        return digest.Digest();
    }

private:
    static bool Sink(void* context, const void* bytes, size_t size) {
        DescriptionWriter* writer = static_cast<DescriptionWriter*>(context);
        writer->image->Write(bytes, size);  // throws when the output cannot take them
        writer->digest.Add(bytes, size);
        return true;
    }
    ImageOutput* image;
    FileDigestStream digest;
};

StubImage ReadStub() {
    StubImage stub;
    std::string problem;
    if (!ReadStubImage(kSetupStub, kSetupStubSize, &stub, &problem))
        throw PackError("the packer is damaged: its setup program cannot be extended (" + problem +
                        ")");
    return stub;
}

NewResource DataResource(const char* name, std::string bytes) {
    return NewResource{NamedKey(kDataResourceType), NamedKey(name), kNeutralLanguage, 0,
                       std::move(bytes)};
}

// Resources the packer writes for each setup; the stub's own, if it has any, are left out.
bool IsWrittenByPacker(const StubResource& own) {
    if (own.type == IdKey(kVersionResourceType)) return true;
    if (!(own.type == NamedKey(kDataResourceType))) return false;
    return own.name == NamedKey(kPayloadResourceName) ||
           own.name == NamedKey(kDescriptionResourceName) ||
           own.name == NamedKey(kChecksumTableResourceName);
}

// The stub's resources byte for byte, except those the packer writes; then the version
// resource of this setup.
std::vector<NewResource> ResourcesOfSetup(const StubImage& stub, const PackProject& project) {
    std::vector<NewResource> resources;
    for (const StubResource& own : stub.resources) {
        if (IsWrittenByPacker(own)) continue;
        const char* bytes = reinterpret_cast<const char*>(kSetupStub) + own.offset;
        resources.push_back(NewResource{own.type, own.name, own.language, own.codePage,
                                        std::string(bytes, own.size)});
    }
    resources.push_back(NewResource{
        IdKey(kVersionResourceType), IdKey(kVersionResourceId), kVersionLanguage, 0,
        ComposeVersionResource(project.description.DisplayName, project.publisherInfo)});
    return resources;
}

// Copies one source file into the output and returns the digest of what was written; the
// file must still have the size it had when checked.
uint64_t StreamFile(const PackedFile& file, ImageOutput* output, std::vector<uint8_t>* buffer) {
    SourceFile source;
    if (!source.Open(file.source))
        throw PackError("cannot read the source file " + Quoted(file.source));
    FileDigestStream digest;
    uint64_t copied = 0;
    while (true) {
        long long got = source.Read(buffer->data(), buffer->size());
        if (got < 0) throw PackError("cannot read the source file " + Quoted(file.source));
        if (got == 0) break;
        copied += static_cast<uint64_t>(got);
        if (copied > file.size) break;
        output->Write(buffer->data(), static_cast<size_t>(got));
        digest.Add(buffer->data(), static_cast<size_t>(got));
    }
    if (copied != file.size)
        throw PackError("the source file " + Quoted(file.source) + " changed while it was packed");
    return digest.Digest();
}

std::string ComposeChecksumTable(const CarriedDigests& carried,
                                 const std::vector<uint64_t>& fileDigests) {
    std::string bytes;
    WriteChecksumTableTo(carried, fileDigests.data(), static_cast<uint32_t>(fileDigests.size()),
                         AppendToString, &bytes);
    return bytes;
}

// The uninstaller the setup program carries (and installs as uninst.exe).
const StubResource& CarriedUninstaller(const StubImage& stub) {
    for (const StubResource& own : stub.resources)
        if (own.type == NamedKey(kUninstallerResourceType) &&
            own.name == IdKey(kUninstallerResourceId))
            return own;
    throw PackError("the packer is damaged: its setup program carries no uninstaller");
}

struct MovedSection {
    const StubSection* section;
    uint32_t newVirtualAddress, newRawOffset;
};

// Where everything goes: the resources on a page boundary, the relocations behind them.
struct OutputPlan {
    uint64_t resourceOffset, resourceRawSize;
    uint64_t imageSize, fileSize;
    std::vector<MovedSection> moved;
};

OutputPlan PlanOutput(const StubImage& stub, const ResourceSectionLayout& layout) {
    const StubSection& resources = stub.sections[stub.resourceSection];
    OutputPlan plan;
    plan.resourceOffset = AlignUp(resources.rawOffset, kPageSize);
    plan.resourceRawSize = AlignUp(layout.totalSize, stub.fileAlignment);
    uint64_t nextOffset = plan.resourceOffset + plan.resourceRawSize;
    uint64_t nextAddress =
        resources.virtualAddress + AlignUp(layout.totalSize, stub.sectionAlignment);
    for (size_t i = stub.resourceSection + 1; i < stub.sections.size(); ++i) {
        const StubSection& section = stub.sections[i];
        plan.moved.push_back({&section, static_cast<uint32_t>(nextAddress),
                              section.rawSize ? static_cast<uint32_t>(nextOffset) : 0});
        nextOffset += section.rawSize;
        const uint32_t extent = section.virtualSize ? section.virtualSize : section.rawSize;
        nextAddress += AlignUp(extent, stub.sectionAlignment);
    }
    plan.imageSize = nextAddress;
    plan.fileSize = nextOffset;
    // The image must fit below 2 GiB of address space, its file offsets in 32 bits.
    if (plan.imageSize > 0x7FFFFFFFu || plan.fileSize > 0xFFFFFFFFu)
        throw PackError("the payload is too large for a 32-bit setup program");
    return plan;
}

void WriteSectionField(std::vector<uint8_t>* head, const StubSection& section, size_t field,
                       uint32_t value) {
    WriteLittleEndian32(&(*head)[section.headerOffset + field], value);
}

// The resource section takes its new sizes, a new place in the file, and read-only access.
void RewriteResourceSection(std::vector<uint8_t>* head, const StubSection& resources,
                            const ResourceSectionLayout& layout, const OutputPlan& plan) {
    const auto field = [&](size_t offset, uint64_t value) {
        WriteSectionField(head, resources, offset, static_cast<uint32_t>(value));
    };
    field(kSectionVirtualSize, layout.totalSize);
    field(kSectionRawSize, plan.resourceRawSize);
    field(kSectionRawOffset, plan.resourceOffset);
    WriteSectionField(head, resources, kSectionCharacteristics, kReadOnlyDataSection);
}

// The sections behind the resources move; the relocation directory follows its section.
void RewriteMovedSections(std::vector<uint8_t>* head, size_t optional, const OutputPlan& plan) {
    const size_t relocations = optional + kOptionalDirectories +
                               kDirectoryRelocations * kDirectoryEntrySize + kDirectoryRva;
    for (const MovedSection& moved : plan.moved) {
        WriteSectionField(head, *moved.section, kSectionVirtualAddress, moved.newVirtualAddress);
        WriteSectionField(head, *moved.section, kSectionRawOffset, moved.newRawOffset);
        if (moved.section->virtualAddress == ReadLittleEndian32(&(*head)[relocations]))
            WriteLittleEndian32(&(*head)[relocations], moved.newVirtualAddress);
    }
}

// The stub's bytes before its resources, with every header field the new layout changes;
// the checksum is left zero until the whole file is known.
std::vector<uint8_t> ComposeHeaders(const StubImage& stub, const ResourceSectionLayout& layout,
                                    const OutputPlan& plan) {
    const StubSection& resources = stub.sections[stub.resourceSection];
    std::vector<uint8_t> head(kSetupStub, kSetupStub + resources.rawOffset);
    const size_t optional = stub.optionalHeaderOffset;
    RewriteResourceSection(&head, resources, layout, plan);
    RewriteMovedSections(&head, optional, plan);
    const size_t resourceSize =
        kOptionalDirectories + kDirectoryResource * kDirectoryEntrySize + kDirectorySize;
    WriteLittleEndian32(&head[optional + resourceSize], static_cast<uint32_t>(layout.totalSize));
    WriteLittleEndian32(&head[optional + kOptionalSizeOfImage],
                        static_cast<uint32_t>(plan.imageSize));
    uint32_t initialized = ReadLittleEndian32(&head[optional + kOptionalSizeOfInitializedData]);
    WriteLittleEndian32(&head[optional + kOptionalSizeOfInitializedData],
                        static_cast<uint32_t>(initialized - resources.rawSize +
                                              plan.resourceRawSize));
    WriteLittleEndian32(&head[optional + kOptionalCheckSum], 0);
    return head;
}

// The resources written after the section's head, in this order: the description, whose
// digest the checksum table holds, then the payload, whose digests are taken as it streams.
enum StreamedPart : size_t { kStreamedDescription, kStreamedPayload, kStreamedChecksums };

std::vector<StreamedResource> StreamedResources(const std::vector<PackedFile>& files) {
    const uint32_t count = static_cast<uint32_t>(files.size());
    uint64_t payloadSize = 0;
    for (const PackedFile& file : files) payloadSize += file.size;
    return {{DataResource(kDescriptionResourceName, ""), SetupDescriptionSize(count)},
            {DataResource(kPayloadResourceName, ""), payloadSize},
            {DataResource(kChecksumTableResourceName, ""), ChecksumTableSize(count)}};
}

// The setup program maps its whole image and copies the file table into a list: both must
// fit what a 32-bit process can hold beside Windows' own libraries.
void CheckSetupMemory(const OutputPlan& plan, uint64_t descriptionSize) {
    const uint64_t needed = plan.imageSize + descriptionSize;
    if (needed > kSetupMemoryCeiling)
        throw PackError("the setup would need " + std::to_string(needed) +
                        " bytes of memory (its image and a copy of its file table); a 32-bit "
                        "setup program can load at most " + std::to_string(kSetupMemoryCeiling));
}

std::vector<uint64_t> StreamPayload(const std::vector<PackedFile>& files, ImageOutput* image,
                                    void (*onFile)(const PackedFile&)) {
    std::vector<uint8_t> buffer(kCopyBufferSize);
    std::vector<uint64_t> digests;
    digests.reserve(files.size());
    for (const PackedFile& file : files) {
        if (onFile) onFile(file);
        digests.push_back(StreamFile(file, image, &buffer));
    }
    return digests;
}

void WriteMovedSections(const OutputPlan& plan, ImageOutput* image) {
    for (const MovedSection& section : plan.moved) {
        image->PadTo(section.newRawOffset);
        image->Write(kSetupStub + section.section->rawOffset, section.section->rawSize);
    }
}

}  // namespace

uint64_t WriteSetupProgram(const PackProject& project, const std::vector<PackedFile>& files,
                           const std::string& output, void (*onFile)(const PackedFile&)) {
    const StubImage stub = ReadStub();
    const std::vector<StreamedResource> streamed = StreamedResources(files);
    ResourceSectionLayout layout;
    if (!LayOutResourceSection(ResourcesOfSetup(stub, project), streamed,
                               stub.sections[stub.resourceSection].virtualAddress, &layout))
        throw PackError("the payload is too large for a 32-bit setup program");
    const OutputPlan plan = PlanOutput(stub, layout);
    CheckSetupMemory(plan, streamed[kStreamedDescription].size);
    const std::vector<uint8_t> head = ComposeHeaders(stub, layout, plan);
    const StubResource& uninstaller = CarriedUninstaller(stub);

    ImageOutput image(output);
    image.Write(head.data(), head.size());
    image.PadTo(plan.resourceOffset);
    image.Write(layout.head.data(), layout.head.size());
    const auto placeOf = [&](StreamedPart part) {
        return plan.resourceOffset + layout.streamedOffsets[part];
    };
    image.PadTo(placeOf(kStreamedDescription));
    DescriptionWriter description(&image);
    const CarriedDigests carried = {description.Write(project.description, files),
                                    FileDigest(kSetupStub + uninstaller.offset, uninstaller.size)};
    image.PadTo(placeOf(kStreamedPayload));
    const std::string table = ComposeChecksumTable(carried, StreamPayload(files, &image, onFile));
    image.PadTo(placeOf(kStreamedChecksums));
    image.Write(table.data(), table.size());
    image.PadTo(plan.resourceOffset + plan.resourceRawSize);
    WriteMovedSections(plan, &image);
    const uint64_t size = image.Size();
    image.Finish(stub.optionalHeaderOffset + kOptionalCheckSum);
    return size;
}
