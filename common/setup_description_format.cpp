// Writing and reading the setup description's bytes; no Windows headers, so it also builds
// natively for sanitizers and fuzzing.
#include "setup_description_format.h"

#include <cstring>

#include "little_endian.h"
#include "text.h"

namespace {

// A slot of 260 bytes with no zero byte yields 259 characters: CopySlot stops one short of the
// buffer's size.
void ReadSlot(char* slot, const unsigned char* bytes) {
    CopySlot(slot, kPathSize, reinterpret_cast<const char*>(bytes), kPathSize);
}

// A slot goes out whole; bytes after the terminator are zero, so equal input gives equal bytes.
bool WriteSlot(DescriptionSink sink, void* context, const char* text) {
    // Zeroing first makes the bytes after the terminator zero. Text longer than 259 characters is
    // cut to 259, since CopySlot keeps room for the terminator.
    char slot[kPathSize];
    std::memset(slot, 0, sizeof slot);
    CopySlot(slot, sizeof slot, text, kPathSize);
    return sink(context, slot, sizeof slot);
}

bool WriteWord(DescriptionSink sink, void* context, uint32_t value) {
    unsigned char word[4];
    WriteLittleEndian32(word, value);
    return sink(context, word, sizeof word);
}

}  // namespace

// The head is the four name slots at offsets 0, 260, 520 and 780, then the row count at 1040
// (kDescriptionCountOffset), so the rows begin at 1044.
bool WriteDescriptionHeadTo(const SetupDescription& description, uint32_t count,
                            DescriptionSink sink, void* context) {
    return WriteSlot(sink, context, description.AppName) &&
           WriteSlot(sink, context, description.DisplayName) &&
           WriteSlot(sink, context, description.BaseFolder) &&
           WriteSlot(sink, context, description.SubFolder) && WriteWord(sink, context, count);
}

// A row is 524 bytes: name at 0, folder at 260 and size at 520. It is written field by field,
// little-endian, so the bytes do not depend on how the compiler lays out FileEntry.
bool WriteDescriptionRowTo(const FileEntry& row, DescriptionSink sink, void* context) {
    return WriteSlot(sink, context, row.name) && WriteSlot(sink, context, row.folder) &&
           WriteWord(sink, context, row.size);
}

bool WriteDescriptionTailTo(const SetupDescription& description, DescriptionSink sink,
                            void* context) {
    // The tail is the five option words in DescriptionOption order, then the group and closing
    // slots: 20 + 520 bytes, which brings a description with no rows to 1584 bytes.
    for (uint32_t option : description.Options)
        if (!WriteWord(sink, context, option)) return false;
    return WriteSlot(sink, context, description.GroupName) &&
           WriteSlot(sink, context, description.ExtraString);
}

// For example, 2 rows give 1584 + 2 x 524 = 2632 bytes.
uint64_t SetupDescriptionSize(uint32_t count) {
    return kDescriptionFixedSize + static_cast<uint64_t>(sizeof(FileEntry)) * count;
}

bool WriteSetupDescriptionTo(const SetupDescription& description, const TList<FileEntry>& files,
                             DescriptionSink sink, void* context) {
    if (!WriteDescriptionHeadTo(description, static_cast<uint32_t>(files.Count()), sink, context))
        return false;
    for (auto* node = files.First(); node; node = files.Next(node))
        if (!WriteDescriptionRowTo(node->value, sink, context)) return false;
    return WriteDescriptionTailTo(description, sink, context);
}

bool ParseSetupDescription(const void* data, size_t size, SetupDescription* description,
                           TList<FileEntry>* files) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // The count word at 1040 is read only once the fixed part is known to be present.
    if (!bytes || size < kDescriptionFixedSize) return false;
    uint32_t count = ReadLittleEndian32(bytes + kDescriptionCountOffset);
    // This one check covers every read below. For example, a count of 3 needs 1584 + 1572 = 3156
    // bytes: the rows plus the tail that follows them.
    if (SetupDescriptionSize(count) > size) return false;

    // Rows collect in a local list, and the description is filled only after the loop. A failed
    // Append therefore leaves both `description` and `files` untouched.
    TList<FileEntry> parsed;
    // After the loop, `row` points just past the last row (1044 + 524 x count), which is where the
    // option words begin.
    const unsigned char* row = bytes + kDescriptionRowsOffset;
    for (uint32_t i = 0; i < count; ++i, row += sizeof(FileEntry)) {
        FileEntry entry;
        ReadSlot(entry.name, row);
        ReadSlot(entry.folder, row + kPathSize);
        entry.size = ReadLittleEndian32(row + 2 * kPathSize);
        if (!parsed.Append(&entry)) return false;
    }
    ReadSlot(description->AppName, bytes);
    ReadSlot(description->DisplayName, bytes + kPathSize);
    ReadSlot(description->BaseFolder, bytes + 2 * kPathSize);
    ReadSlot(description->SubFolder, bytes + 3 * kPathSize);
    for (size_t i = 0; i < kDescriptionOptionCount; ++i, row += 4)
        description->Options[i] = ReadLittleEndian32(row);
    ReadSlot(description->GroupName, row);
    ReadSlot(description->ExtraString, row + kPathSize);
    // Only here, once every field has been read, does `files` receive the parsed rows.
    files->TakeAllFrom(&parsed);
    return true;
}
