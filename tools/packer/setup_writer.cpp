// The output keeps the stub's headers and sections byte for byte up to its resources; the
// new resource section starts at a file offset that is a multiple of 4096, so that the
// loader can map the payload straight from the file instead of copying it (Wine copies any
// section whose offset is not page-aligned into private memory). The relocations follow it.
// The payload streams from the sources through one bounded buffer.
#include "setup_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "checksum_table.h"
#include "file_digest.h"
#include "file_system.h"
#include "little_endian.h"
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
        while (written < offset) Write(kZeros, static_cast<size_t>(std::min<uint64_t>(offset - written, sizeof kZeros)));
    }
    uint64_t Size() const { return written; }
    void Finish(size_t checksumOffset) {
        uint8_t field[4];
        uint32_t value = checksum.Finish();
        WriteLittleEndian32(field, value);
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

// Resources the packer writes for each setup; the stub's own, if it has any, are left out.
bool IsWrittenByPacker(const StubResource& own) {
    if (own.type == IdKey(kVersionResourceType)) return true;
    if (!(own.type == NamedKey(kDataResourceType))) return false;
    return own.name == NamedKey(kPayloadResourceName) || own.name == NamedKey(kDescriptionResourceName) ||
           own.name == NamedKey(kChecksumTableResourceName);
}

// The stub's resources byte for byte, except those the packer writes; then the setup
// description and the version resource of this setup.
std::vector<NewResource> ResourcesOfSetup(const StubImage& stub, const PackProject& project,
                                          const std::string& description) {
    std::vector<NewResource> resources;
    for (const StubResource& own : stub.resources) {
        if (IsWrittenByPacker(own)) continue;
        const char* bytes = reinterpret_cast<const char*>(kSetupStub) + own.offset;
        resources.push_back(NewResource{own.type, own.name, own.language, own.codePage, std::string(bytes, own.size)});
    }
    resources.push_back(DataResource(kDescriptionResourceName, description));
    resources.push_back(NewResource{IdKey(kVersionResourceType), IdKey(kVersionResourceId), kVersionLanguage, 0,
                                    ComposeVersionResource(project.description.DisplayName, project.publisherInfo)});
    return resources;
}

// Copies one source file into the output and returns the digest of what was written; the
// file must still have the size it had when checked.
uint64_t StreamFile(const PackedFile& file, ImageOutput* output, std::vector<uint8_t>* buffer) {
    SourceFile source;
    if (!source.Open(file.source)) throw PackError("cannot read the source file " + Quoted(file.source));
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

std::string ComposeChecksumTable(const CarriedDigests& carried, const std::vector<uint64_t>& fileDigests) {
    std::string bytes;
    WriteChecksumTableTo(carried, fileDigests.data(), static_cast<uint32_t>(fileDigests.size()),
                         AppendToString, &bytes);
    return bytes;
}

// The uninstaller the setup program carries (and installs as uninst.exe).
const StubResource& CarriedUninstaller(const StubImage& stub) {
    for (const StubResource& own : stub.resources)
        if (own.type == NamedKey(kUninstallerResourceType) && own.name == IdKey(kUninstallerResourceId))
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
    uint64_t nextAddress = resources.virtualAddress + AlignUp(layout.totalSize, stub.sectionAlignment);
    for (size_t i = stub.resourceSection + 1; i < stub.sections.size(); ++i) {
        const StubSection& section = stub.sections[i];
        plan.moved.push_back({&section, static_cast<uint32_t>(nextAddress),
                              section.rawSize ? static_cast<uint32_t>(nextOffset) : 0});
        nextOffset += section.rawSize;
        nextAddress += AlignUp(section.virtualSize ? section.virtualSize : section.rawSize, stub.sectionAlignment);
    }
    plan.imageSize = nextAddress;
    plan.fileSize = nextOffset;
    // The image must fit below 2 GiB of address space, its file offsets in 32 bits.
    if (plan.imageSize > 0x7FFFFFFFu || plan.fileSize > 0xFFFFFFFFu)
        throw PackError("the payload is too large for a 32-bit setup program");
    return plan;
}

// The stub's bytes before its resources, with every header field the new layout changes;
// the checksum is left zero until the whole file is known.
std::vector<uint8_t> ComposeHeaders(const StubImage& stub, const ResourceSectionLayout& layout,
                                    const OutputPlan& plan) {
    const StubSection& resources = stub.sections[stub.resourceSection];
    std::vector<uint8_t> head(kSetupStub, kSetupStub + resources.rawOffset);
    const size_t optional = stub.optionalHeaderOffset;
    const size_t relocations = optional + kOptionalDirectories + kDirectoryRelocations * 8;
    WriteLittleEndian32(&head[resources.headerOffset + 8], static_cast<uint32_t>(layout.totalSize));
    WriteLittleEndian32(&head[resources.headerOffset + 16], static_cast<uint32_t>(plan.resourceRawSize));
    WriteLittleEndian32(&head[resources.headerOffset + 20], static_cast<uint32_t>(plan.resourceOffset));
    for (const MovedSection& section : plan.moved) {
        WriteLittleEndian32(&head[section.section->headerOffset + 12], section.newVirtualAddress);
        WriteLittleEndian32(&head[section.section->headerOffset + 20], section.newRawOffset);
        if (section.section->virtualAddress == ReadLittleEndian32(&head[relocations]))
            WriteLittleEndian32(&head[relocations], section.newVirtualAddress);
    }
    WriteLittleEndian32(&head[optional + kOptionalDirectories + kDirectoryResource * 8 + 4],
                        static_cast<uint32_t>(layout.totalSize));
    WriteLittleEndian32(&head[optional + kOptionalSizeOfImage],
                        static_cast<uint32_t>(plan.imageSize));
    uint32_t initialized = ReadLittleEndian32(&head[optional + kOptionalSizeOfInitializedData]);
    WriteLittleEndian32(&head[optional + kOptionalSizeOfInitializedData],
                        static_cast<uint32_t>(initialized - resources.rawSize + plan.resourceRawSize));
    WriteLittleEndian32(&head[optional + kOptionalCheckSum], 0);
    return head;
}

}  // namespace

uint64_t WriteSetupProgram(const PackProject& project, const std::vector<PackedFile>& files,
                           const std::string& output) {
    const StubImage stub = ReadStub();
    uint64_t payloadSize = 0;
    for (const PackedFile& file : files) payloadSize += file.size;
    const std::string description = ComposeDescription(project.description, files);
    const uint32_t count = static_cast<uint32_t>(files.size());
    const StubResource& uninstaller = CarriedUninstaller(stub);
    const CarriedDigests carried = {FileDigest(description.data(), description.size()),
                                    FileDigest(kSetupStub + uninstaller.offset, uninstaller.size)};

    // The payload, then the checksum table, whose digests are taken as the payload streams.
    const std::vector<StreamedResource> streamed = {
        {DataResource(kPayloadResourceName, ""), payloadSize},
        {DataResource(kChecksumTableResourceName, ""), ChecksumTableSize(count)}};
    ResourceSectionLayout layout;
    if (!LayOutResourceSection(ResourcesOfSetup(stub, project, description), streamed,
                               stub.sections[stub.resourceSection].virtualAddress, &layout))
        throw PackError("the payload is too large for a 32-bit setup program");
    const OutputPlan plan = PlanOutput(stub, layout);
    const std::vector<uint8_t> head = ComposeHeaders(stub, layout, plan);

    ImageOutput image(output);
    image.Write(head.data(), head.size());
    image.PadTo(plan.resourceOffset);
    image.Write(layout.head.data(), layout.head.size());
    std::vector<uint8_t> buffer(kCopyBufferSize);
    std::vector<uint64_t> digests;
    digests.reserve(files.size());
    for (const PackedFile& file : files) digests.push_back(StreamFile(file, &image, &buffer));
    const std::string table = ComposeChecksumTable(carried, digests);
    image.PadTo(plan.resourceOffset + layout.streamedOffsets[1]);
    image.Write(table.data(), table.size());
    image.PadTo(plan.resourceOffset + plan.resourceRawSize);
    for (const MovedSection& section : plan.moved) {
        image.PadTo(section.newRawOffset);
        image.Write(kSetupStub + section.section->rawOffset, section.section->rawSize);
    }
    uint64_t size = image.Size();
    image.Finish(stub.optionalHeaderOffset + kOptionalCheckSum);
    return size;
}
