// Folder utilities: parent paths, creating a chain of folders, removing file-free folder
// trees and counting files. Paths that do not fit a 260-byte buffer are refused, never cut.
#include "utilities.h"

#include <shlwapi.h>

#include "checked_files.h"
#include "folder_security.h"
#include "handles.h"
#include "text.h"

namespace {

const size_t kPatternSize = 272;  // "%s\*.*" and "%s\%s" around a 259-character path

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Reparse points (junctions, links) are never followed: their contents belong elsewhere.
bool IsFollowableFolder(const WIN32_FIND_DATAA& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && !IsDotEntry(entry.cFileName);
}

// Starts enumerating "folder\*.*"; invalid when the pattern does not fit or nothing is found.
HANDLE BeginEnumeration(const char* folder, WIN32_FIND_DATAA* entry) {
    char pattern[kPatternSize];
    if (!FormatPath(pattern, sizeof pattern, "%s\\*.*", folder)) return INVALID_HANDLE_VALUE;
    return FindFirstFileA(pattern, entry);
}

}  // namespace

void GetParentPath(const char* source, char* result) {
    if (!source || !result) return;
    CopyText(result, MAX_PATH, source);
    int position = lstrlenA(result) - 1;
    while (position > 0 && result[position] != '\\') --position;
    if (position >= 0) result[position] = '\0';
}

bool CreateMissingFolders(const char* folder, int* madeLengths, int capacity, int* madeCount) {
    char path[MAX_PATH];
    int missing[kMaxChainDepth];
    int count = 0;
    *madeCount = 0;
    if (!folder || !CopyText(path, sizeof path, folder)) return false;
    PathRemoveBackslashA(path);
    // One look per folder, deepest first, up to the first that exists: a file there ends
    // the chain (nothing can be made below it).
    for (;;) {
        DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                SetLastError(ERROR_DIRECTORY);
                return false;
            }
            break;
        }
        if (count == kMaxChainDepth) return false;
        missing[count++] = lstrlenA(path);
        char parent[MAX_PATH];
        GetParentPath(path, parent);
        if (lstrlenA(parent) <= 1) {  // "x", "\x": no parent to make it in
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        CopyText(path, sizeof path, parent);
    }
    // One creation per folder, outermost first, each with the protected list. The
    // outermost is checked to be where its path says: a link on the way (the folder that
    // existed may be one) would have put it elsewhere, and it is taken back. Those inside
    // it are made in a folder only administrators can change.
    if (count == 0) return true;
    FolderSecurity security(InstalledFolderAccess);
    if (!security.Attributes()) return false;
    int& made = *madeCount;
    for (int index = count - 1; index >= 0; --index) {
        CopyText(path, sizeof path, folder);
        path[missing[index]] = '\0';
        bool outermost = made == 0;
        if (!(outermost ? CreateFolderWithoutFollowing(path, security.Attributes())
                        : CreateDirectoryA(path, security.Attributes()) != FALSE)) {
            // Made meanwhile by another: not this call's, but the chain goes on in it.
            if (GetLastError() == ERROR_ALREADY_EXISTS && made == 0) continue;
            return false;
        }
        if (made < capacity) madeLengths[made] = missing[index];
        ++made;
    }
    return true;
}

int CreateFolderChain(const char* path, int namesFile) {
    if (!path || lstrlenA(path) >= MAX_PATH) return 0;
    char target[MAX_PATH];
    if (namesFile) {
        GetParentPath(path, target);
    } else {
        CopyText(target, sizeof target, path);
        PathRemoveBackslashA(target);
    }
    if (lstrlenA(target) <= 1) return 0;
    // 1 only for a folder this call made: a refused creation (a path of 248 characters or
    // more, a name the volume rejects) is no created folder for the log.
    int made[kMaxChainDepth];
    int count = 0;
    CreateMissingFolders(target, made, kMaxChainDepth, &count);
    return count > 0 && made[count - 1] == lstrlenA(target) ? 1 : 0;
}

int RemoveEmptyFolderTree(const char* folder) {
    if (!folder || !PathIsDirectoryA(folder)) return 0;
    if (PathIsDirectoryEmptyA(folder)) {
        RemoveDirectoryA(folder);
        return 1;
    }
    WIN32_FIND_DATAA entry;
    FindHandle find(BeginEnumeration(folder, &entry));
    if (!find.Valid()) return 0;

    int result = 1;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            result = 0;  // files are never deleted here
        } else if (IsDotEntry(entry.cFileName)) {
            continue;
        } else {
            char child[MAX_PATH];
            bool followable = IsFollowableFolder(entry) &&
                              FormatPath(child, sizeof child, "%s\\%s", folder, entry.cFileName);
            if (!followable || !RemoveEmptyFolderTree(child)) result = 0;
        }
    } while (FindNextFileA(find.Get(), &entry));
    find.Reset();

    if (result) RemoveDirectoryA(folder);
    return result;
}

unsigned CountFolderFiles(const char* folder, int recursive) {
    if (!folder || !PathIsDirectoryA(folder) || PathIsDirectoryEmptyA(folder)) return 0;
    WIN32_FIND_DATAA entry;
    FindHandle find(BeginEnumeration(folder, &entry));
    if (!find.Valid()) return 0;

    unsigned count = 0;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            ++count;
        } else if (recursive && IsFollowableFolder(entry)) {
            char child[MAX_PATH];
            if (FormatPath(child, sizeof child, "%s\\%s", folder, entry.cFileName))
                count += CountFolderFiles(child, 1);
        }
    } while (FindNextFileA(find.Get(), &entry));
    return count;
}

int ComparePathsIgnoringCase(const void* left, const void* right) {
    return lstrcmpiA(*static_cast<const char* const*>(left),
                     *static_cast<const char* const*>(right));
}
