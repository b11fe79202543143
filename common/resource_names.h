// Where the setup program and its uninstaller find their data: the resource identities the
// packer writes and both programs read. No windows.h, so the packer builds on any system.
#pragma once

#include <cstdint>

// Types and names are strings (not numbers) in the executables; Windows upper-cases a
// looked-up name before it searches, so every stored name is already upper-case.
constexpr char kDataResourceType[] = "RT_DATA";
constexpr char kDescriptionResourceName[] = "5001";  // the setup description
constexpr char kPayloadResourceName[] = "5000";      // the payload; in uninst.exe, the log
constexpr char kChecksumTableResourceName[] = "5002";  // a digest per file
constexpr char kUninstallLogResourceName[] = "5000";

// The uninstaller inside setup.exe: type "RT_EXECUTABLE", numeric id 210.
constexpr char kUninstallerResourceType[] = "RT_EXECUTABLE";
constexpr uint16_t kUninstallerResourceId = 210;

// Version information: type 16 (RT_VERSION), id 1, in French with code page 1252.
constexpr uint16_t kVersionResourceType = 16;
constexpr uint16_t kVersionResourceId = 1;
constexpr uint16_t kVersionLanguage = 0x040C;
constexpr uint16_t kVersionCodePage = 1252;
// The string table of that language and code page, as "%04X%04X" of the two.
constexpr char kVersionStringTable[] = "040C04E4";

// The language every RT_DATA resource is stored under: neutral.
constexpr uint16_t kNeutralLanguage = 0;

// The uninstaller's file name in the installation folder.
constexpr char kUninstallerFileName[] = "uninst.exe";

// The machine-wide key below which each application's entry is named after its AppName:
// written by the setup program, deleted by the uninstaller.
constexpr char kUninstallKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
