// Reading the packer's arguments into the options of one run.
#include "command_line.h"

// The usage line alone, and also the first line of HelpText.
const char kUsage[] = "usage: packer [OPTION]... PROJECT-FILE OUTPUT-SETUP.EXE\n";

namespace {

const char kOptionsHelp[] =
    "Options:\n"
    "  -D KEY=VALUE                   set a key for this run (File, Folder, Exclude: one line more)\n"
    "  -v, --verbose                  list each destination as it is packed\n"
    "  -q, --quiet                    print nothing but errors\n"
    "  -Werror, --warnings-as-errors  any warning refuses the setup (for build servers)\n"
    "  -h, --help                     show this help\n"
    "  -V, --version                  show the packer's name and version\n"
    "  --                             end of the options: what follows are file names\n";

bool IsOneOf(const std::string& argument, const char* shortName, const char* longName) {
    return argument == shortName || argument == longName;
}

// "KEY=VALUE", the argument of -D.
bool ReadDefinition(const std::string& text, const std::string& toUtf8Text, KeyOverride* override) {
    // The key is everything before the first '=' of the UTF-8 form, and the value is the rest, so
    // "Name=a=b" gives key "Name" and value "a=b". An empty key, as in "=x", is refused. `where`
    // keeps the argument as typed, not converted.
    size_t equals = toUtf8Text.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    override->key = toUtf8Text.substr(0, equals);
    override->value = toUtf8Text.substr(equals + 1);
    override->where = "-D " + text;
    return true;
}

CommandLine Refused(const std::string& problem) {
    CommandLine command;
    command.action = CommandAction::Refuse;
    command.problem = problem;
    return command;
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& arguments,
                            std::string (*toUtf8)(const std::string&)) {
    CommandLine command;
    // With no arguments the action stays ShowUsage.
    if (arguments.empty()) return command;  // the usage alone
    PackerOptions& options = command.options;
    std::vector<std::string> files;
    bool quiet = false, verbose = false, optionsEnded = false;
    std::string refusal;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and anything not starting with '-' count as files. After "--" every argument
        // does, so "-- -a.txt out.exe" gives two files.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (IsOneOf(argument, "-h", "--help")) {
            // Returning at once drops any refusal recorded earlier, which is how help and version
            // win over bad options before them.
            command.action = CommandAction::ShowHelp;
            return command;
        } else if (IsOneOf(argument, "-V", "--version")) {
            command.action = CommandAction::ShowVersion;
            return command;
        } else if (IsOneOf(argument, "-v", "--verbose")) {
            verbose = true;
        } else if (IsOneOf(argument, "-q", "--quiet")) {
            quiet = true;
        } else if (IsOneOf(argument, "-Werror", "--warnings-as-errors")) {
            options.warningsAreErrors = true;
        } else if (argument.compare(0, 2, "-D") == 0) {
            // "-D KEY=VALUE" or "-DKEY=VALUE", as compilers take it.
            const bool joined = argument.size() > 2;
            // A bare "-D" as the last argument has no value to take.
            if (!joined && i + 1 == arguments.size()) {
                // Only the first problem is kept. The loop goes on, so a later --help still wins.
                if (refusal.empty()) refusal = "-D needs KEY=VALUE";
                continue;
            }
            // The separate form always consumes the next argument, even one starting with '-'.
            const std::string text = joined ? argument.substr(2) : arguments[++i];
            KeyOverride override;
            if (!ReadDefinition(text, toUtf8(text), &override)) {
                if (refusal.empty()) refusal = "-D " + text + ": expected KEY=VALUE";
                continue;
            }
            options.overrides.push_back(override);
        } else if (refusal.empty()) {
            refusal = "unknown option \"" + argument + "\"";
        }
    }
    // Option errors are reported before the quiet/verbose conflict and before the file count.
    if (!refusal.empty()) return Refused(refusal);
    if (quiet && verbose) return Refused("-q and -v cannot be used together");
    // Anything but exactly two files is refused: one file gives "got 1 file", three give "got 3
    // files".
    if (files.size() != 2)
        return Refused("expected a project file and an output file, got " +
                       std::to_string(files.size()) + (files.size() == 1 ? " file" : " files"));
    options.projectPath = files[0];
    options.outputPath = files[1];
    // Both flags set was refused above, so at most one of them is true here.
    options.verbosity = quiet ? Verbosity::Quiet : verbose ? Verbosity::Verbose : Verbosity::Normal;
    command.action = CommandAction::Pack;
    return command;
}

std::string HelpText() {
    // Joins the usage, a one-line summary, the option table and the project-file key table into
    // one text.
    return std::string(kUsage) +
           "Writes a setup program from a project file and the files it names.\n\n" +
           kOptionsHelp + "\nProject-file keys (Key = value, one a line; letter case ignored):\n" +
           kProjectKeysHelp +
           "\nExit status: 0 written, 1 refused (the reason names the file and line), "
           "2 wrong arguments.\n";
}
