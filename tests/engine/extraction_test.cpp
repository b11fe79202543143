// The copy under the progress dialog, run in a separate host process that carries the
// payload: files byte for byte, the bar, the recorded items, Cancel, and broken payloads.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine_support.h"

namespace {

const char kTitle[] = "Installation : Copie";

std::string ExtractJob(const std::string& installDir, const std::vector<PayloadFile>& files) {
    return std::string("step=extract\nTitle=") + kTitle + "\nInstallDir=" + installDir + "\n" +
           FileLines(files);
}

std::string TargetOf(const std::string& installDir, const PayloadFile& file) {
    return installDir + (file.folder.empty() ? "" : "\\" + file.folder) + "\\" + file.name;
}

std::string Contents(const std::string& path) {
    std::string bytes;
    return ReadWholeFile(path, &bytes) ? bytes : "<missing>";
}

std::vector<PayloadFile> NumberedFiles(const std::vector<size_t>& sizes) {
    std::vector<PayloadFile> files;
    for (size_t i = 0; i < sizes.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "fichier_%02u.dat", static_cast<unsigned>(i + 1));
        files.push_back({"", name, SampleBytes(sizes[i], static_cast<unsigned>(i))});
    }
    return files;
}

// A host carrying the payload (the files' bytes unless given) and an InstallDir beside it.
struct CopySetup {
    TempFolder folder;
    std::vector<PayloadFile> files;
    std::string installDir = folder / "App";
    std::string host;

    explicit CopySetup(const std::vector<PayloadFile>& copied) : CopySetup(copied, JoinBytes(copied)) {}
    CopySetup(const std::vector<PayloadFile>& copied, const std::string& payload) : files(copied) {
        host = MakeHost(folder, &payload);
    }
    HostRun Run(const std::string& extra = "") const {
        return RunHost(host, ExtractJob(installDir, files) + extra);
    }
};

}  // namespace

TEST(Extraction, TwentyFilesArriveWholeAndTheBarEndsAtTwenty) {
    std::vector<size_t> sizes;
    size_t total = 0;
    for (size_t i = 0; i < 19; ++i) total += sizes.emplace_back(1000 + 2000 * i);
    sizes.push_back(417885 - total);
    CopySetup copy(NumberedFiles(sizes));
    ASSERT_EQ(417885u, JoinBytes(copy.files).size());
    const std::string installDir = copy.installDir = copy.folder / "Programmes\\Mon App";
    HostRun run = copy.Run();

    ASSERT_TRUE(RanQuietly(run, 1));
    EXPECT_EQ(20, run.barPosition);
    EXPECT_EQ(20, run.barMaximum);
    // Its parent "Programmes", made on the way, first: the removal takes both.
    std::vector<RecordedItem> expected{{1, copy.folder / "Programmes"}, {1, installDir}};
    for (const PayloadFile& file : copy.files) {
        EXPECT_TRUE(Contents(TargetOf(installDir, file)) == file.bytes) << file.name;
        expected.push_back({0, TargetOf(installDir, file)});
    }
    EXPECT_EQ(expected, run.items);
}

// The worker never calls the dialog's windows (each call a cross-thread round trip): the
// dialog moves the bar itself, on its timer, and ends it full; it never goes back, and a
// long table moves it far less often than once per file.
TEST(Extraction, TheDialogAloneMovesTheBarAndEndsItFull) {
    for (size_t count : {3, 600}) {
        SCOPED_TRACE(count);
        CopySetup copy(NumberedFiles(std::vector<size_t>(count, 100)));
        HostRun run = copy.Run();
        ASSERT_TRUE(RanQuietly(run, 1));
        EXPECT_EQ(static_cast<long>(count), run.barPosition);
        EXPECT_EQ(static_cast<long>(count), run.barMaximum);
        EXPECT_GE(run.barMoves, 1);
        EXPECT_LE(run.barMoves, count == 3 ? 3 : 300);
        EXPECT_EQ(0, run.barMovesSent);
        EXPECT_EQ(0, run.barBackwardMoves);
    }
}

class ExtractionItems : public testing::TestWithParam<bool> {};

// InstallDir new or existing; no sub-folder; two entries sharing one; a two-level
// sub-folder (both levels recorded); a size-0 entry; an existing file overwritten.
TEST_P(ExtractionItems, AreRecordedInCreationOrder) {
    const bool existing = GetParam();
    CopySetup copy({{"", "prog.exe", SampleBytes(1000, 1)},
                    {"data", "a.txt", SampleBytes(300, 2)},
                    {"data", "b.txt", ""},
                    {"x\\y", "deep.bin", SampleBytes(50, 3)},
                    {"", "readme.txt", SampleBytes(20, 4)}});
    const std::string& installDir = copy.installDir;
    if (existing) {
        ASSERT_TRUE(CreateDirectoryA(installDir.c_str(), nullptr));
        ASSERT_TRUE(WriteWholeFile(installDir + "\\readme.txt", std::string(100, 'o')));
    }
    HostRun run = copy.Run();

    ASSERT_TRUE(RanQuietly(run, 1));
    std::vector<RecordedItem> expected;
    if (!existing) expected.push_back({1, installDir});
    expected.insert(expected.end(), {{0, installDir + "\\prog.exe"},
                                     {1, installDir + "\\data"},
                                     {0, installDir + "\\data\\a.txt"},
                                     {0, installDir + "\\data\\b.txt"},
                                     {1, installDir + "\\x"},
                                     {1, installDir + "\\x\\y"},
                                     {0, installDir + "\\x\\y\\deep.bin"},
                                     {0, installDir + "\\readme.txt"}});
    EXPECT_EQ(expected, run.items);
    for (const PayloadFile& file : copy.files)
        EXPECT_TRUE(Contents(TargetOf(installDir, file)) == file.bytes) << file.name;
}

INSTANTIATE_TEST_SUITE_P(InstallDir, ExtractionItems, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Existing" : "Created";
                         });

// A Cancel is never lost: pressed before the worker exists, it stops the copy before the
// installation folder and the first file are made.
TEST(Extraction, CancelBeforeTheWorkerCopiesStopsIt) {
    for (const char* by : {"command", "close"}) {
        SCOPED_TRACE(by);
        CopySetup copy(NumberedFiles({100, 200, 300}));
        // Position 0 is set by the dialog itself, before the worker exists.
        HostRun run = copy.Run(std::string("cancelAt=0\ncancelBy=") + by + "\n");
        ASSERT_TRUE(RanQuietly(run, 0));
        EXPECT_TRUE(run.items.empty());
        EXPECT_FALSE(FolderExists(copy.installDir));
    }
}

struct PayloadCase {
    const char* name;
    std::vector<size_t> sizes;
    size_t payloadSize;
    size_t filesWritten;
    int result;
};

class BrokenPayload : public testing::TestWithParam<PayloadCase> {};

// Nothing is read past the payload: an entry that does not fit ends the copy with 0.
TEST_P(BrokenPayload, StopsAtThePayloadsEnd) {
    const PayloadCase& c = GetParam();
    std::vector<PayloadFile> files = NumberedFiles(c.sizes);
    CopySetup copy(files, JoinBytes(files).substr(0, c.payloadSize));
    const std::string& installDir = copy.installDir;
    HostRun run = copy.Run();

    ASSERT_TRUE(RanQuietly(run, c.result));
    std::vector<RecordedItem> expected{{1, installDir}};
    for (size_t i = 0; i < files.size(); ++i) {
        std::string target = TargetOf(installDir, files[i]);
        if (i < c.filesWritten) {
            EXPECT_TRUE(Contents(target) == files[i].bytes) << target;
            expected.push_back({0, target});
        } else {
            EXPECT_FALSE(FileExists(target)) << target;
        }
    }
    EXPECT_EQ(expected, run.items);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenPayload,
    testing::Values(PayloadCase{"EntryRunsPastTheEnd", {100, 100, 100}, 250, 2, 0},
                    PayloadCase{"EndsBeforeTheLastEntry", {100, 100, 100}, 200, 2, 0},
                    PayloadCase{"TrailingEmptyFileFits", {100, 100, 0}, 200, 3, 1}),
    [](const testing::TestParamInfo<PayloadCase>& info) { return info.param.name; });

TEST(Extraction, NothingToExtractIsSaidAndNothingWritten) {
    std::vector<PayloadFile> files = NumberedFiles({10, 20});
    std::string payload = JoinBytes(files);
    struct Case {
        const char* name;
        bool withPayload;
        bool withFiles;
    } cases[] = {{"no payload", false, true}, {"empty file table", true, false}};
    for (const Case& c : cases) {
        TempFolder folder;
        std::string host = MakeHost(folder, c.withPayload ? &payload : nullptr);
        std::string installDir = folder / "App";
        HostRun run = RunHost(host, ExtractJob(installDir, c.withFiles ? files : std::vector<PayloadFile>{}));
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_EQ(0, run.result) << c.name;
        ASSERT_EQ(1u, run.boxes.size()) << c.name;
        EXPECT_EQ(kTitle, run.boxes[0].caption);
        EXPECT_EQ("Pas de fichiers à extraire.", run.boxes[0].text);
        EXPECT_TRUE(run.items.empty()) << c.name;
        EXPECT_FALSE(FolderExists(installDir)) << c.name;
    }
}

TEST(Extraction, AFileThatCannotBeCreatedEndsTheCopyQuietly) {
    CopySetup copy(NumberedFiles({10, 20, 30}));
    const std::string& installDir = copy.installDir;
    const std::vector<PayloadFile>& files = copy.files;
    ASSERT_TRUE(CreateDirectoryA(installDir.c_str(), nullptr));
    std::string blocked = TargetOf(installDir, files[1]);
    ASSERT_TRUE(CreateDirectoryA(blocked.c_str(), nullptr));  // a folder where the file goes

    HostRun run = copy.Run();
    ASSERT_TRUE(RanQuietly(run, 0));
    EXPECT_EQ((std::vector<RecordedItem>{{0, TargetOf(installDir, files[0])}}), run.items);
    EXPECT_FALSE(FileExists(TargetOf(installDir, files[2])));
}

// A thing where a file goes that can neither be kept aside nor be replaced by a file
// created new (Linux's /dev/full, seen by Wine as Z:\dev\full): the copy is no success,
// and nothing is recorded as the run's. (A disk
// that fills up during a file is a fault test of its own, on a small real volume.)
TEST(Extraction, AThingThatCannotBeKeptAsideIsAFailedCopy) {
    CopySetup copy({{"", "full", SampleBytes(4096, 5)}});
    ASSERT_TRUE(FolderExists("Z:\\dev")) << "needs Wine's Z: drive on the root folder";
    copy.installDir = "Z:\\dev";
    HostRun run = copy.Run();
    ASSERT_TRUE(RanQuietly(run, 0));
    EXPECT_TRUE(run.items.empty());
}
