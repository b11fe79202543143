// The packer: turns a publisher's project file and files into a finished setup.exe.
//   packer [OPTION]... PROJECT-FILE OUTPUT-SETUP.EXE      (packer --help lists the options)
// Portable C++: the same code builds natively (Linux) and as packer.exe (Windows); only
// file_system_*.cpp differ.
#include <cstdio>
#include <new>
#include <string>

#include "command_line.h"
#include "file_collection.h"
#include "file_system.h"
#include "packer_version.h"
#include "project_file.h"
#include "setup_writer.h"

namespace {

const char kHelpHint[] = "packer --help lists the options and the project-file keys\n";
// 1 << 24 is 16,777,216 bytes, the 16 MiB the error names.
const size_t kLargestProjectFile = 1 << 24;

std::string ReadProjectFile(const std::string& path) {
    std::string text;
    // Any result other than Read or TooLarge is reported as unreadable.
    switch (ReadSmallFile(path, kLargestProjectFile, &text)) {
        case SmallFileRead::Read: return text;
        case SmallFileRead::TooLarge:
            throw PackError("the project file \"" + path + "\" is larger than 16 MiB; "
                            "a project file is a short text");
        default: throw PackError("cannot read the project file \"" + path + "\"");
    }
}

// Warnings go to the error stream, so that a build log shows them beside errors; with
// warnings as errors they stop the run before anything is written.
void Report(const CollectionNotes& notes, const PackerOptions& options) {
    const bool quiet = options.verbosity == Verbosity::Quiet;
    // With warnings as errors they print even when quiet, so the run's failure shows its reasons.
    if (!quiet || options.warningsAreErrors)
        for (const PackWarning& warning : notes.warnings)
            std::fprintf(stderr, "packer: %s: warning: %s\n", warning.where.c_str(),
                         warning.text.c_str());
    // Thrown only after every warning is printed.
    if (options.warningsAreErrors && !notes.warnings.empty())
        throw PackError("warnings are errors (--warnings-as-errors); no setup written");
    const size_t left = notes.versionControlFolders;
    if (!quiet && left > 0)
        std::printf("packer: left out %u version-control folder%s (.git, .svn, .hg, CVS)\n",
                    static_cast<unsigned>(left), left == 1 ? "" : "s");
}

void ShowPacked(const PackedFile& file) {
    std::printf("%s\n", ShownText(DestinationOf(file)).c_str());
}

// The project is parsed, its files collected and reported, then the setup written; any failure
// throws PackError to Run.
void Pack(const PackerOptions& options) {
    const std::string& projectPath = options.projectPath;
    const std::string& output = options.outputPath;
    // Compares the files' identities, so a second spelling of the project file's path is caught
    // too.
    if (IdentifyPath(output) == IdentifyPath(projectPath))
        throw PackError("the output \"" + output + "\" is the project file; name another output");
    PackProject project =
        ParseProjectText(ReadProjectFile(projectPath), projectPath, options.overrides);
    // Relative sources are relative to the project file's own folder.
    std::string projectFolder = FolderOfFile(projectPath);
    // FolderOfFile gives an empty string when it cannot make the full path.
    if (projectFolder.empty())
        throw PackError("cannot read the project file \"" + projectPath + "\"");
    CollectionNotes notes;
    std::vector<PackedFile> files = CollectFiles(project, projectFolder, output, &notes);
    Report(notes, options);
    const bool verbose = options.verbosity == Verbosity::Verbose;
    // Verbose runs pass ShowPacked, which prints each packed file's destination; otherwise no
    // callback is given.
    uint64_t outputSize = WriteSetupProgram(project, files, output, verbose ? ShowPacked : nullptr);
    uint64_t payload = 0;
    // The payload is the sum of the packed files' sizes, printed beside the written output's size.
    for (const PackedFile& file : files) payload += file.size;
    if (options.verbosity == Verbosity::Quiet) return;
    std::printf("%s: %u files, payload %llu bytes, output %llu bytes\n", output.c_str(),
                static_cast<unsigned>(files.size()), static_cast<unsigned long long>(payload),
                static_cast<unsigned long long>(outputSize));
}

// Exit codes: 0 after help, version or a finished pack, 2 for a command line that cannot be used,
// 1 when packing fails.
int Run(const CommandLine& command) {
    switch (command.action) {
        case CommandAction::ShowHelp: std::fputs(HelpText().c_str(), stdout); return 0;
        case CommandAction::ShowVersion: std::puts("packer " PACKER_VERSION); return 0;
        case CommandAction::ShowUsage:
            std::fputs(kUsage, stderr);
            std::fputs(kHelpHint, stderr);
            return 2;
        case CommandAction::Refuse:
            std::fprintf(stderr, "packer: %s\n", command.problem.c_str());
            std::fputs(kUsage, stderr);
            std::fputs(kHelpHint, stderr);
            return 2;
        case CommandAction::Pack: break;
    }
    try {
        Pack(command.options);
    } catch (const PackError& error) {
        std::fprintf(stderr, "packer: %s\n", error.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fputs("packer: not enough memory\n", stderr);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0], the program's own name, is left out.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // ProjectTextFromCommandLine is handed to the reader so the platform's conversion of arguments
    // into project text is applied.
    return Run(ReadCommandLine(arguments, ProjectTextFromCommandLine));
}
