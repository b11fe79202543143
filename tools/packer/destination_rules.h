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

// Upper-cases ASCII letters: Windows file names compare without regard to case.
std::string FoldCase(std::string text);
