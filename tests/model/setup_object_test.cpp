// CSetup: its defaults, the order of its fields, and the two fonts it owns.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

#include "model/setup_object.h"

// A fresh CSetup holds the default application names, empty folder strings, every option word set
// to 1, and no files or installed items.
TEST(CSetup, DefaultsAfterConstruction) {
    CSetup setup;
    EXPECT_STREQ("Mon_Application", setup.SetupStrings.AppName);
    EXPECT_STREQ("Mon_Application 1.0", setup.SetupStrings.DisplayName);
    EXPECT_STREQ("Mon_Application", setup.SetupStrings.GroupName);
    EXPECT_STREQ("", setup.SetupStrings.InstallDir);
    EXPECT_STREQ("", setup.SetupStrings.SetupDir);
    EXPECT_STREQ("", setup.SetupStrings.ExtraString);
    // The six option words are read as one array starting at FolderEditable, which holds only
    // while they are consecutive uint32_t fields; the next test checks that DesktopShortcut is
    // followed directly by StartMenuShortcut.
    const uint32_t* words = &setup.SetupOptions.FolderEditable;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(1u, words[i]) << i;
    EXPECT_EQ(0u, setup.StartMenuShortcut);
    EXPECT_EQ(1u, setup.ProgramsShortcut);
    EXPECT_EQ(0, setup.FileList.Count());
    EXPECT_EQ(0, setup.InstalledItemList.Count());
}

TEST(CSetup, FieldsInTheirOrderAndTheTwoFonts) {
    CSetup setup;
    EXPECT_LT(reinterpret_cast<char*>(&setup.FileList), reinterpret_cast<char*>(&setup.InstalledItemList));
    EXPECT_LT(reinterpret_cast<char*>(&setup.InstalledItemList), setup.SetupStrings.InstallDir);
    // The folder strings are 260-character buffers back to back: ExtraString starts five buffers
    // after InstallDir, and SetupOptions starts right after ExtraString's 260 bytes.
    EXPECT_EQ(setup.SetupStrings.InstallDir + 5 * 260, setup.SetupStrings.ExtraString);
    EXPECT_EQ(reinterpret_cast<char*>(&setup.SetupOptions), setup.SetupStrings.ExtraString + 260);
    EXPECT_EQ(&setup.SetupOptions.DesktopShortcut + 1, &setup.StartMenuShortcut);
    EXPECT_EQ(&setup.StartMenuShortcut + 1, &setup.ProgramsShortcut);

    // A negative LOGFONT height asks for a character height, not a cell height; 700 is bold and
    // 400 normal.
    struct { HFONT font; LONG height; LONG weight; } fonts[] = {
        {setup.HeadingFont, -12, 700}, {setup.LargeFont, -20, 400}};
    for (auto& f : fonts) {
        ASSERT_NE(nullptr, f.font);
        LOGFONTA description{};
        // GetObjectA returns 0 when the handle is not a usable font, so the checks below would
        // only read the zeroed description.
        ASSERT_NE(0, GetObjectA(f.font, sizeof description, &description));
        EXPECT_EQ(f.height, description.lfHeight);
        EXPECT_EQ(f.weight, description.lfWeight);
        EXPECT_EQ(ANSI_CHARSET, description.lfCharSet);
        EXPECT_EQ(OUT_TT_ONLY_PRECIS, description.lfOutPrecision);
        EXPECT_STREQ("MS Sans Serif", description.lfFaceName);
    }
}
