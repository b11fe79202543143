// The applications' uninstall keys as the tests create, read and remove them (the 32-bit
// view, as the programs see it), with code of the tests' own.
#pragma once

#include <string>

std::string UninstallKeyPath(const std::string& appName);
bool UninstallKeyExists(const std::string& appName);
// A key with its "DisplayName" and, when `uninstaller` is given, the quoted
// "UninstallString" naming it, as an installation leaves it.
bool CreateUninstallKey(const std::string& appName, const std::string& displayName,
                        const std::string& uninstaller = "");
void RemoveUninstallKey(const std::string& appName);

// A REG_SZ value byte for byte, its terminator included (so that its size is checked
// too); false when absent or of another type.
bool ReadUninstallValue(const std::string& appName, const char* name, std::string* stored);
// The same as text; empty when absent.
std::string UninstallText(const std::string& appName, const char* name);
// A REG_DWORD value; -1 when absent or of another type.
long long UninstallDword(const std::string& appName, const char* name);
