// Shell and control helpers: the folder browser and appending text to an edit control.
#include <shlobj.h>
#include <shlwapi.h>

#include "handles.h"
#include "utilities.h"

namespace {
const char kBrowseTitle[] = "Choisir un dossier :";
}

int BrowseForFolder(HWND owner, char* result) {
    if (!result) return 0;
    result[0] = '\0';
    ComPtr<IMalloc> allocator;
    if (FAILED(SHGetMalloc(allocator.Out()))) return 0;

    char displayName[MAX_PATH];
    BROWSEINFOA info;
    ZeroMemory(&info, sizeof info);
    info.hwndOwner = owner;
    info.pszDisplayName = displayName;
    info.lpszTitle = kBrowseTitle;

    LPITEMIDLIST items = SHBrowseForFolderA(&info);
    if (!items) return 0;
    int chosen = SHGetPathFromIDListA(items, result) && PathIsDirectoryA(result) ? 1 : 0;
    if (!chosen) result[0] = '\0';
    allocator->Free(items);
    return chosen;
}

LRESULT AppendEditText(HWND edit, const char* text) {
    int length = GetWindowTextLengthA(edit);
    SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(length), static_cast<LPARAM>(length));
    return SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
}
