// The text of the batch file that deletes the uninstaller once it has ended. Pure text
// composition over paths already in their final (short) form, free of windows.h.
#pragma once

#include <cstddef>

// Enough for the script around three 259-character paths, each quoted with every '%'
// doubled.
enum : size_t { kSelfDeleteBatchSize = 4096 };

// Bounded number of deletion attempts of the uninstaller's file; about a second apart.
enum { kSelfDeleteAttempts = 10 };

// Writes the batch text into `buffer`: "echo off", "del <uninstaller>" retried while the
// file is still there, "rmdir <folder>" when `folder` is not null (the installation made
// it), then "rmdir" of each of the `parentCount` folders around it that the installation
// made too (innermost first; "rmdir" takes only empty ones), and "del <batch>".
// Returns the text's length, or 0 (and an empty buffer) when a path is missing or the text
// does not fit: a cut command would name another file.
size_t ComposeSelfDeleteBatch(char* buffer, size_t size, const char* uninstaller,
                              const char* folder, const char* batch,
                              const char* const* parents = nullptr, size_t parentCount = 0);

// One path as a command argument: in quotation marks when it holds a blank or a character
// the command interpreter splits on; '%' doubled so it is not read as a variable.
// False (and an empty buffer) when it does not fit.
bool FormatBatchArgument(char* buffer, size_t size, const char* path);
