// The setup description: names, default folder, file table, option words, group name and
// closing string as one fixed-layout little-endian record (resource RT_DATA "5001").
// One definition for the setup program, which reads it, and the packer, which writes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "list.h"
#include "records.h"

enum : size_t {
    kDescriptionCountOffset = 4 * kPathSize,                // 1040: after the four strings
    kDescriptionRowsOffset = kDescriptionCountOffset + 4,   // 1044
    kDescriptionOptionCount = 5,
    kDescriptionFixedSize = kDescriptionRowsOffset + 4 * kDescriptionOptionCount + 2 * kPathSize
};
static_assert(kDescriptionFixedSize == 1584, "a description without rows is 1584 bytes");

// The option words in record order.
enum DescriptionOption : size_t {
    kOptionFolderEditable,
    kOptionNoShortcuts,
    kOptionGroupEditable,
    kOptionShowMenuChoices,
    kOptionSpareOption
};

// Every field of the record except the rows, which live in a TList<FileEntry>.
struct SetupDescription {
    char AppName[kPathSize];
    char DisplayName[kPathSize];
    char BaseFolder[kPathSize];  // "{pf}", "{sys}", "{win}", "{app}" or a folder path
    char SubFolder[kPathSize];
    uint32_t Options[kDescriptionOptionCount];  // FolderEditable .. SpareOption
    char GroupName[kPathSize];
    char ExtraString[kPathSize];
};

// 1584 + 524 x count bytes (64-bit, so no count can wrap the size).
uint64_t SetupDescriptionSize(uint32_t count);

// Hands the record to `sink` in pieces, in file order; stops and returns false as soon as
// the sink does. Every string slot is written whole (260 bytes).
using DescriptionSink = bool (*)(void* context, const void* bytes, size_t size);
bool WriteSetupDescriptionTo(const SetupDescription& description, const TList<FileEntry>& files,
                             DescriptionSink sink, void* context);
// The same record in its three parts, for a writer that holds no list: the fields before
// the rows (with the row count), one row, and the fields after the rows.
bool WriteDescriptionHeadTo(const SetupDescription& description, uint32_t count,
                            DescriptionSink sink, void* context);
bool WriteDescriptionRowTo(const FileEntry& row, DescriptionSink sink, void* context);
bool WriteDescriptionTailTo(const SetupDescription& description, DescriptionSink sink,
                            void* context);

// Reads a record of `size` bytes. One shorter than its row count announces is rejected
// whole (false, nothing filled). Slots without a terminator are cut to 259 characters.
// On success the rows are appended to `files` in table order. Never reads past `size`.
bool ParseSetupDescription(const void* data, size_t size, SetupDescription* description,
                           TList<FileEntry>* files);
