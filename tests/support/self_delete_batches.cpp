// Looking for the self-removal batch files that uninstallers leave running.
#include "self_delete_batches.h"

#include "wait.h"

std::string TempFolderPath() {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return folder;
}

// GetWindowsDirectoryA gives no final backslash, so both separators are added here.
std::string SelfDeleteBatchParent() {
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows) + "\\Temp\\";
}

std::vector<std::string> SelfDeleteBatches() {
    std::vector<std::string> found;
    WIN32_FIND_DATAA data;
    const std::string parent = SelfDeleteBatchParent();
    // Each '?' stands for one character of the name, so only entries named "ds1" and up to five
    // more characters are listed.
    HANDLE search = FindFirstFileA((parent + "ds1?????").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        // The uninstaller's copy that finishes the removal comes first, its batch file after.
        const std::string stem = parent + data.cFileName + "\\" + data.cFileName;
        // The .bat is tried first and the break keeps one path per folder. A folder holding both
        // ds1a2b3c.bat and ds1a2b3c.exe yields only the .bat, and only the .exe once the batch is
        // gone. Matching entries that are files and not folders are skipped.
        for (const char* extension : {".bat", ".exe"}) {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                GetFileAttributesA((stem + extension).c_str()) != INVALID_FILE_ATTRIBUTES) {
                found.push_back(stem + extension);
                break;
            }
        }
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return found;
}

// Polls the listing, so a removal that leaves only its .exe still counts as unfinished.
bool WaitForNoSelfDeleteBatch(DWORD timeoutMs) {
    return WaitUntil([] { return SelfDeleteBatches().empty(); }, timeoutMs);
}
