// The setup description's byte layout: offsets, round trip, and descriptions that are too
// short or lack terminators.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "setup_description_format.h"
#include "string_sink.h"

namespace {

// Zeroing first leaves the bytes after each terminator at zero. The slots include a non-ASCII
// letter and a backslash. Each option word 0x01020300 + i has four distinct bytes, so a byte-order
// mistake changes the value read.
SetupDescription SampleDescription() {
    SetupDescription d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.AppName, "Mon_Appli");
    std::strcpy(d.DisplayName, "Mon Appli 1.0");
    std::strcpy(d.BaseFolder, "{pf}");
    std::strcpy(d.SubFolder, "Éditeur\\Mon Appli");
    for (uint32_t i = 0; i < kDescriptionOptionCount; ++i) d.Options[i] = 0x01020300 + i;
    std::strcpy(d.GroupName, "Groupe");
    std::strcpy(d.ExtraString, "Fin");
    return d;
}

// Odd rows get a sub-folder and even rows an empty one. The size is 1000 × i + 7, so row 1 has
// 1007, which the layout test reads.
void AppendRows(TList<FileEntry>* rows, int count) {
    for (int i = 0; i < count; ++i) {
        FileEntry row = {};
        std::snprintf(row.name, sizeof row.name, "fichier%d.txt", i);
        std::snprintf(row.folder, sizeof row.folder, i % 2 ? "sous\\dossier%d" : "", i);
        row.size = 1000u * i + 7;
        rows->Append(&row);
    }
}

std::string Compose(const SetupDescription& d, int rowCount) {
    TList<FileEntry> rows;
    AppendRows(&rows, rowCount);
    std::string bytes;
    EXPECT_TRUE(WriteSetupDescriptionTo(d, rows, AppendToString, &bytes));
    return bytes;
}

// Little-endian read. The top byte is widened to uint32_t before the shift, because a byte of 0x80
// or more shifted by 24 as int would reach the sign bit.
uint32_t WordAt(const std::string& bytes, size_t offset) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Little-endian write of one 32-bit word.
void PutWord(std::string* bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<char>(value >> (8 * i));
}

// Slots compare as strings: bytes after a terminator mean nothing.
void ExpectSameDescription(const SetupDescription& a, const SetupDescription& b) {
    EXPECT_STREQ(a.AppName, b.AppName);
    EXPECT_STREQ(a.DisplayName, b.DisplayName);
    EXPECT_STREQ(a.BaseFolder, b.BaseFolder);
    EXPECT_STREQ(a.SubFolder, b.SubFolder);
    // Options are numbers, not strings, so they are compared byte for byte.
    EXPECT_EQ(0, std::memcmp(a.Options, b.Options, sizeof a.Options));
    EXPECT_STREQ(a.GroupName, b.GroupName);
    EXPECT_STREQ(a.ExtraString, b.ExtraString);
}

// For one row count: the expected total size and the offsets of the option words, the group name
// and the closing string.
struct LayoutCase {
    int rows;
    size_t size, options, group, closing;
};

}  // namespace

TEST(SetupDescriptionFormat, FieldsSitAtTheirOffsets) {
    // Four 260-byte slots sit at 0, 260, 520 and 780, with the row count at 1040. Rows start at
    // 1044, 524 bytes each (name 260, folder 260, size 4). Options take 20 bytes, then come two
    // 260-byte slots. For 0 rows: 1044, 1064, 1324 and size 1584. Each row adds 524, so 20 rows
    // give 11524 and 12064.
    const LayoutCase cases[] = {
        {0, 1584, 1044, 1064, 1324},
        {1, 2108, 1568, 1588, 1848},
        {20, 12064, 11524, 11544, 11804},
    };
    SetupDescription d = SampleDescription();
    for (const LayoutCase& c : cases) {
        std::string bytes = Compose(d, c.rows);
        ASSERT_EQ(c.size, bytes.size()) << c.rows;
        EXPECT_EQ(c.size, SetupDescriptionSize(c.rows));
        EXPECT_STREQ("Mon_Appli", bytes.c_str());
        EXPECT_STREQ("Mon Appli 1.0", bytes.c_str() + 260);
        EXPECT_STREQ("{pf}", bytes.c_str() + 520);
        EXPECT_STREQ("Éditeur\\Mon Appli", bytes.c_str() + 780);
        EXPECT_EQ(uint32_t(c.rows), WordAt(bytes, 1040));
        for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(0x01020300 + i, WordAt(bytes, c.options + 4 * i));
        EXPECT_STREQ("Groupe", bytes.c_str() + c.group) << c.rows;
        EXPECT_STREQ("Fin", bytes.c_str() + c.closing) << c.rows;
        if (c.rows > 1) {  // row 1: name, sub-folder, size
            EXPECT_STREQ("fichier1.txt", bytes.c_str() + 1044 + 524);
            EXPECT_STREQ("sous\\dossier1", bytes.c_str() + 1044 + 524 + 260);
            EXPECT_EQ(1007u, WordAt(bytes, 1044 + 524 + 520));
        }
    }
}

TEST(SetupDescriptionFormat, ParseReadsBackWhatWasWritten) {
    for (int rowCount : {0, 3, 20}) {
        SetupDescription written = SampleDescription();
        std::string bytes = Compose(written, rowCount);
        SetupDescription read;
        // Filling with 0x55 means a field the parser skips cannot match the written one by chance.
        std::memset(&read, 0x55, sizeof read);
        TList<FileEntry> rows;
        ASSERT_TRUE(ParseSetupDescription(bytes.data(), bytes.size(), &read, &rows));
        ExpectSameDescription(written, read);
        TList<FileEntry> expected;
        AppendRows(&expected, rowCount);
        ASSERT_EQ(rowCount, rows.Count());
        // Both lists are walked in step. The count was asserted first, so b cannot run out before
        // a.
        for (auto *a = rows.First(), *b = expected.First(); a; a = rows.Next(a), b = expected.Next(b)) {
            EXPECT_STREQ(b->value.name, a->value.name);
            EXPECT_STREQ(b->value.folder, a->value.folder);
            EXPECT_EQ(b->value.size, a->value.size);
        }
    }
}

TEST(SetupDescriptionFormat, RowsAreAppendedAfterExistingEntries) {
    std::string bytes = Compose(SampleDescription(), 2);
    TList<FileEntry> rows;
    FileEntry before = {};
    std::strcpy(before.name, "déjà");
    rows.Append(&before);
    SetupDescription read;
    ASSERT_TRUE(ParseSetupDescription(bytes.data(), bytes.size(), &read, &rows));
    ASSERT_EQ(3, rows.Count());
    EXPECT_STREQ("déjà", rows.First()->value.name);
    // The parser appends after the existing entry, and the new tail's back link must be joined
    // both ways.
    EXPECT_STREQ("fichier1.txt", rows.tail->value.name);
    EXPECT_EQ(rows.tail->prev->next, rows.tail);
}

// Too short for the rows it announces: rejected whole, nothing written anywhere.
TEST(SetupDescriptionFormat, ShortDescriptionsAreRejectedWhole) {
    std::string twoRows = Compose(SampleDescription(), 2);
    std::string wrapping = Compose(SampleDescription(), 0);
    PutWord(&wrapping, 1040, 0x80000000u);  // 524 x count wraps to 0 in 32 bits
    std::string huge = Compose(SampleDescription(), 0);
    PutWord(&huge, 1040, 0xFFFFFFFFu);
    const std::string cases[] = {
        twoRows.substr(0, twoRows.size() - 1), twoRows.substr(0, 1583), std::string(), wrapping,
        huge, Compose(SampleDescription(), 0).substr(0, 1583)};
    for (const std::string& bytes : cases) {
        SetupDescription read;
        std::memset(&read, 0x55, sizeof read);
        // Compared byte for byte after the failed parse, so even a partial write of the
        // description fails the test.
        SetupDescription untouched = read;
        TList<FileEntry> rows;
        EXPECT_FALSE(ParseSetupDescription(bytes.data(), bytes.size(), &read, &rows)) << bytes.size();
        EXPECT_EQ(0, rows.Count());
        EXPECT_EQ(0, std::memcmp(&untouched, &read, sizeof read));
    }
    SetupDescription read;
    TList<FileEntry> rows;
    // A null pointer with a nonzero size must be refused.
    EXPECT_FALSE(ParseSetupDescription(nullptr, 5000, &read, &rows));
}

TEST(SetupDescriptionFormat, LongerDescriptionsAreAccepted) {
    // Unlike the checksum table, which refuses extra bytes, the description accepts trailing bytes
    // after its closing string and ignores them.
    std::string bytes = Compose(SampleDescription(), 1) + std::string(100, 'x');
    SetupDescription read;
    TList<FileEntry> rows;
    EXPECT_TRUE(ParseSetupDescription(bytes.data(), bytes.size(), &read, &rows));
    EXPECT_EQ(1, rows.Count());
}

TEST(SetupDescriptionFormat, SlotsWithoutTerminatorAreCutTo259Characters) {
    std::string bytes = Compose(SampleDescription(), 1);
    // The four header slots; row 0's name and folder; and, with one row, the group and closing
    // slots at 1568 + 20 and 1568 + 280.
    const size_t slots[] = {0, 260, 520, 780, 1044, 1044 + 260, 1568 + 20, 1568 + 280};
    // Each slot is filled with 260 letters and no terminator. The parser must keep 259 and
    // terminate the string itself.
    for (size_t offset : slots) bytes.replace(offset, 260, std::string(260, 'A'));
    SetupDescription read;
    TList<FileEntry> rows;
    ASSERT_TRUE(ParseSetupDescription(bytes.data(), bytes.size(), &read, &rows));
    const std::string cut(259, 'A');
    for (const char* text : {read.AppName, read.DisplayName, read.BaseFolder, read.SubFolder,
                             read.GroupName, read.ExtraString, rows.First()->value.name,
                             rows.First()->value.folder})
        EXPECT_EQ(cut, text);
    EXPECT_EQ(7u, rows.First()->value.size);  // the word after the cut slot is still read
}
