// Creating a file or a folder under a new name of its own.
#include "unique_names.h"

#include <shlwapi.h>

#include "checked_files.h"
#include "text.h"

namespace {

// The search gives up after this many names, even when each one was taken.
const int kNameTries = 4096;

bool IsNameTaken(DWORD error) {
    // CreateFileA says a file exists, CreateDirectoryA that a file or folder does.
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

bool CreateNewFile(const char* path, void* context) {
    HANDLE file = CreateNewWithoutFollowing(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES);
    *static_cast<HANDLE*>(context) = file;
    return file != INVALID_HANDLE_VALUE;
}

}  // namespace

bool CreateUnderNewName(const char* folder, const NewNamePattern& pattern, char* path,
                        bool (*create)(const char* path, void* context), void* context) {
    char base[MAX_PATH];
    if (!CopyText(base, sizeof base, folder)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    PathRemoveBackslashA(base);
    // Mixing in the shifted process id makes two programs started on the same tick usually try
    // different numbers first.
    DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        // Steps of 7919 modulo `count`; with first 0x1000, count 0x1000 and seed 5, the tries are
        // 0x1005, then 0x1EF4. A zero count would divide by zero.
        unsigned long number = pattern.first + (seed + attempt * 7919ul) % pattern.count;
        if (!FormatPath(path, MAX_PATH, pattern.format, base, number)) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        if (create(path, context)) return true;
        // Any other error stops the search and stays as the thread's last error.
        if (!IsNameTaken(GetLastError())) return false;
    }
    return false;
}

HANDLE CreateFileOfNewName(const char* folder, const NewNamePattern& pattern, char* path) {
    HANDLE file = INVALID_HANDLE_VALUE;
    return CreateUnderNewName(folder, pattern, path, CreateNewFile, &file)
               ? file
               : INVALID_HANDLE_VALUE;
}
