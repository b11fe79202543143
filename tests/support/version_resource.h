// Version resources for tests: the bytes of a VERSIONINFO built here, and putting one into
// an executable, as a publisher's tool would.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A VERSIONINFO with the given strings (names and CP1252 values) in the string table
// `block` (e.g. "040C04E4"), the translation 0x040C/1252 and version 2.5.0.0.
std::string BuildVersionResource(const std::vector<std::pair<std::string, std::string>>& strings,
                                 const char* block = "040C04E4");

// Stores `bytes` as RT_VERSION 1 in French (0x040C) into `exe`, replacing a French one.
// (Wine's resource update cannot delete a resource, so tests replace rather than remove.)
bool PutVersionResource(const std::string& exe, const std::string& bytes);
