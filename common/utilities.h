// File, folder, edit-control and resource utilities shared by the setup program and the
// uninstaller. Paths are ANSI, at most 259 characters; result buffers hold 260 bytes.
#pragma once

#include <windows.h>

int BrowseForFolder(HWND owner, char* result);
void GetParentPath(const char* source, char* result);
// A folder chain goes at most this deep (each level takes at least two characters).
const int kMaxChainDepth = MAX_PATH / 2;
// Creates the folders of `folder`'s chain that are missing, outermost first, each with the
// installation's protected list given at creation (common/folder_security.h); a folder
// that exists keeps its own. The lengths of the folders it made go into `madeLengths`
// (outermost first, at most `capacity`), their number into `madeCount`. True when the
// whole chain is there; false, with the system's error, at the first that cannot be made
// (kReachedThroughLink, and none made, when the first would be reached through a link).
bool CreateMissingFolders(const char* folder, int* madeLengths, int capacity, int* madeCount);
// 1 when the folder (of a file with `namesFile`) was made by this call with its missing parents.
int CreateFolderChain(const char* path, int namesFile);
int RemoveEmptyFolderTree(const char* folder);
// Orders two `const char*` paths for qsort and bsearch, letter case aside.
int ComparePathsIgnoringCase(const void* left, const void* right);
unsigned CountFolderFiles(const char* folder, int recursive);
LRESULT AppendEditText(HWND edit, const char* text);
// Writes `size` bytes as the resource; 1 when committed, 0 with the target unchanged.
int EmbedResourceBytes(const char* target, const char* type, const char* name,
                       const void* bytes, DWORD size);
int EmbedFileResource(HWND owner, const char* target, const char* source, const char* type,
                      const char* name);
