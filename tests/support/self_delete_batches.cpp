// Looking for the self-removal batch files that uninstallers leave running.
#include "self_delete_batches.h"

#include "wait.h"

std::string TempFolderPath() {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return folder;
}

std::vector<std::string> SelfDeleteBatches() {
    std::vector<std::string> found;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((TempFolderPath() + "ds1?????.bat").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return found;
    do found.push_back(TempFolderPath() + data.cFileName);
    while (FindNextFileA(search, &data));
    FindClose(search);
    return found;
}

bool WaitForNoSelfDeleteBatch(DWORD timeoutMs) {
    return WaitUntil([] { return SelfDeleteBatches().empty(); }, timeoutMs);
}
