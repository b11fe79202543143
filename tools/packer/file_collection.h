// Turning the project's "File" and "Folder" lines into the setup's file table, checking
// every source and every destination on the way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project_file.h"

struct PackedFile {
    std::string source;  // full path on the packing machine
    std::string name;    // destination file name
    std::string folder;  // destination sub-folder, may be empty
    uint32_t size;
};

// The largest payload a 32-bit setup program can still load (measured under Wine).
extern const uint64_t kPayloadCeiling;

// Files in table order: the lines' order, and inside a folder its files by name before its
// sub-folders by name. Throws PackError for a missing or unreadable source, a destination
// Windows refuses, two files with one destination, a file of 4 GiB or more, a payload over
// kPayloadCeiling, or shortcuts that would point at a file outside the installation folder.
std::vector<PackedFile> CollectFiles(const PackProject& project, const std::string& projectFolder);
