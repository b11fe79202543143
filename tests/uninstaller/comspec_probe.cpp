// Stands in for the command interpreter in the self-removal tests: records how it was
// started (its command line, then its working folder) in "<its own path>.txt" and ends.
#include <windows.h>

#include <string>

int main() {
    char self[MAX_PATH] = {};
    char folder[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    GetCurrentDirectoryA(sizeof folder, folder);
    std::string record = std::string(GetCommandLineA()) + "\n" + folder + "\n";
    // Written aside, then renamed: the test never reads half a record.
    std::string target = std::string(self) + ".txt", partial = target + ".part";
    HANDLE file = CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(file);
    return MoveFileExA(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
