// The directory is written as resource compilers write it: all tables first (types, then
// names, then languages), then the strings, the data entries and the data, each resource's
// bytes on an 8-byte boundary.
#include "resource_section.h"

#include <algorithm>
#include <map>

#include "little_endian.h"

namespace {

// The root table (the types) opens the section; the tables below it follow.
const size_t kRootTableOffset = 0;

struct Leaf {
    const NewResource* resource;
    uint64_t size;
    uint64_t dataOffset = 0;
    size_t entryOffset = 0;
    bool streamed = false;  // its bytes are written after the section's head
};
using LanguageTable = std::map<uint16_t, Leaf>;
using NameTable = std::map<ResourceKey, LanguageTable>;
using TypeTable = std::map<ResourceKey, NameTable>;

size_t TableSize(size_t entries) { return kTableHeaderSize + kTableEntrySize * entries; }

// Lays out the section in phases, each placing one kind of part after the previous ones,
// then writes the head: tables, strings, data entries and the in-memory resources' bytes.
class SectionBuilder {
public:
    SectionBuilder(TypeTable* tree, uint32_t rva) : tree(tree), rva(rva) {}
    bool Build(ResourceSectionLayout* layout, const std::vector<const NewResource*>& streamed);

private:
    void PlaceTables();
    void PlaceStrings();
    void PlaceDataEntries();
    bool MarkStreamed(const std::vector<const NewResource*>& streamed);
    uint64_t PlaceInMemoryData();
    uint64_t PlaceStreamedData(uint64_t data, std::vector<uint64_t>* offsets);
    void WriteTables();
    void WriteStrings();
    void WriteDataEntries();
    uint32_t StringOffset(const ResourceKey& key) const { return strings.at(key.name); }
    template <typename Table>
    void WriteTable(size_t at, const Table& table, const std::vector<size_t>& targets, bool leaves);
    uint32_t KeyField(const ResourceKey& key) const {
        return key.named ? kResourceNamedKey | StringOffset(key) : key.id;
    }
    uint32_t KeyField(uint16_t language) const { return language; }
    static bool IsNamed(const ResourceKey& key) { return key.named; }
    static bool IsNamed(uint16_t) { return false; }

    TypeTable* tree;
    uint32_t rva;
    size_t end = 0;
    std::vector<Leaf*> leaves;                                              // in directory order
    std::vector<Leaf*> streamedLeaves;                                      // in streaming order
    std::map<ResourceKey, size_t> nameTableOffsets;                         // per type
    std::map<std::pair<ResourceKey, ResourceKey>, size_t> languageOffsets;  // per type and name
    std::map<std::u16string, uint32_t> strings;
    std::vector<uint8_t> out;
};

void SectionBuilder::PlaceTables() {
    end = kRootTableOffset + TableSize(tree->size());
    for (auto& type : *tree) {
        nameTableOffsets[type.first] = end;
        end += TableSize(type.second.size());
    }
    for (auto& type : *tree)
        for (auto& name : type.second) {
            languageOffsets[{type.first, name.first}] = end;
            end += TableSize(name.second.size());
        }
}

// Each distinct name once: a 16-bit length and UTF-16 code units, no terminator.
void SectionBuilder::PlaceStrings() {
    for (auto& type : *tree) {
        if (type.first.named) strings.emplace(type.first.name, 0);
        for (auto& name : type.second)
            if (name.first.named) strings.emplace(name.first.name, 0);
    }
    for (auto& text : strings) {
        text.second = static_cast<uint32_t>(end);
        end += 2 + 2 * text.first.size();
    }
    end = AlignUp(end, 4);
}

// One 16-byte data entry per resource: its RVA, size and code page.
void SectionBuilder::PlaceDataEntries() {
    for (auto& type : *tree)
        for (auto& name : type.second)
            for (auto& language : name.second) leaves.push_back(&language.second);
    for (Leaf* leaf : leaves) {
        leaf->entryOffset = end;
        end += kDataEntryLength;
    }
}

// The bytes of every resource that is not streamed, each on an 8-byte boundary; returns
// where they end.
uint64_t SectionBuilder::PlaceInMemoryData() {
    uint64_t data = end;
    for (Leaf* leaf : leaves) {
        if (leaf->streamed) continue;
        data = AlignUp(data, 8);
        leaf->dataOffset = data;
        data += leaf->size;
    }
    return data;
}

// Finds the streamed resources' leaves, in their given order.
bool SectionBuilder::MarkStreamed(const std::vector<const NewResource*>& streamed) {
    streamedLeaves.assign(streamed.size(), nullptr);
    for (Leaf* leaf : leaves) {
        auto at = std::find(streamed.begin(), streamed.end(), leaf->resource);
        if (at == streamed.end()) continue;
        leaf->streamed = true;
        streamedLeaves[at - streamed.begin()] = leaf;
    }
    // Two streamed resources under one key leave a gap.
    return std::find(streamedLeaves.begin(), streamedLeaves.end(), nullptr) == streamedLeaves.end();
}

// The streamed resources after everything else, each on an 8-byte boundary; returns where
// they end.
uint64_t SectionBuilder::PlaceStreamedData(uint64_t data, std::vector<uint64_t>* offsets) {
    offsets->clear();
    for (Leaf* leaf : streamedLeaves) {
        data = AlignUp(data, 8);
        leaf->dataOffset = data;
        offsets->push_back(data);
        data += leaf->size;
    }
    return data;
}

// Named entries first; std::map already keeps Windows' order (see ResourceKey's operator<).
template <typename Table>
void SectionBuilder::WriteTable(size_t at, const Table& table, const std::vector<size_t>& targets,
                                bool leaves) {
    uint32_t named = 0, numbered = 0;
    for (auto& entry : table) (IsNamed(entry.first) ? named : numbered)++;
    WriteLittleEndian16(&out[at + kTableNamedCount], named);
    WriteLittleEndian16(&out[at + kTableIdCount], numbered);
    size_t i = 0;
    for (auto& entry : table) {
        const uint32_t target =
            static_cast<uint32_t>(targets[i]) | (leaves ? 0 : kResourceSubtable);
        const size_t place = at + kTableHeaderSize + kTableEntrySize * i;
        WriteLittleEndian32(&out[place + kTableEntryKey], KeyField(entry.first));
        WriteLittleEndian32(&out[place + kTableEntryTarget], target);
        ++i;
    }
}

void SectionBuilder::WriteTables() {
    std::vector<size_t> targets;
    for (auto& type : *tree) targets.push_back(nameTableOffsets[type.first]);
    WriteTable(kRootTableOffset, *tree, targets, false);
    for (auto& type : *tree) {
        targets.clear();
        for (auto& name : type.second) targets.push_back(languageOffsets[{type.first, name.first}]);
        WriteTable(nameTableOffsets[type.first], type.second, targets, false);
        for (auto& name : type.second) {
            targets.clear();
            for (auto& language : name.second) targets.push_back(language.second.entryOffset);
            WriteTable(languageOffsets[{type.first, name.first}], name.second, targets, true);
        }
    }
}

void SectionBuilder::WriteStrings() {
    for (auto& text : strings) {
        WriteLittleEndian16(&out[text.second], static_cast<uint32_t>(text.first.size()));
        for (size_t i = 0; i < text.first.size(); ++i)
            WriteLittleEndian16(&out[text.second + 2 + 2 * i], text.first[i]);
    }
}

void SectionBuilder::WriteDataEntries() {
    for (Leaf* leaf : leaves) {
        uint8_t* entry = &out[leaf->entryOffset];
        WriteLittleEndian32(entry + kDataEntryRva, static_cast<uint32_t>(rva + leaf->dataOffset));
        WriteLittleEndian32(entry + kDataEntrySize, static_cast<uint32_t>(leaf->size));
        WriteLittleEndian32(entry + kDataEntryCodePage, leaf->resource->codePage);
        if (!leaf->streamed)
            std::copy(leaf->resource->bytes.begin(), leaf->resource->bytes.end(),
                      out.begin() + leaf->dataOffset);
    }
}

bool SectionBuilder::Build(ResourceSectionLayout* layout,
                           const std::vector<const NewResource*>& streamed) {
    PlaceTables();
    PlaceStrings();
    PlaceDataEntries();
    if (!MarkStreamed(streamed)) return false;
    const uint64_t head = AlignUp(PlaceInMemoryData(), 8);
    const uint64_t total = PlaceStreamedData(head, &layout->streamedOffsets);
    if (rva + total > 0xFFFFFFFFu) return false;
    out.assign(static_cast<size_t>(head), 0);
    WriteTables();
    WriteStrings();
    WriteDataEntries();
    layout->head.swap(out);
    layout->totalSize = total;
    return true;
}

}  // namespace

bool LayOutResourceSection(const std::vector<NewResource>& resources,
                           const std::vector<StreamedResource>& streamed, uint32_t sectionRva,
                           ResourceSectionLayout* layout) {
    TypeTable tree;
    for (const NewResource& resource : resources)
        tree[resource.type][resource.name][resource.language] =
            Leaf{&resource, resource.bytes.size()};
    std::vector<const NewResource*> streamedOrder;
    for (const StreamedResource& one : streamed) {
        if (one.size > 0xFFFFFFFFu) return false;
        const NewResource& r = one.resource;
        tree[r.type][r.name][r.language] = Leaf{&r, one.size};
        streamedOrder.push_back(&one.resource);
    }
    SectionBuilder builder(&tree, sectionRva);
    return builder.Build(layout, streamedOrder);
}
