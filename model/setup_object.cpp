// CSetup's defaults and its two fonts.
#include "setup_object.h"

#include <cstring>

#include "../common/display_scale.h"
#include "../common/text.h"

namespace {

const char kDefaultAppName[] = "Mon_Application";
const char kDefaultDisplayName[] = "Mon_Application 1.0";

// The heights are pixels at 96 DPI (character heights, negative), scaled like the layouts.
HFONT CreateSetupFont(LONG height, LONG weight) {
    LOGFONTA font;
    std::memset(&font, 0, sizeof font);
    font.lfHeight = Scaled(height);
    font.lfWeight = weight;
    font.lfCharSet = ANSI_CHARSET;
    font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    CopyText(font.lfFaceName, sizeof font.lfFaceName, "MS Sans Serif");
    return CreateFontIndirectA(&font);
}

}  // namespace

CSetup::CSetup() {
    SetupStrings.SetupDir[0] = '\0';  // set from the module path by the description loader
    CopyText(SetupStrings.AppName, kPathSize, kDefaultAppName);
    CopyText(SetupStrings.DisplayName, kPathSize, kDefaultDisplayName);
    SetupStrings.InstallDir[0] = '\0';
    SetupStrings.ExtraString[0] = '\0';
    CarriedFrom[0] = '\0';
    CopyText(SetupStrings.GroupName, kPathSize, SetupStrings.AppName);

    SetupOptions = SetupOptionWords{1, 1, 1, 1, 1, 1};
    StartMenuShortcut = 0;
    ProgramsShortcut = 1;

    HeadingFont = CreateSetupFont(-12, FW_BOLD);
    LargeFont = CreateSetupFont(-20, FW_NORMAL);
}

CSetup::~CSetup() {
    if (LargeFont) DeleteObject(LargeFont);
    if (HeadingFont) DeleteObject(HeadingFont);
    FileList.Clear();
    InstalledItemList.Clear();
    CarriedItemList.Clear();
}
