// Strings of an executable's version resource, as the uninstall entry shows them.
#pragma once

#include <cstddef>

// Copies the string `name` (e.g. "ProductVersion") of the French/1252 block "040C04E4" of
// `module`'s version resource into `text`. False, and an empty text, when the file has no
// version resource, the block lacks the string, or the string is empty.
bool ReadVersionString(const char* module, const char* name, char* text, size_t size);
