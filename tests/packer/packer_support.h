// Helpers of the packer's tests: running a program of the build and reading what it made.
#pragma once

#include <map>
#include <string>

#include "resource_reader.h"

// The folder of the build's programs (the tests live beside them).
std::string ProgramFolder();

// Runs a command line, collects what it writes to stdout and stderr, waits for its end.
// Returns its exit code, or -1 when it could not be started or did not end in time.
int RunProgram(const std::string& commandLine, std::string* output);

// "key=value" lines; a repeated key keeps every value, joined by '\n'.
std::map<std::string, std::string> ParseKeyLines(const std::string& text);
