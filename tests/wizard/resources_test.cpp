// The wizard's resources as they stand in the built setup.exe: the classic DIALOG 100 with
// its three buttons, the two icon groups and the two run-length encoded 8-bit pictures.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_template.h"
#include "e2e_support.h"
#include "model/wizard_ids.h"

namespace {

class SetupResources : public ::testing::Test {
protected:
    void SetUp() override {
        module = LoadLibraryExA(BuiltProgram("setup.exe").c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module);
    }
    void TearDown() override {
        if (module) FreeLibrary(module);
    }

    // The resource's bytes, empty when absent; language 0 takes the first one found.
    std::string Bytes(const char* type, const char* name, WORD language = 0) const {
        HRSRC info = language ? FindResourceExA(module, type, name, language)
                              : FindResourceA(module, name, type);
        if (!info) return "";
        const char* data = static_cast<const char*>(LockResource(LoadResource(module, info)));
        return data ? std::string(data, SizeofResource(module, info)) : "";
    }

    HMODULE module = nullptr;
};

TEST_F(SetupResources, WizardDialogIsAClassicTemplateWithItsThreeButtonsInARow) {
    std::string bytes = Bytes(RT_DIALOG, MAKEINTRESOURCEA(100), MAKELANGID(LANG_ENGLISH,
                                                                          SUBLANG_ENGLISH_US));
    ASSERT_FALSE(bytes.empty()) << "DIALOG 100, language 1033";
    TemplateReader in{bytes, 0};
    EXPECT_EQ(0x80C808C0u, in.Dword());  // not 0xFFFF0001: the classic form
    EXPECT_EQ(0u, in.Dword());
    EXPECT_EQ(3, in.Word());
    const int frame[] = {0, 0, 320, 220};
    for (int value : frame) EXPECT_EQ(value, static_cast<int16_t>(in.Word()));
    EXPECT_EQ(0, in.Word());  // no menu
    EXPECT_EQ(0, in.Word());  // the system dialog class
    EXPECT_EQ("Installation", in.Text());
    EXPECT_EQ(8, in.Word());
    EXPECT_EQ("MS Sans Serif", in.Text());

    const struct {
        int id;
        const char* text;
        int x;
    } buttons[] = {{IDC_BACK, "<  Precedent", 133}, {IDC_NEXT, "Suivant  >", 190}, {IDCANCEL, "Annuler", 255}};
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.text);
        in.Align();
        EXPECT_EQ(0x50010000u, in.Dword());
        EXPECT_EQ(0u, in.Dword());
        const int box[] = {button.x, 200, 55, 14};
        for (int value : box) EXPECT_EQ(value, static_cast<int16_t>(in.Word()));
        EXPECT_EQ(button.id, in.Word());
        EXPECT_EQ(0xFFFF, in.Word());
        EXPECT_EQ(0x0080, in.Word());  // BUTTON
        EXPECT_EQ(button.text, in.Text());
        EXPECT_EQ(0, in.Word());  // no creation data
    }
    EXPECT_EQ(bytes.size(), in.at);
}

TEST_F(SetupResources, IconGroupsAreTheSame32By32SixteenColourPicture) {
    std::string named = Bytes(RT_GROUP_ICON, "A"), numbered = Bytes(RT_GROUP_ICON,
                                                                     MAKEINTRESOURCEA(110));
    ASSERT_EQ(20u, named.size());  // header and one entry
    ASSERT_EQ(named.size(), numbered.size());
    EXPECT_EQ(named.substr(0, 18), numbered.substr(0, 18));  // all but the icon's own id
    EXPECT_EQ(32, static_cast<unsigned char>(named[6]));
    EXPECT_EQ(32, static_cast<unsigned char>(named[7]));
    EXPECT_EQ(16, static_cast<unsigned char>(named[8]));
    EXPECT_EQ(4, named[12]);  // bits per pixel
}

// The 8-bit pixels of a BI_RLE8 picture, top row first; empty when the runs are broken.
std::vector<std::vector<unsigned char>> DecodeRle8(const std::string& bits, int width, int height) {
    std::vector<std::vector<unsigned char>> rows;
    std::vector<unsigned char> row;
    for (size_t i = 0; i + 1 < bits.size(); i += 2) {
        unsigned char count = bits[i], value = bits[i + 1];
        if (count) {
            row.insert(row.end(), count, value);
        } else if (value == 0 || value == 1) {
            if (static_cast<int>(row.size()) != width) return {};
            rows.insert(rows.begin(), row);  // bottom row first in the file
            row.clear();
            if (value == 1) break;
        } else {
            return {};  // the pictures use no other escape
        }
    }
    return static_cast<int>(rows.size()) == height ? rows : decltype(rows){};
}

// Run-length encoded (every user downloads each byte), and drawn by the system exactly as
// stored: LoadBitmapA decodes the runs into the colours of the picture's palette.
TEST_F(SetupResources, PicturesAreRunLengthEncodedEightBitsAndLoadAsStored) {
    const struct {
        int id, width, height;
    } pictures[] = {{200, 144, 324}, {201, 64, 64}};
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.id);
        std::string bytes = Bytes(RT_BITMAP, MAKEINTRESOURCEA(picture.id));
        ASSERT_GE(bytes.size(), sizeof(BITMAPINFOHEADER) + 1024);
        BITMAPINFOHEADER header;
        std::memcpy(&header, bytes.data(), sizeof header);
        EXPECT_EQ(picture.width, header.biWidth);
        EXPECT_EQ(picture.height, header.biHeight);
        EXPECT_EQ(8, header.biBitCount);
        ASSERT_EQ(static_cast<DWORD>(BI_RLE8), header.biCompression);
        const unsigned char* palette =
            reinterpret_cast<const unsigned char*>(bytes.data()) + sizeof header;
        auto indices = DecodeRle8(bytes.substr(sizeof header + 1024), picture.width, picture.height);
        ASSERT_FALSE(indices.empty());

        HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(picture.id));
        ASSERT_NE(nullptr, bitmap);
        BITMAPINFO want{};
        want.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        want.bmiHeader.biWidth = picture.width;
        want.bmiHeader.biHeight = -picture.height;  // top row first
        want.bmiHeader.biPlanes = 1;
        want.bmiHeader.biBitCount = 32;
        want.bmiHeader.biCompression = BI_RGB;
        std::vector<DWORD> pixels(picture.width * picture.height);
        HDC screen = GetDC(nullptr);
        int lines = GetDIBits(screen, bitmap, 0, picture.height, pixels.data(), &want, DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        DeleteObject(bitmap);
        ASSERT_EQ(picture.height, lines);
        int wrong = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const unsigned char* entry = palette + 4 * indices[y][x];  // blue, green, red
                DWORD expected = entry[0] | entry[1] << 8 | entry[2] << 16;
                if ((pixels[y * picture.width + x] & 0xFFFFFF) != expected) ++wrong;
            }
        EXPECT_EQ(0, wrong);
    }
}

}  // namespace
