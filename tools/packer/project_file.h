// The publisher's project file: a small "Key = value" text naming the application, its
// options and the files to pack.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "setup_description_format.h"

// Every refusal of the packer: the message names the file and line or the offending file.
struct PackError : std::runtime_error {
    explicit PackError(const std::string& message) : std::runtime_error(message) {}
};

// One "File =" or "Folder =" line.
struct SourceLine {
    std::string source;       // in this system's path form; relative to the project file
    std::string destination;  // sub-folder below the installation folder, may be empty
    bool wholeFolder;         // "Folder =": every file below `source`, recursively
    std::string where;        // "project.txt:12" for messages
};

// The optional "Version", "Publisher" and "Copyright" keys (Windows-1252 text); they go
// into the setup's version resource.
struct PublisherInfo {
    std::string version;  // as written, e.g. "2.1"; empty when not given
    uint16_t versionParts[4] = {0, 0, 0, 0};
    std::string publisher;
    std::string copyright;
};

struct PackProject {
    SetupDescription description;  // every field but the rows
    PublisherInfo publisherInfo;
    std::vector<SourceLine> sources;
};

// Reads the project text: UTF-8 when it is marked so (it must then be UTF-8 throughout)
// or when it is well-formed UTF-8, else Windows-1252. `name` is used in messages.
// Throws PackError on a UTF-16 text, a NUL byte, and any missing, repeated, unknown or
// unusable entry.
PackProject ParseProjectText(const std::string& text, const std::string& name);
