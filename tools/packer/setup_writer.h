// Making the finished setup.exe: the built setup program with the setup description and
// the payload added as resources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_collection.h"

// Writes the setup program to `output` (replacing it) and returns its size in bytes.
// Throws PackError; then no new file is left at `output` or beside it.
uint64_t WriteSetupProgram(const SetupDescription& description,
                           const std::vector<PackedFile>& files, const std::string& output);
