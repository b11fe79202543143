// Running the build machine's own (Linux) programs from a test under Wine: the native
// packer, python3, osslsigncode. Wine starts a Unix program detached, without a handle to
// wait on, so the program runs inside a small shell script whose last act is to write its
// exit status to a file; the test waits for that file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The Linux path of a Windows path of the prefix; empty when Wine cannot tell.
std::string NativePath(const std::string& windowsPath);

// Puts at `windowsLink` a Unix symbolic link to `windowsTarget` (both Windows paths of the
// prefix). A Windows program under Wine sees it as a reparse point and follows it, as
// Windows follows a junction any user may make in a folder they can change.
bool MakeUnixLink(const std::string& windowsTarget, const std::string& windowsLink);

// Starts a Unix program (`commandLine`: its path and arguments) and returns at once; false
// when Wine could not start it.
bool StartUnixProgram(const std::string& commandLine);

// Runs `arguments` (a program and its arguments, Linux paths) with stdout and stderr
// collected into `output`. Returns the exit code, or -1 when it could not run or did not
// end within `timeoutMs`.
int RunNativeProgram(const std::vector<std::string>& arguments, std::string* output,
                     DWORD timeoutMs = 600000);
