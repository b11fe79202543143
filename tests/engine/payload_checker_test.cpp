// The payload checker: a thread that checks the files ahead of the writer, within its lead,
// stopping at the first file that fails; the writer never gets a file the checker has not
// passed.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/payload_check.h"
#include "wait.h"

namespace {

const DWORD kMiB = 1u << 20;

// Records which files were checked and how far past the writer each one started.
class RecordingCheck : public FileCheck {
public:
    RecordingCheck(const unsigned char* base, const std::atomic<uint64_t>& writtenSoFar, long failing,
                   bool present = true)
        : payload(base), written(writtenSoFar), failingIndex(failing), hasTable(present) {}

    bool Present() const override { return hasTable; }
    bool Matches(uint32_t index, const void* bytes, DWORD) const override {
        std::lock_guard<std::mutex> lock(guard);
        const uint64_t start = static_cast<const unsigned char*>(bytes) - payload;
        const uint64_t writer = written.load();
        leads.push_back(start > writer ? start - writer : 0);
        indices.push_back(index);
        return static_cast<long>(index) != failingIndex;
    }
    std::vector<uint32_t> Indices() const {
        std::lock_guard<std::mutex> lock(guard);
        return indices;
    }
    uint64_t LongestLead() const {
        std::lock_guard<std::mutex> lock(guard);
        uint64_t longest = 0;
        for (uint64_t lead : leads) longest = lead > longest ? lead : longest;
        return longest;
    }

private:
    const unsigned char* payload;
    const std::atomic<uint64_t>& written;
    long failingIndex;
    bool hasTable;
    mutable std::mutex guard;
    mutable std::vector<uint64_t> leads;
    mutable std::vector<uint32_t> indices;
};

// Address space for a payload the fake check never reads: reserved, not committed.
struct ReservedPayload {
    explicit ReservedPayload(DWORD size)
        : bytes(static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS))),
          size(size) {}
    ~ReservedPayload() { VirtualFree(bytes, 0, MEM_RELEASE); }
    unsigned char* bytes;
    DWORD size;
};

// The table of the copy, as far as the checker reads it: the files' sizes in order.
struct Table {
    explicit Table(const std::vector<DWORD>& sizes) {
        for (DWORD size : sizes) {
            FileEntry entry{};
            entry.size = size;
            files.Append(&entry);
        }
    }
    TList<FileEntry> files;
};

struct WriterResult {
    std::vector<bool> matched;  // what the writer was told, file by file, up to the first false
};

// Writes as the copy does: asks about each file in order, stops at the first that fails,
// says how far it has written, taking `pauseMs` per file.
WriterResult Write(PayloadChecker* checker, const std::vector<DWORD>& sizes, const unsigned char* payload,
                   std::atomic<uint64_t>* written, DWORD pauseMs, size_t stopAfter = SIZE_MAX) {
    WriterResult result;
    uint64_t offset = 0;
    for (size_t i = 0; i < sizes.size() && i < stopAfter; ++i) {
        const bool matches = checker->Matches(static_cast<uint32_t>(i), payload + offset, sizes[i]);
        result.matched.push_back(matches);
        if (!matches) break;
        if (pauseMs) Sleep(pauseMs);
        offset += sizes[i];
        written->store(offset);
        checker->Written(offset);
    }
    return result;
}

}  // namespace

TEST(PayloadChecker, ChecksAheadWithinItsLeadAndEveryFileOnce) {
    const std::vector<DWORD> sizes(40, 4 * kMiB);  // 160 MiB: five times the lead
    ReservedPayload payload(160 * kMiB);
    ASSERT_NE(nullptr, payload.bytes);
    std::atomic<uint64_t> written(0);
    RecordingCheck check(payload.bytes, written, -1);
    Table table(sizes);
    WriterResult result;
    {
        PayloadChecker checker(check, table.files, payload.bytes, payload.size);
        result = Write(&checker, sizes, payload.bytes, &written, 5);
    }
    EXPECT_EQ(std::vector<bool>(40, true), result.matched);
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 40; ++i) expected.push_back(i);
    EXPECT_EQ(expected, check.Indices());
    // A file is checked only once it starts within the lead of the writer's place.
    EXPECT_LE(check.LongestLead(), PayloadChecker::kLead);
    EXPECT_GT(check.LongestLead(), PayloadChecker::kLead / 2) << "the checker did not run ahead";
}

TEST(PayloadChecker, TheWriterLearnsOfTheFirstFailureAndNothingAfterIsChecked) {
    struct Case {
        const char* name;
        std::vector<DWORD> sizes;
        DWORD payloadSize;
        long failing;         // the index the check refuses, or -1
        size_t firstRefused;  // the first index the writer is told not to write
        long lastLooked;      // the last index the check is asked about
    } cases[] = {
        {"a file that does not match", {100, 200, 300, 400, 500, 600}, 2100, 3, 3, 3},
        {"the first file", {100, 200}, 300, 0, 0, 0},
        {"a file that runs past the payload", {100, 200, 300, 400}, 700, -1, 3, 2},
        {"the last file past the payload by one byte", {100, 200}, 299, -1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReservedPayload payload(c.payloadSize);
        std::atomic<uint64_t> written(0);
        RecordingCheck check(payload.bytes, written, c.failing);
        Table table(c.sizes);
        WriterResult result;
        {
            PayloadChecker checker(check, table.files, payload.bytes, payload.size);
            result = Write(&checker, c.sizes, payload.bytes, &written, 0);
        }
        std::vector<bool> expected(c.firstRefused, true);
        expected.push_back(false);
        EXPECT_EQ(expected, result.matched);
        std::vector<uint32_t> checked;
        for (long i = 0; i <= c.lastLooked; ++i) checked.push_back(static_cast<uint32_t>(i));
        EXPECT_EQ(checked, check.Indices()) << "a file past the first failure was looked at";
    }
}

// A writer that stops after two files, and a checker left waiting for it. Everything lives
// on the heap, with the thread that ends the checker: should the checker never end, the
// test fails within its limit and leaves them to that thread.
struct StoppedWriterRun {
    std::vector<DWORD> sizes = std::vector<DWORD>(40, 4 * kMiB);
    ReservedPayload payload{160 * kMiB};
    std::atomic<uint64_t> written{0};
    RecordingCheck check{payload.bytes, written, -1};
    Table table{sizes};
    std::atomic<bool> wentFarEnough{false};
    HANDLE ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

TEST(PayloadChecker, AWriterThatStopsEndsTheCheckerWaitingForIt) {
    StoppedWriterRun* run = new StoppedWriterRun;
    std::thread([run] {
        {
            PayloadChecker checker(run->check, run->table.files, run->payload.bytes, run->payload.size);
            Write(&checker, run->sizes, run->payload.bytes, &run->written, 0, 2);
            // The checker goes at least as far as the file that starts 32 MiB past nothing
            // written (file 8) and at most 32 MiB past the 8 MiB written (file 10), then
            // waits for a writer that has gone: the end of the scope must not wait for ever.
            run->wentFarEnough = WaitUntil([&] { return run->check.Indices().size() >= 9; }, 30000);
        }
        SetEvent(run->ended);
    }).detach();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(run->ended, 120000))
        << "the checker still waits for a writer that has gone";
    EXPECT_TRUE(run->wentFarEnough);
    EXPECT_LE(run->check.Indices().size(), 11u);
    CloseHandle(run->ended);
    delete run;
}

TEST(PayloadChecker, WithoutATableEveryFileMatchesUnlooked) {
    std::atomic<uint64_t> written(0);
    ReservedPayload payload(300);
    RecordingCheck check(payload.bytes, written, 0, false);
    Table table({100, 200});
    PayloadChecker checker(check, table.files, payload.bytes, payload.size);
    EXPECT_TRUE(checker.Matches(0, payload.bytes, 100));
    EXPECT_TRUE(checker.Matches(1, payload.bytes + 100, 200));
    EXPECT_TRUE(check.Indices().empty());
}
