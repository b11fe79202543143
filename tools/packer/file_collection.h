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
    uint32_t line;       // the project's "File" or "Folder" line, an index of its sources
};

#include "payload_ceiling.h"

// What the packer tells the publisher besides a refusal.
struct PackWarning {
    std::string where;  // "project.txt:12", or the option that gave the line
    std::string text;
};
struct CollectionNotes {
    std::vector<PackWarning> warnings;
    size_t versionControlFolders = 0;  // left out of the listed folders
};

// Files in table order: the lines' order, and inside a folder its files by name before its
// sub-folders by name. Below a "Folder", what an "Exclude" pattern matches and
// version-control folders (.git, .svn, .hg, CVS) are left out; files systems and editors
// leave behind are packed with a warning, as is each pattern that leaves nothing out. A
// file a "File" line names and a "Folder" line finds again at the same destination is
// packed once, at the "File" line's place. Throws PackError, naming the line, for a
// missing or unreadable source, a loop of links, a source that is the output, a
// destination Windows refuses or that cannot fit under any installation folder, two
// sources with one destination, a file of 4 GiB or more, a payload over kPayloadCeiling, a
// file or folder that would take the place of the uninstaller the setup writes, or
// shortcuts that would point at a file outside the installation folder. The output itself,
// found in a listed folder, is left out.
std::vector<PackedFile> CollectFiles(const PackProject& project, const std::string& projectFolder,
                                     const std::string& output, CollectionNotes* notes);

// "sub-folder\name", or "name" in the installation folder itself.
std::string DestinationOf(const PackedFile& file);
