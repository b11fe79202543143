// The installation journal's bytes: records read back as written, and a segment cut short
// or damaged ends the journal there, whatever follows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "file_digest.h"
#include "install_journal.h"

namespace {

std::string Bytes(JournalSegment* segment) {
    size_t size = 0;
    const unsigned char* bytes = segment->Finish(&size);
    EXPECT_NE(nullptr, bytes);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
}

std::string FirstSegment() {
    JournalSegment segment;
    segment.AddText(JournalApplication, "Appli");
    segment.AddText(JournalNewFolder, "C:\\Appli");
    segment.AddText(JournalNewFile, "C:\\Appli\\a.txt");
    segment.AddKeptFile("C:\\Appli\\lisez-moi.txt", "~k12ab3.tmp");
    return Bytes(&segment);
}

std::string SecondSegment() {
    JournalSegment segment;
    segment.AddText(JournalKeyPresent, "Appli");
    segment.AddKeyValue(1, "DisplayName", "Appli 1.0", 10);
    segment.AddKeyValue(4, "", "\x01\x00\x00\x00", 4);
    segment.AddEmpty(JournalCommitted);
    return Bytes(&segment);
}

// A body changed on purpose, with its digest made anew, so that only the records are wrong.
std::string Redigested(std::string bytes) {
    uint64_t digest = FileDigest(&bytes[kJournalSegmentHeader], bytes.size() - kJournalSegmentHeader);
    std::memcpy(&bytes[8], &digest, 8);
    return bytes;
}

// "kind:text|second|data" per record.
std::string Read(const std::string& journal, bool* parsed = nullptr) {
    TList<JournalRecord> records;
    bool ok = ParseJournal(journal.data(), journal.size(), &records);
    if (parsed) *parsed = ok;
    std::string shown;
    for (auto* node = records.First(); node; node = node->next) {
        const JournalRecord& r = node->value;
        shown += std::to_string(r.kind) + ":" + std::string(r.text ? r.text : "", r.textSize);
        if (r.second) shown += "|" + std::string(r.second, r.secondSize);
        if (r.data) shown += "|" + std::to_string(r.valueType) + "/" + std::to_string(r.dataSize);
        shown += ";";
    }
    return shown;
}

const char kFirstRead[] = "1:Appli;2:C:\\Appli;3:C:\\Appli\\a.txt;4:C:\\Appli\\lisez-moi.txt|~k12ab3.tmp;";
const char kSecondRead[] = "6:Appli;7:|DisplayName|1/10;7:||4/4;8:;";

TEST(InstallJournal, SegmentsReadBackInOrder) {
    EXPECT_EQ(std::string(kFirstRead) + kSecondRead, Read(FirstSegment() + SecondSegment()));
}

TEST(InstallJournal, SegmentLayout) {
    const std::string bytes = SecondSegment();
    ASSERT_GE(bytes.size(), size_t(kJournalSegmentHeader));
    EXPECT_EQ("IJS1", bytes.substr(0, 4));
    uint32_t body = 0;
    std::memcpy(&body, &bytes[4], 4);
    EXPECT_EQ(bytes.size() - kJournalSegmentHeader, body);
    // KeyPresent "Appli": kind 6, size 5, the text.
    EXPECT_EQ(std::string("\x06\0\0\0\x05\0\0\0Appli", 13), bytes.substr(16, 13));
}

TEST(InstallJournal, ADamagedSegmentEndsTheJournal) {
    const std::string first = FirstSegment();
    const std::string second = SecondSegment();
    struct Case {
        const char* name;
        std::string journal;
        std::string expected;
    } cases[] = {
        {"cut in the second header", first + second.substr(0, 10), kFirstRead},
        {"cut in the second body", first + second.substr(0, second.size() - 1), kFirstRead},
        {"a byte of the second body changed",
         first + second.substr(0, 20) + "X" + second.substr(21), kFirstRead},
        {"a damaged first segment hides a whole second one",
         first.substr(0, 17) + "Z" + first.substr(18) + second, ""},
        {"zeros after the segments", first + std::string(64, '\0'), kFirstRead},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Read(c.journal)) << c.name;
}

// A record whose size runs past its segment, or a kept file without its separator, is
// never read past: the reader stops at that segment.
TEST(InstallJournal, MalformedRecordsStopTheReading) {
    JournalSegment overlong;
    overlong.AddText(JournalNewFile, "C:\\x");
    std::string bytes = Bytes(&overlong);
    bytes[20] = 0x7F;  // the record's size
    bool parsed = true;
    EXPECT_EQ("", Read(Redigested(bytes), &parsed));
    EXPECT_FALSE(parsed);

    JournalSegment kept;
    kept.AddText(JournalKeptFile, "C:\\sans-separateur");
    EXPECT_EQ("", Read(Bytes(&kept), &parsed));
    EXPECT_FALSE(parsed);

    JournalSegment value;
    value.AddText(JournalKeyValue, "abc");  // shorter than a value's own header
    EXPECT_EQ("", Read(Bytes(&value), &parsed));
}

TEST(InstallJournal, TextsAreBoundedAndTerminated) {
    char buffer[8];
    EXPECT_TRUE(JournalText("abcdefg", 7, buffer, sizeof buffer));
    EXPECT_STREQ("abcdefg", buffer);
    EXPECT_FALSE(JournalText("abcdefgh", 8, buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);
    EXPECT_FALSE(JournalText("a\0c", 3, buffer, sizeof buffer));  // a path never holds a zero
}

}  // namespace
