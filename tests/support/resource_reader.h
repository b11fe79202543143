// Reading a resource of another executable back, as a test checks what was stored.
#pragma once

#include <string>

// Reads a named resource from an executable loaded as a data file.
bool ReadResource(const std::string& exe, const char* type, const char* name, std::string* bytes);
