// The bridge from a Wine process to a Linux program: a script, a status file, a wait.
#include "native_process.h"

#include <cstdlib>

#include "temp_folder.h"
#include "wait.h"

namespace {

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::string NativePath(const std::string& windowsPath) {
    typedef char*(CDECL * ToUnix)(LPCWSTR);
    auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return "";
    WCHAR wide[MAX_PATH] = {};
    if (!MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH)) return "";
    char* unixPath = toUnix(wide);
    if (!unixPath) return "";
    std::string result = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

// Wine starts a Unix program outside its own processes and fills in no handle: it leaves
// hProcess null and hThread as it found it, and a value left over on the stack may be a
// live handle of this process (GoogleTest's watcher of a thread). Nothing is closed here.
bool StartUnixProgram(const std::string& commandLine) {
    std::string mutableLine = commandLine;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    return CreateProcessA(nullptr, &mutableLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &startup, &info) != FALSE;
}

int RunNativeProgram(const std::vector<std::string>& arguments, std::string* output, DWORD timeoutMs) {
    output->clear();
    TempFolder work;
    const std::string script = work / "run.sh", status = work / "status", log = work / "output";
    std::string command;
    for (const std::string& argument : arguments) command += ShellQuoted(argument) + " ";
    std::string text = "PATH=/usr/local/bin:/usr/bin:/bin\nexport PATH\n" + command + ">" +
                       ShellQuoted(NativePath(log)) + " 2>&1 </dev/null\necho $? >" +
                       ShellQuoted(NativePath(status) + ".part") + "\nmv " +
                       ShellQuoted(NativePath(status) + ".part") + " " + ShellQuoted(NativePath(status)) + "\n";
    if (!WriteWholeFile(script, text)) return -1;

    if (!StartUnixProgram("/bin/sh " + NativePath(script))) return -1;
    if (!WaitUntil([&] { return FileExists(status); }, timeoutMs)) return -1;
    std::string code;
    ReadWholeFile(status, &code);
    ReadWholeFile(log, output);
    return std::atoi(code.c_str());
}

bool MakeUnixLink(const std::string& windowsTarget, const std::string& windowsLink) {
    const std::string target = NativePath(windowsTarget), link = NativePath(windowsLink);
    std::string output;
    return !target.empty() && !link.empty() && RunNativeProgram({"ln", "-s", target, link}, &output) == 0;
}
