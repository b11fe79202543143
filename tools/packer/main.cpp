// The packer: turns a publisher's project file and files into a finished setup.exe.
//   packer PROJECT-FILE OUTPUT-SETUP.EXE
// Portable C++: the same code builds natively (Linux) and as packer.exe (Windows); only
// file_system_*.cpp differ.
#include <cstdio>
#include <new>
#include <string>

#include "file_collection.h"
#include "file_system.h"
#include "project_file.h"
#include "setup_writer.h"

namespace {

const char kUsage[] = "usage: packer PROJECT-FILE OUTPUT-SETUP.EXE\n";
const size_t kLargestProjectFile = 1 << 24;

std::string ReadProjectFile(const std::string& path) {
    std::string text;
    switch (ReadSmallFile(path, kLargestProjectFile, &text)) {
        case SmallFileRead::Read: return text;
        case SmallFileRead::TooLarge:
            throw PackError("the project file \"" + path + "\" is larger than 16 MiB; "
                            "a project file is a short text");
        default: throw PackError("cannot read the project file \"" + path + "\"");
    }
}

void Pack(const std::string& projectPath, const std::string& output) {
    if (IdentifyPath(output) == IdentifyPath(projectPath))
        throw PackError("the output \"" + output + "\" is the project file; name another output");
    PackProject project = ParseProjectText(ReadProjectFile(projectPath), projectPath);
    // Relative sources are relative to the project file's own folder.
    std::string projectFolder = FolderOfFile(projectPath);
    if (projectFolder.empty())
        throw PackError("cannot read the project file \"" + projectPath + "\"");
    std::vector<PackedFile> files = CollectFiles(project, projectFolder, output);
    uint64_t outputSize = WriteSetupProgram(project, files, output);
    uint64_t payload = 0;
    for (const PackedFile& file : files) payload += file.size;
    std::printf("%s: %u files, payload %llu bytes, output %llu bytes\n", output.c_str(),
                static_cast<unsigned>(files.size()), static_cast<unsigned long long>(payload),
                static_cast<unsigned long long>(outputSize));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        Pack(argv[1], argv[2]);
    } catch (const PackError& error) {
        std::fprintf(stderr, "packer: %s\n", error.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fputs("packer: not enough memory\n", stderr);
        return 1;
    }
    return 0;
}
