// The version of the application installed where this setup installs, against the version
// this setup carries: an older setup asks before it replaces a newer installation.
#pragma once

#include <windows.h>

#include <cstddef>

class CSetup;

// Compares two versions made of numbers separated by dots ("2.10" > "2.9", "2.3" == "2.3.0"):
// `order` is below, at or above 0 as `left` is older than, the same as or newer than `right`.
// False when either is not such a version.
bool CompareVersions(const char* left, const char* right, int* order);

// The "DisplayVersion" of the application's uninstall entry, into `version`, when the
// installation it registers lies in InstallDir; false (and empty) otherwise.
bool ReadInstalledVersion(const CSetup* setup, char* version, size_t size);

// Before anything is changed: true when this setup's version is the installed one or a
// newer one, or when either is unknown; for an older setup, the user's answer to the
// question (owned by `owner`), "Non" by default.
bool AcceptInstalledVersion(const CSetup* setup, HWND owner);
