// Starting the build's programs from a test and waiting for them.
#pragma once

#include <windows.h>

#include <map>
#include <string>

// The folder of the build's programs (the tests live beside them), and a program there.
std::string ProgramFolder();
std::string BuiltProgram(const char* name);

// Runs a command line, collects what it writes to stdout and stderr, waits for its end.
// Returns its exit code, or -1 when it could not be started or did not end in time.
int RunProgram(const std::string& commandLine, std::string* output);

// "key=value" lines, as the probes report; a repeated key keeps every value, joined by '\n'.
std::map<std::string, std::string> ParseKeyLines(const std::string& text);

// A program started from the test (setup.exe, uninst.exe, a probe) in its own folder, or in
// `workingFolder` when one is given; killed
// if it is still running when the test ends, so that no process outlives a failed test.
class ChildProcess {
public:
    explicit ChildProcess(const std::string& exe, const std::string& arguments = "",
                          const std::string& workingFolder = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return info.hProcess != nullptr; }
    DWORD Id() const { return info.dwProcessId; }
    bool WaitForExit(DWORD timeoutMs = 60000);
    // The exit code once ended; STILL_ACTIVE while running, 0xFFFFFFFF when never started.
    DWORD ExitCode() const;

private:
    PROCESS_INFORMATION info{};
};
