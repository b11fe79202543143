// EmbedFileResource on a real executable: the resource holds exactly the source's bytes,
// and a missing source is reported and leaves the target untouched.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "message_box_watcher.h"
#include "resource_names.h"
#include "resource_reader.h"
#include "temp_folder.h"
#include "utilities.h"

namespace {

// The values cycle every 251 bytes, a prime period, so misplaced blocks at power-of-two offsets do
// not match by chance.
std::string SampleBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
    return bytes;
}

}  // namespace

TEST(EmbedFileResource, StoresTheSourceBytesInTheTarget) {
    TempFolder folder;
    std::string target = folder / "target.exe";
    // A copy of the running test executable serves as a valid target with resources.
    ASSERT_TRUE(CopyFileA(ModulePath().c_str(), target.c_str(), FALSE));
    // The same target is embedded into three times in a row, so each call must replace the
    // resource left by the previous size.
    for (size_t size : {size_t(6328), size_t(1), size_t(70001)}) {
        std::string source = folder / "Temp_002.log";
        std::string bytes = SampleBytes(size);
        ASSERT_TRUE(WriteWholeFile(source, bytes));
        // 1 means success.
        EXPECT_EQ(1, EmbedFileResource(nullptr, target.c_str(), source.c_str(), kDataResourceType, kUninstallLogResourceName));
        std::string stored;
        ASSERT_TRUE(ReadResource(target, kDataResourceType, kUninstallLogResourceName, &stored)) << size;
        EXPECT_EQ(bytes, stored) << size;  // replaced, not added beside the old one
    }
}

TEST(EmbedFileResource, MissingSourceIsReportedAndTargetUnchanged) {
    TempFolder folder;
    std::string target = folder / "target.exe";
    ASSERT_TRUE(CopyFileA(ModulePath().c_str(), target.c_str(), FALSE));
    std::string before;
    ASSERT_TRUE(ReadWholeFile(target, &before));
    std::string missing = folder / "absent.log";

    // The watcher answers the modal error box titled "Erreur" with OK and records its text;
    // without it the call would wait on the box.
    MessageBoxWatcher watcher("Erreur", IDOK);
    EXPECT_EQ(0, EmbedFileResource(nullptr, target.c_str(), missing.c_str(), kDataResourceType, kUninstallLogResourceName));
    ASSERT_TRUE(watcher.Answered());
    EXPECT_EQ("Fichier introuvable : " + missing, watcher.Text());

    std::string after;
    ASSERT_TRUE(ReadWholeFile(target, &after));
    // Comparing whole contents shows the failed embed did not rewrite the target at all.
    EXPECT_TRUE(before == after);
}

TEST(EmbedFileResource, UnwritableTargetFailsWithoutMessage) {
    TempFolder folder;
    std::string source = folder / "Temp_002.log";
    ASSERT_TRUE(WriteWholeFile(source, "log"));
    std::string target = folder / "missing.exe";
    // No watcher is set up here, so the failure must come without a message box, and no target
    // file may be created.
    EXPECT_EQ(0, EmbedFileResource(nullptr, target.c_str(), source.c_str(), kDataResourceType, kUninstallLogResourceName));
    EXPECT_FALSE(FileExists(target));
}
