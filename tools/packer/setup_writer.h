// Making the finished setup.exe: the carried setup program with a new resource section
// holding its own resources, the setup description, the version resource and the payload.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_collection.h"

// Writes the setup program to `output` (replacing it) and returns its size in bytes;
// `onFile`, when given, is called as each file's bytes start to be packed. Throws
// PackError; then no new file is left at `output` or beside it.
uint64_t WriteSetupProgram(const PackProject& project, const std::vector<PackedFile>& files,
                           const std::string& output, void (*onFile)(const PackedFile&) = nullptr);
