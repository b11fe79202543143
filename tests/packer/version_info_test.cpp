// The version resource the packer writes, read back as Windows and the setup program read
// it: GetFileVersionInfoA and VerQueryValueA on the packed setup.exe.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "native_process.h"
#include "processes.h"
#include "temp_folder.h"

namespace {

// The project text every case shares; each case appends its own lines to it. It is UTF-8, and the
// test expects the resource strings back in the 1252 code page that the translation entry names.
const char kBase[] =
    "AppName = Bonjour\nDisplayName = Bonjour \xC3\xA9" "dition 2\nBaseFolder = {pf}\nSubFolder = Bonjour\n"
    "GroupName = Bonjour\nFolderEditable = yes\nNoShortcuts = no\nGroupEditable = yes\n"
    "ShowMenuChoices = yes\nSpareOption = no\nClosingString = Fin\nFile = app.exe\n";

// One packer run. Each expected pointer is nullptr when the packer must leave that string out, and
// versionMS/versionLS are the fixed-info words the Version line should yield, or zero without one.
struct VersionCase {
    std::string extraLines;
    // Expected strings; nullptr when the string must be absent.
    const char* company;
    const char* fileVersion;
    const char* copyright;
    DWORD versionMS, versionLS;
};

// Empty when the string is absent; "<missing>" never equals an expected text.
bool QueryString(const std::vector<char>& block, const char* name, std::string* value) {
    void* text = nullptr;
    UINT length = 0;
    // 040C04E4 is language 0x040C followed by code page 0x04E4, which is 1252 in hex; it matches
    // the translation entry that the test checks.
    std::string path = std::string("\\StringFileInfo\\040C04E4\\") + name;
    // VerQueryValueA fails for a string the block lacks; the null check also turns a null result
    // into "absent".
    if (!VerQueryValueA(block.data(), path.c_str(), &text, &length) || !text) return false;
    *value = static_cast<const char*>(text);
    return true;
}

void ExpectString(const std::vector<char>& block, const char* name, const char* expected) {
    std::string value;
    bool present = QueryString(block, name, &value);
    // Absence is the expectation here, and the failure message shows any value that was found
    // anyway.
    if (!expected) {
        EXPECT_FALSE(present) << name << " = " << value;
    } else {
        EXPECT_TRUE(present) << name;
        EXPECT_EQ(expected, value) << name;
    }
}

}  // namespace

TEST(PackedSetup, VersionResourceReadsBackThroughTheVersionApi) {
    const VersionCase cases[] = {
        {"", nullptr, nullptr, nullptr, 0, 0},
        {"Version = 2.1\nPublisher = \xC3\x89" "ditions Dupont\nCopyright = \xC2\xA9 2026 Dupont\n",
         "\xC9" "ditions Dupont", "2.1", "\xA9 2026 Dupont", 0x00020001, 0},
        {"Version = 1.2.3.65535\n", nullptr, "1.2.3.65535", nullptr, 0x00010002, 0x0003FFFF},
        {"Publisher = Dupont SA\n", "Dupont SA", nullptr, nullptr, 0, 0},
    };
    TempFolder folder;
    // The base project lists app.exe as its File; two bytes are enough for the packer to take it
    // in.
    ASSERT_TRUE(WriteWholeFile(folder / "app.exe", "MZ"));
    for (const VersionCase& c : cases) {
        // Each case rewrites the project and overwrites setup.exe, so nothing from an earlier case
        // carries over.
        ASSERT_TRUE(WriteWholeFile(folder / "proj.txt", kBase + c.extraLines));
        std::string setup = folder / "setup.exe", message;
        // A nonzero exit from the packer stops the test and prints the output it captured.
        ASSERT_EQ(0, RunNativeProgram({NativePath(ProgramFolder() + "\\packer"), NativePath(folder / "proj.txt"),
                                       NativePath(setup)},
                                      &message))
            << message;

        // A size of zero means the packed program has no version resource at all.
        DWORD ignored = 0, size = GetFileVersionInfoSizeA(setup.c_str(), &ignored);
        ASSERT_NE(0u, size) << c.extraLines;
        std::vector<char> block(size);
        ASSERT_TRUE(GetFileVersionInfoA(setup.c_str(), 0, size, block.data()));

        struct Translation {
            WORD language, codePage;
        }* translation = nullptr;
        UINT length = 0;
        // The result is read as one language and code page pair, so a length of 4 means there is
        // exactly one translation.
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                                   reinterpret_cast<void**>(&translation), &length));
        ASSERT_EQ(4u, length);
        EXPECT_EQ(0x040C, translation->language);
        EXPECT_EQ(1252, translation->codePage);

        VS_FIXEDFILEINFO* fixed = nullptr;
        // Querying "\\" returns the fixed block, and 0xFEEF04BD is its standard signature.
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
        EXPECT_EQ(0xFEEF04BDu, fixed->dwSignature);
        // The high word holds one version part and the low word the next: "2.1" gives 0x00020001
        // and 0, and "1.2.3.65535" gives 0x00010002 and 0x0003FFFF. Without a Version line, both
        // words are 0.
        EXPECT_EQ(c.versionMS, fixed->dwFileVersionMS) << c.extraLines;
        EXPECT_EQ(c.versionLS, fixed->dwFileVersionLS) << c.extraLines;
        // The product version is expected to equal the file version.
        EXPECT_EQ(c.versionMS, fixed->dwProductVersionMS);
        EXPECT_EQ(c.versionLS, fixed->dwProductVersionLS);

        ExpectString(block, "FileDescription", "Installation de Bonjour \xE9" "dition 2");
        ExpectString(block, "ProductName", "Bonjour \xE9" "dition 2");
        ExpectString(block, "CompanyName", c.company);
        ExpectString(block, "FileVersion", c.fileVersion);
        ExpectString(block, "ProductVersion", c.fileVersion);
        ExpectString(block, "LegalCopyright", c.copyright);
    }
}
