// Saving and restoring environment variables around a test's changes.
#include "environment.h"

#include <windows.h>

#include <vector>

EnvironmentOverride::EnvironmentOverride(const char* variable, const std::string& value)
    : name(variable), wasSet(false) {
    // With a null buffer the call returns the size the value needs, terminator included; 0 means
    // the variable is not set.
    DWORD size = GetEnvironmentVariableA(variable, nullptr, 0);
    if (size > 0) {
        std::vector<char> text(size);
        DWORD length = GetEnvironmentVariableA(variable, text.data(), size);
        // If the second read does not fit, wasSet stays false, and the destructor then removes the
        // variable instead of restoring it.
        wasSet = length < size;
        if (wasSet) oldValue.assign(text.data(), length);
    }
    SetEnvironmentVariableA(variable, value.c_str());
}

EnvironmentOverride::~EnvironmentOverride() {
    // A nullptr value deletes the variable.
    SetEnvironmentVariableA(name.c_str(), wasSet ? oldValue.c_str() : nullptr);
}

TempFolderOverride::TempFolderOverride(const std::string& folder) {
    // TMP and TEMP are left untouched.
    if (folder.empty()) return;
    tmp.emplace("TMP", folder);
    temp.emplace("TEMP", folder);
}
