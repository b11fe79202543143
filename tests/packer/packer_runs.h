// Running the packers from a test as a publisher's build script does, each stream apart,
// and reading back what a packed setup installs.
#pragma once

#include <string>
#include <vector>

struct PackerRun {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// The native packer run in `folder` (a Windows path) with `arguments` as given, under the
// `umask` (octal text).
PackerRun RunPackerIn(const std::string& folder, const std::vector<std::string>& arguments,
                      const std::string& umask = "022");

// Each file a packed setup installs, "sub-folder\name" (Windows-1252), in table order;
// empty when the setup has no readable description.
std::vector<std::string> InstalledPaths(const std::string& setup);

// The packer project's lines before its "File" and "Folder" lines: each key once, shortcuts
// enabled. Line 12 is the first line a test adds.
extern const char kProjectHead[];
