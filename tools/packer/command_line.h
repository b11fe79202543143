// The packer's command line, read as publishers' other build tools read theirs: options
// anywhere, "--" ending them, "-D KEY=VALUE" for the project's keys.
#pragma once

#include <string>
#include <vector>

#include "project_file.h"

enum class Verbosity { Quiet, Normal, Verbose };

struct PackerOptions {
    std::string projectPath;
    std::string outputPath;
    std::vector<KeyOverride> overrides;  // in the order given
    Verbosity verbosity = Verbosity::Normal;
    bool warningsAreErrors = false;
};

enum class CommandAction { Pack, ShowHelp, ShowVersion, ShowUsage, Refuse };

struct CommandLine {
    CommandAction action = CommandAction::ShowUsage;
    PackerOptions options;
    std::string problem;  // for Refuse: what is wrong, as a sentence part
};

// `arguments` without the program's name. `toUtf8` turns an argument into UTF-8 text (the
// values of -D are project text). --help and --version win over everything else.
CommandLine ReadCommandLine(const std::vector<std::string>& arguments,
                            std::string (*toUtf8)(const std::string&));

extern const char kUsage[];
// The usage, every option and every project-file key, one line each.
std::string HelpText();
