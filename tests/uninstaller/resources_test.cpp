// The resources of the built uninst.exe, read from the file as the system would: the
// removal dialog's template, the two icon groups, the manifest, and no log of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "dialog_template.h"
#include "resource_names.h"
#include "temp_folder.h"

namespace {

class BuiltUninstaller : public ::testing::Test {
protected:
    void SetUp() override {
        std::string exe = ModulePath();
        exe = exe.substr(0, exe.rfind('\\')) + "\\uninst.exe";
        module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_TRUE(module) << exe;
    }
    void TearDown() override {
        if (module) FreeLibrary(module);
    }

    // The resource's bytes, empty when absent.
    std::string Resource(const char* type, const char* name) const {
        HRSRC info = FindResourceA(module, name, type);
        if (!info) return {};
        const char* data = static_cast<const char*>(LockResource(LoadResource(module, info)));
        return data ? std::string(data, SizeofResource(module, info)) : std::string();
    }

    HMODULE module = nullptr;
};

}  // namespace

TEST_F(BuiltUninstaller, RemovalDialogIsAClassicTemplateWithTheFileListUnderItsLabel) {
    std::string bytes = Resource(MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(100));  // RT_DIALOG
    ASSERT_FALSE(bytes.empty());
    TemplateReader in{bytes, 0};
    EXPECT_EQ(0x80C808C0u, in.Dword());  // classic: no 0xFFFF signature word first
    EXPECT_EQ(0u, in.Dword());
    EXPECT_EQ(2, in.Word());
    EXPECT_EQ(0, in.Word());
    EXPECT_EQ(0, in.Word());
    EXPECT_EQ(250, in.Word());
    EXPECT_EQ(200, in.Word());
    EXPECT_EQ("", in.Text());  // no menu
    EXPECT_EQ("", in.Text());  // the system dialog class
    EXPECT_EQ("Désinstallation de", in.Text());
    EXPECT_EQ(8, in.Word());
    EXPECT_EQ("MS Sans Serif", in.Text());

    struct Item { uint32_t style; int x, y, cx, cy; uint16_t id; const char* cls; const char* text; };
    const Item items[] = {
        {0x50020000, 15, 10, 180, 8, 0xFFFF, "#130", "Fichiers supprimés :"},
        {0x50A10844, 15, 22, 220, 170, 1000, "#129", ""},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.id);
        in.Align();
        EXPECT_EQ(item.style, in.Dword());
        EXPECT_EQ(0u, in.Dword());
        EXPECT_EQ(item.x, in.Word());
        EXPECT_EQ(item.y, in.Word());
        EXPECT_EQ(item.cx, in.Word());
        EXPECT_EQ(item.cy, in.Word());
        EXPECT_EQ(item.id, in.Word());
        EXPECT_EQ(item.cls, in.OrdinalOrText());  // the predefined STATIC and EDIT classes
        EXPECT_EQ(item.text, in.Text());
        EXPECT_EQ(0, in.Word());  // no creation data
    }
}

TEST_F(BuiltUninstaller, BothIconGroupsHoldOne32By32SixteenColourImage) {
    const char* groups[] = {"A", MAKEINTRESOURCEA(101)};
    for (const char* group : groups) {
        std::string bytes = Resource(MAKEINTRESOURCEA(14), group);  // RT_GROUP_ICON
        ASSERT_EQ(6u + 14u, bytes.size());  // the header and one entry
        const unsigned char* entry = reinterpret_cast<const unsigned char*>(bytes.data()) + 6;
        EXPECT_EQ(1, bytes[4]);
        EXPECT_EQ(32, entry[0]);
        EXPECT_EQ(32, entry[1]);
        EXPECT_EQ(16, entry[2]);
        EXPECT_EQ(4, entry[6]);  // bits per pixel
    }
}

TEST_F(BuiltUninstaller, CarriesTheManifestAndNoLogOfItsOwn) {
    std::string manifest = Resource(MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1));
    EXPECT_NE(std::string::npos, manifest.find("Microsoft.Windows.Common-Controls"));
    EXPECT_NE(std::string::npos, manifest.find("6.0.0.0"));
    EXPECT_TRUE(Resource(kDataResourceType, kUninstallLogResourceName).empty());
}
