// What the packer accepts as a name or folder on the installing machine: relative paths
// made of names Windows allows, so that nothing can land outside the installation folder.
#pragma once

#include <string>

// An empty string when `name` is a single valid file or folder name, else the reason.
std::string CheckWindowsName(const std::string& name);

// An empty string when `folder` is empty or a relative chain of valid names separated by
// single backslashes, else the reason.
std::string CheckRelativeFolder(const std::string& folder);

// Forward slashes written by the publisher become the backslashes Windows expects.
std::string WithBackslashes(std::string path);

// Upper-cases every Windows-1252 letter that has an upper case in Windows-1252, as Windows
// does when it compares file names: "été" and "ÉTÉ" name one file.
std::string FoldCase(std::string text);

// An empty string when the file "folder\name" can be installed in the shortest folder an
// installation can have, else the reason: Windows' path limits hold for every folder.
std::string CheckDestinationLength(const std::string& folder, const std::string& name);
