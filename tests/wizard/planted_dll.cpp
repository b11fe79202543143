// A DLL planted beside setup.exe or uninst.exe under a name the system
// components load by bare name. It does one thing when loaded: it appends "<its
// file name> <process id in hex> <program path>" to loads.txt in the folder
// PLANTED_DLL_MARKERS names. It has no exports and imports kernel32 alone, so
// that loading it brings in nothing else.
#include <windows.h>

namespace {

DWORD CopyName(const char* path, char* line) {
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '\\' || *c == '/') name = c + 1;
    DWORD length = 0;
    while (name[length]) {
        line[length] = name[length];
        ++length;
    }
    return length;
}

DWORD AppendHex(DWORD value, char* line) {
    const char digits[] = "0123456789abcdef";
    for (int shift = 28; shift >= 0; shift -= 4) *line++ = digits[(value >> shift) & 15];
    return 8;
}

void NoteTheLoad(HINSTANCE self) {
    char folder[MAX_PATH], selfPath[MAX_PATH], program[MAX_PATH], marker[MAX_PATH + 16];
    DWORD folderLength = GetEnvironmentVariableA("PLANTED_DLL_MARKERS", folder, MAX_PATH);
    DWORD selfLength = GetModuleFileNameA(self, selfPath, MAX_PATH);
    DWORD programLength = GetModuleFileNameA(nullptr, program, MAX_PATH);
    if (folderLength == 0 || folderLength >= MAX_PATH || selfLength == 0 ||
        selfLength >= MAX_PATH || programLength == 0 || programLength >= MAX_PATH)
        return;
    lstrcpyA(marker, folder);
    lstrcatA(marker, "\\loads.txt");

    char line[2 * MAX_PATH + 16];
    DWORD length = CopyName(selfPath, line);
    line[length++] = ' ';
    length += AppendHex(GetCurrentProcessId(), line + length);
    line[length++] = ' ';
    for (DWORD i = 0; i < programLength; ++i) line[length++] = program[i];
    line[length++] = '\n';

    HANDLE file = CreateFileA(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line, length, &written, nullptr);
    CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) NoteTheLoad(self);
    return TRUE;
}
