// Files and folders created under a name nothing in their folder has yet: CREATE_NEW and
// CreateDirectoryA never open or reuse what is there (a user's own file included), and a
// second program doing the same at the same moment gets a name of its own.
#pragma once

#include <windows.h>

// How new names are made: `format` takes the folder ("%s"), then a number ("%lx") from
// `first` to `first + count - 1`.
struct NewNamePattern {
    const char* format;
    unsigned long first;
    unsigned long count;
};

// Makes names from `pattern` into `path` (MAX_PATH bytes) and asks `create` to make each,
// until one is made (true), a failure other than "already exists" stops the search, or
// the tries run out (false, the last failure as the thread's last error).
bool CreateUnderNewName(const char* folder, const NewNamePattern& pattern, char* path,
                        bool (*create)(const char* path, void* context), void* context);

// A file created new under such a name, opened for writing, for reading its attributes
// (its identity) and for deleting, unshared, never through a link on the way
// (common/checked_files.h); INVALID_HANDLE_VALUE
// when none could be made.
HANDLE CreateFileOfNewName(const char* folder, const NewNamePattern& pattern, char* path);
