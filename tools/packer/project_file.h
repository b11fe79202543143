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

// One "Exclude =" line: files and folders below a "Folder" left out of the setup.
struct ExcludeLine {
    std::string pattern;  // Windows-1252, as written (quotes removed)
    std::string where;
};

struct PackProject {
    SetupDescription description;  // every field but the rows
    PublisherInfo publisherInfo;
    std::vector<SourceLine> sources;
    std::vector<ExcludeLine> excludes;
};

// A key set on the command line ("-D KEY=VALUE"): it replaces the project file's line for
// a key given once, and comes after the project file's lines for File, Folder and Exclude.
struct KeyOverride {
    std::string key;
    std::string value;  // UTF-8
    std::string where;  // the option as written, for messages
};

// Reads the project text: UTF-8 when it is marked so (it must then be UTF-8 throughout)
// or when it is well-formed UTF-8, else Windows-1252. Keys match in any letter case; a
// value in double quotes is read without them. `name` is used in messages. Throws
// PackError on a UTF-16 text, a NUL byte, and any missing, repeated, unknown or unusable
// entry, in the file or in `overrides`.
PackProject ParseProjectText(const std::string& text, const std::string& name,
                             const std::vector<KeyOverride>& overrides = {});

// The keys of a project file, as --help lists them: one "Key  meaning" line each.
extern const char kProjectKeysHelp[];
