// File, folder, edit-control and resource utilities shared by the setup program and the
// uninstaller. Paths are ANSI, at most 259 characters; result buffers hold 260 bytes.
#pragma once

#include <windows.h>

int BrowseForFolder(HWND owner, char* result);
void GetParentPath(const char* source, char* result);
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
