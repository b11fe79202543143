// Child processes of the tests: started quoted, waited for with a limit, never left behind.
#include "processes.h"

#include "handles.h"
#include "temp_folder.h"

// Everything up to the test program's last backslash, with no backslash at the end:
// "C:\build\tests.exe" gives "C:\build", and a path without any backslash comes back whole.
std::string ProgramFolder() {
    std::string path = ModulePath();
    return path.substr(0, path.find_last_of('\\'));
}

std::string BuiltProgram(const char* name) { return ProgramFolder() + "\\" + name; }

// The child's stdout and stderr both go to the write end of one pipe, so their text arrives
// interleaved in `output`; the pipe is read to its end first, and only then is the exit awaited.
int RunProgram(const std::string& commandLine, std::string* output) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
    KernelHandle reader(readEnd), writer(writeEnd);
    // Only the write end is meant for the child; the read end stays with the test.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    std::string mutableLine = commandLine;
    // Inheritance must be on for the pipe's write end to reach the child, and it passes every
    // other inheritable handle of the test along with it.
    if (!CreateProcessA(nullptr, &mutableLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process))
        return -1;
    KernelHandle processHandle(process.hProcess), thread(process.hThread);
    writer.Reset();  // so the read below ends when the child ends

    char buffer[4096];
    DWORD read = 0;
    output->clear();
    // ReadFile fails once no process holds a write end any more, which ends the loop. Reading
    // before waiting keeps a child that writes more than the pipe can buffer from blocking
    // forever.
    while (ReadFile(reader.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        output->append(buffer, read);
    // Two minutes for the exit after the output has closed. On timeout the result is -1, though
    // `output` is already filled.
    if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    // An exit code above 0x7FFFFFFF comes back as a negative int.
    return static_cast<int>(code);
}

// Each line is split at its first '=', so "a=b=c" gives key "a" and value "b=c". Lines without '='
// are skipped, and a '\r' before '\n' stays in the value. Example: "a=1\nb=2\na=3" gives a →
// "1\n3" and b → "2".
std::map<std::string, std::string> ParseKeyLines(const std::string& text) {
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        size_t equals = line.find('=');
        if (equals != std::string::npos) {
            std::string key = line.substr(0, equals), value = line.substr(equals + 1);
            auto earlier = values.find(key);
            if (earlier == values.end())
                values[key] = value;
            else
                earlier->second += "\n" + value;
        }
        // A last line without '\n' sets end to size(), so start passes size() and the loop stops.
        start = end + 1;
    }
    return values;
}

ChildProcess::ChildProcess(const std::string& exe, const std::string& arguments,
                           const std::string& workingFolder) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    // Working in its own folder, as when a person double-clicks it: what a program does
    // with a relative path then lands beside it, where a test can look.
    std::string folder =
        workingFolder.empty() ? exe.substr(0, exe.find_last_of('\\')) : workingFolder;
    // The exe is both the application name and, in quotes, the first token of the command line, so
    // spaces in its path do not split it. On failure `info` is zeroed: Started() is false, the
    // destructor does nothing, and ExitCode() gives 0xFFFFFFFF.
    if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info))
        info = PROCESS_INFORMATION{};
}

ChildProcess::~ChildProcess() {
    if (!info.hProcess) return;
    // A zero timeout only tests the state: WAIT_TIMEOUT means the child is still running.
    if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(info.hProcess, 1);
        // The child gets up to ten seconds to be gone before its handles are closed.
        WaitForSingleObject(info.hProcess, 10000);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

bool ChildProcess::WaitForExit(DWORD timeoutMs) {
    // False when never started or still running after `timeoutMs`.
    return info.hProcess && WaitForSingleObject(info.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

DWORD ChildProcess::ExitCode() const {
    DWORD code = 0xFFFFFFFF;
    if (info.hProcess) GetExitCodeProcess(info.hProcess, &code);
    return code;
}
