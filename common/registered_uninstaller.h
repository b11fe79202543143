// The uninst.exe that an application's uninstall key registers, read by the setup program
// (one installation per application) and by the uninstaller (its own key only).
#pragma once

#include <windows.h>

// The file "UninstallString" of HKLM\...\Uninstall\<appName> names, without the quotation
// marks the setup program writes around it, into the 260-byte `path`. False (and empty)
// when the key or the value is missing, is not text, or does not fit.
bool ReadRegisteredUninstaller(const char* appName, char* path);

// True when the two paths name the same file or folder: letter case, a trailing
// backslash, "." and ".." parts and short (8.3) forms aside.
bool SamePath(const char* left, const char* right);
