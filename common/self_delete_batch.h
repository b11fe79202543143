// The text of the batch file that deletes the uninstaller once it has ended. Pure text
// composition over paths already in their final form, free of windows.h.
#pragma once

#include <cstddef>

// Enough for the script around its seven paths of up to 259 characters, each quoted with
// every '%' doubled.
enum : size_t { kSelfDeleteBatchSize = 8192 };

// Bounded number of deletion attempts of the uninstaller's file; about a second apart.
enum { kSelfDeleteAttempts = 10 };

// What the batch file names, each path as the command interpreter reads the file: in the
// OEM code page (the caller converts them).
struct SelfDeleteBatchPaths {
    const char* uninstaller;   // the uninstaller's file, deleted
    const char* folder;        // removed ("rmdir") once the uninstaller is gone; null: none
    const char* systemFolder;  // where ping.exe is, and where the interpreter goes at the end
    const char* batchFolder;   // the batch file's own folder, removed with it at the end
    const char* batchName;     // the batch file's bare name in batchFolder
    // Folders around `folder` the installation made, innermost first, removed after it.
    const char* const* parents = nullptr;
    size_t parentCount = 0;
};

// Writes the batch text into `buffer`: "echo off", "del <uninstaller>" retried while the
// file is still there, "rmdir <folder>" when there is one (the installation made it), then
// "rmdir" of each of the `parentCount` folders around it that the installation made too
// (innermost first; "rmdir" takes only empty ones), and last the batch file and its folder
// deleted on one line (the interpreter reads no line after its file is gone).
// Returns the text's length, or 0 (and an empty buffer) when a path is missing or the text
// does not fit: a cut command would name another file.
size_t ComposeSelfDeleteBatch(char* buffer, size_t size, const SelfDeleteBatchPaths& paths);

// One path as a command argument: in quotation marks when it holds a blank or a character
// the command interpreter splits on; '%' doubled so it is not read as a variable.
// False (and an empty buffer) when it does not fit.
bool FormatBatchArgument(char* buffer, size_t size, const char* path);
