// Shell and control helpers: the folder browser and appending text to an edit control.
#include <shlobj.h>
#include <shlwapi.h>

#include "handles.h"
#include "utilities.h"

namespace {

const char kBrowseTitle[] = "Choisir un dossier :";

// COM in a single-threaded apartment on this thread for the length of a scope, as the
// folder browser requires. Uninitialised only when this call initialised it (S_OK, or
// S_FALSE when it was already so); a thread already in another apartment is left as is.
class SingleThreadedApartment {
public:
    SingleThreadedApartment()
        : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~SingleThreadedApartment() {
        if (SUCCEEDED(result)) CoUninitialize();
    }
    SingleThreadedApartment(const SingleThreadedApartment&) = delete;
    SingleThreadedApartment& operator=(const SingleThreadedApartment&) = delete;

private:
    HRESULT result;
};

}  // namespace

int BrowseForFolder(HWND owner, char* result) {
    if (!result) return 0;
    result[0] = '\0';
    SingleThreadedApartment apartment;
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
