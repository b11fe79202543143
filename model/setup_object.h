// CSetup: the one object the wizard pages and the installation share.
#pragma once

#include <windows.h>

#include <cstdint>

#include "../common/list.h"
#include "../common/records.h"

struct SetupStringSlots {
    char InstallDir[kPathSize];
    char SetupDir[kPathSize];
    char AppName[kPathSize];
    char DisplayName[kPathSize];
    char GroupName[kPathSize];
    char ExtraString[kPathSize];
};

struct SetupOptionWords {
    uint32_t FolderEditable;
    uint32_t NoShortcuts;
    uint32_t GroupEditable;
    uint32_t ShowMenuChoices;
    uint32_t SpareOption;
    uint32_t DesktopShortcut;
};

class CSetup {
public:
    CSetup();
    ~CSetup();
    CSetup(const CSetup&) = delete;
    CSetup& operator=(const CSetup&) = delete;

    TList<FileEntry> FileList;
    TList<InstalledItem> InstalledItemList;
    SetupStringSlots SetupStrings;
    SetupOptionWords SetupOptions;
    uint32_t StartMenuShortcut;
    uint32_t ProgramsShortcut;
    HFONT HeadingFont;
    HFONT LargeFont;

    // The items of the uninstall log of the same application found in CarriedFrom (an
    // installation folder already holding its uninst.exe), carried into the new log.
    TList<InstalledItem> CarriedItemList;
    char CarriedFrom[kPathSize];
};
