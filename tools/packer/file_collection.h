// Turning the project's "File" and "Folder" lines into the setup's file table, checking
// every source and every destination on the way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project_file.h"

struct PackedFile {
    std::string source;  // full path on the packing machine, in this system's form
    std::string name;    // destination file name (Windows-1252)
    std::string folder;  // destination sub-folder (Windows-1252), may be empty
    uint32_t size;
};

#include "payload_ceiling.h"

// Files in table order: the lines' order, and inside a folder its files by name before its
// sub-folders by name. Throws PackError for a missing or unreadable source, a loop of
// links, a source that is the output, a destination Windows refuses or that cannot fit
// under any installation folder, two files with one destination, a file of 4 GiB or more,
// a payload over kPayloadCeiling, a file or folder that would take the place of the
// uninstaller the setup writes, or shortcuts that would point at a file outside the
// installation folder. The output itself, found in a listed folder, is left out.
std::vector<PackedFile> CollectFiles(const PackProject& project, const std::string& projectFolder,
                                     const std::string& output);
