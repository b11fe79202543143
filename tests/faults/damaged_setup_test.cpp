// A setup damaged on its way to the user (one byte flipped in a file, in the checksum
// table, in the description or in the uninstaller it carries; a table that counts other
// files) never installs damaged bytes: the copy stops with one message that names the
// file and says the installation program is damaged, nothing claims success, and quitting
// leaves the disk as it was. The sound setup, and one without a checksum table, install
// byte for byte. A description that cannot be loaded stops the start with a message.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "checksum_table.h"
#include "faults_support.h"
#include "message_box_watcher.h"
#include "resource_names.h"
#include "setup_description_format.h"
#include "stub_image.h"

namespace {

const char kAppName[] = "Paquet_Abime";
const char kDisplayName[] = "Paquet abîmé 1.0";
const char kCopyFailed[] = "On ne peut pas copier le fichier :\n";
const char kSetupDamaged[] =
    "\n\nLe programme d'installation est endommagé. Téléchargez-le à nouveau, puis relancez "
    "l'installation.";

// Where the packer put the data resources and the uninstaller in the setup's file.
struct DataPlaces {
    size_t payload = 0, description = 0, table = 0, uninstaller = 0;
    uint32_t payloadSize = 0, tableSize = 0, uninstallerSize = 0;
};

bool FindDataPlaces(const std::string& image, DataPlaces* places) {
    StubImage read;
    std::string problem;
    if (!ReadStubImage(reinterpret_cast<const uint8_t*>(image.data()), image.size(), &read, &problem)) {
        ADD_FAILURE() << problem;
        return false;
    }
    int found = 0;
    for (const StubResource& resource : read.resources) {
        if (resource.type == NamedKey(kUninstallerResourceType) && resource.name == IdKey(kUninstallerResourceId)) {
            places->uninstaller = resource.offset;
            places->uninstallerSize = resource.size;
            ++found;
        }
        if (!(resource.type == NamedKey(kDataResourceType))) continue;
        if (resource.name == NamedKey(kPayloadResourceName)) {
            places->payload = resource.offset;
            places->payloadSize = resource.size;
            ++found;
        } else if (resource.name == NamedKey(kDescriptionResourceName)) {
            places->description = resource.offset;
            ++found;
        } else if (resource.name == NamedKey(kChecksumTableResourceName)) {
            places->table = resource.offset;
            places->tableSize = resource.size;
            ++found;
        }
    }
    return found == 4;
}

// The table's name "5002" as the resource directory stores it (length, UTF-16), renamed
// "5009": the setup then has no checksum table.
bool RemoveTableName(std::string* image) {
    const std::string stored("\x04\x00" "5\x00" "0\x00" "0\x00" "2\x00", 10);
    size_t at = image->find(stored);
    if (at == std::string::npos || image->find(stored, at + 1) != std::string::npos) return false;
    (*image)[at + 8] = '9';
    return true;
}

struct Damage {
    const char* name;
    int files;  // each "f<i>.bin" of 1,000 + 37 x (i % 50) bytes; odd ones in "sous"
    // Changes the setup's bytes; false when it could not.
    std::function<bool(std::string* image, const DataPlaces&)> apply;
    // The file the message names ("" for the setup program itself); nullptr: no damage.
    const char* named;
    // The file index whose flipped byte installs unchecked (no table to check it); -1: none.
    int installedDamaged = -1;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

uint32_t FileSize(int index) { return 1000 + 37 * (index % 50); }

std::string FilePath(int index) {
    return std::string(index % 2 ? "sous\\" : "") + "f" + std::to_string(index) + ".bin";
}

size_t FileOffset(int index) {
    size_t offset = 0;
    for (int i = 0; i < index; ++i) offset += FileSize(i);
    return offset;
}

void Flip(std::string* image, size_t at) { (*image)[at] ^= 0x20; }

const Damage kDamages[] = {
    {"sound", 12, [](std::string*, const DataPlaces&) { return true; }, nullptr},
    {"without_a_checksum_table", 12, [](std::string* image, const DataPlaces& at) {
         Flip(image, at.payload + FileOffset(5) + 3);  // installed: nothing to check it against
         return RemoveTableName(image);
     }, nullptr, 5},
    {"first_file", 12, [](std::string* image, const DataPlaces& at) {
         Flip(image, at.payload);
         return true;
     }, "f0.bin"},
    {"last_file", 12, [](std::string* image, const DataPlaces& at) {
         Flip(image, at.payload + at.payloadSize - 1);
         return true;
     }, "sous\\f11.bin"},
    {"middle_of_10000_files", 10000, [](std::string* image, const DataPlaces& at) {
         Flip(image, at.payload + FileOffset(5001) + FileSize(5001) / 2);
         return true;
     }, "sous\\f5001.bin"},
    {"a_digest_in_the_table", 12, [](std::string* image, const DataPlaces& at) {
         Flip(image, at.table + kChecksumTableHeaderSize + 8 * 7 + 2);
         return true;
     }, "sous\\f7.bin"},
    {"the_table_header", 12, [](std::string* image, const DataPlaces& at) {
         Flip(image, at.table + 1);
         return true;
     }, ""},
    {"the_table_counts_another_file", 12, [](std::string* image, const DataPlaces& at) {
         (*image)[at.table + 8] = 13;
         return true;
     }, ""},
    {"a_name_in_the_description", 12, [](std::string* image, const DataPlaces& at) {
         Flip(image, at.description + kDescriptionRowsOffset + sizeof(FileEntry) * 3);  // f3.bin: F3.bin
         return true;
     }, ""},
    {"the_carried_uninstaller", 12, [](std::string* image, const DataPlaces& at) {
         Flip(image, at.uninstaller + at.uninstallerSize / 2);
         return true;
     }, ""},
};

// What file `index` holds after a successful installation: its packed bytes, except the
// byte flipped in a setup without a table.
std::string ExpectedContents(const Damage& damage, const std::vector<std::string>& contents, int index) {
    std::string expected = contents[index];
    if (index == damage.installedDamaged) expected[3] ^= 0x20;
    return expected;
}

class DamagedSetup : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedSetup, NeverInstallsDamagedBytesAndLeavesNothingAfterQuitting) {
    const Damage& damage = GetParam();
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    TempFolder folder, target;
    const std::string installDir = target / "Appli";
    PackedApp app{kAppName, kDisplayName, target.Path(), "Appli", "", true, {}};
    std::vector<std::string> contents;
    for (int i = 0; i < damage.files; ++i) {
        app.files.push_back({"f" + std::to_string(i) + ".bin", i % 2 ? "sous" : ""});
        contents.push_back(PatternBytes(FileSize(i), i + 1));
    }
    ASSERT_FALSE(PackWithFiles(folder, app, contents).empty());
    const std::string setup = folder / "setup.exe";
    std::string image;
    DataPlaces places;
    ASSERT_TRUE(ReadWholeFile(setup, &image));
    ASSERT_TRUE(FindDataPlaces(image, &places));
    ASSERT_EQ(FileOffset(damage.files), places.payloadSize);
    ASSERT_EQ(ChecksumTableSize(damage.files), places.tableSize);
    ASSERT_TRUE(damage.apply(&image, places));
    ASSERT_TRUE(WriteWholeFile(setup, image));
    const auto before = FolderContents(target.Path());

    SetupProcess process(setup);
    WizardDriver wizard;
    ASSERT_TRUE(wizard.Attach(std::string("Installation : ") + kAppName, process.Id()));
    ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, installDir));
    if (!damage.named) {
        ASSERT_NO_FATAL_FAILURE(FinishOnSuccess(wizard, &process));
        for (int i = 0; i < damage.files; ++i) {
            std::string written;
            EXPECT_TRUE(ReadWholeFile(installDir + "\\" + FilePath(i), &written)) << i;
            EXPECT_EQ(ExpectedContents(damage, contents, i), written) << i;
        }
        EXPECT_TRUE(UninstallKeyExists(kAppName));
        UninstallRun removal = RunUninstaller(installDir + "\\uninst.exe");
        EXPECT_EQ(ExpectedBoxes(kDisplayName), removal.boxes);
        EXPECT_TRUE(WaitUntil([&] { return !FolderExists(installDir); }, 120000));
        EXPECT_TRUE(WaitForNoSelfDeleteBatch());
        RemoveUninstallKey(kAppName);
        return;
    }

    std::string text;
    ASSERT_TRUE(wizard.AnswerMessageBox(IDOK, &text, 120000));
    EXPECT_TRUE(StartsWith(text, kCopyFailed)) << text;
    const std::string named = damage.named[0] ? installDir + "\\" + damage.named : setup;
    const std::string end = named + kSetupDamaged;
    ASSERT_GE(text.size(), end.size()) << text;
    EXPECT_EQ(end, text.substr(text.size() - end.size())) << text;
    if (damage.named[0]) {
        EXPECT_FALSE(FileExists(installDir + "\\" + damage.named)) << "never written";
    } else {
        EXPECT_FALSE(FolderExists(installDir)) << "refused before anything was written";
    }
    ASSERT_NO_FATAL_FAILURE(QuitAfterFailure(wizard, &process));

    EXPECT_EQ(before, FolderContents(target.Path()));
    EXPECT_FALSE(UninstallKeyExists(kAppName));
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedSetup, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// A description that cannot be loaded (it counts more rows than it holds) never lets the
// wizard run on the built-in defaults: one message, then the program ends.
TEST(DamagedSetup, ADescriptionThatCannotBeLoadedStopsTheStart) {
    TempFolder folder, target;
    PackedApp app{kAppName, kDisplayName, target.Path(), "Appli", "", true, {{"f0.bin", ""}}};
    ASSERT_FALSE(PackWithFiles(folder, app, {PatternBytes(FileSize(0), 1)}).empty());
    const std::string setup = folder / "setup.exe";
    std::string image;
    DataPlaces places;
    ASSERT_TRUE(ReadWholeFile(setup, &image));
    ASSERT_TRUE(FindDataPlaces(image, &places));
    image[places.description + kDescriptionCountOffset] = 2;
    ASSERT_TRUE(WriteWholeFile(setup, image));

    SetupProcess process(setup);
    HWND box = WaitForDialog("Installation", 60000, process.Id());
    ASSERT_TRUE(box != nullptr);
    EXPECT_EQ("Le programme d'installation est endommagé : sa description ne peut pas être lue.\n"
              "Téléchargez-le à nouveau, puis relancez l'installation.",
              MessageBoxText(box));
    PressDialogButton(box, IDOK);
    ASSERT_TRUE(process.WaitForExit(60000));
    EXPECT_EQ(nullptr, FindWindowA(nullptr, (std::string("Installation : ") + kAppName).c_str()));
    EXPECT_EQ(nullptr, FindWindowA(nullptr, "Installation : Mon_Application"));
}

}  // namespace
