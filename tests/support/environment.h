// Environment variables set for the length of a scope: restored (or removed, when they were
// not set) on every way out, early returns of failed assertions included.
#pragma once

#include <optional>
#include <string>

class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const std::string& value);
    ~EnvironmentOverride();
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    std::string name;
    std::string oldValue;
    bool wasSet;
};

// TMP and TEMP together, as GetTempPathA reads them; an empty folder changes nothing.
class TempFolderOverride {
public:
    explicit TempFolderOverride(const std::string& folder);

private:
    std::optional<EnvironmentOverride> tmp, temp;
};
