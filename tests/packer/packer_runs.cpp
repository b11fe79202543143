// Running the native packer with its output streams kept apart, and reading setups back.
#include "packer_runs.h"

#include <windows.h>

#include "native_process.h"
#include "processes.h"
#include "resource_reader.h"
#include "setup_description_format.h"
#include "temp_folder.h"

// Eleven key lines, each ending in a newline, so any text appended directly starts on a line of
// its own.
const char kProjectHead[] =
    "AppName = Mon_Appli\nDisplayName = Mon Appli 1.0\nBaseFolder = {pf}\nSubFolder = Mon Appli\n"
    "GroupName = Mon Appli\nFolderEditable = yes\nNoShortcuts = no\nGroupEditable = yes\n"
    "ShowMenuChoices = yes\nSpareOption = no\nClosingString = Fin\n";

PackerRun RunPackerIn(const std::string& folder, const std::vector<std::string>& arguments,
                      const std::string& umask) {
    TempFolder streams;
    // $1 to $4 are the folder, the umask and the two stream files; after shift 4, "$@" is the
    // packer followed by its arguments, and exec makes the packer's exit status the shell's, so a
    // status such as 2 reaches the test unchanged.
    const char kScript[] =
        "cd \"$1\" && umask \"$2\" && o=$3 && e=$4 && shift 4 && exec \"$@\" >\"$o\" 2>\"$e\"";
    // The second "sh" becomes $0, which puts the folder in $1 as the script expects.
    std::vector<std::string> command = {"sh", "-c", kScript, "sh", NativePath(folder), umask,
                                        NativePath(streams / "out"), NativePath(streams / "err"),
                                        NativePath(ProgramFolder() + "\\packer")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    PackerRun run;
    std::string shell;
    // The packer's streams go to the two files, so only what the shell writes before exec comes
    // back here, such as a failed cd.
    run.exitCode = RunNativeProgram(command, &shell);
    ReadWholeFile(streams / "out", &run.out);
    ReadWholeFile(streams / "err", &run.err);
    run.err = shell + run.err;  // what the shell itself said, if anything
    return run;
}

std::vector<std::string> InstalledPaths(const std::string& setup) {
    std::string stored;
    std::vector<std::string> paths;
    if (!ReadResource(setup, "RT_DATA", "5001", &stored)) return paths;
    SetupDescription description;
    TList<FileEntry> table;
    if (!ParseSetupDescription(stored.data(), stored.size(), &description, &table)) return paths;
    for (auto* node = table.First(); node; node = table.Next(node)) {
        const std::string folder = node->value.folder;
        paths.push_back(folder.empty() ? node->value.name : folder + "\\" + node->value.name);
    }
    table.Clear();
    return paths;
}
