// The packer: turns a publisher's project file and files into a finished setup.exe.
//   packer PROJECT-FILE OUTPUT-SETUP.EXE
#include <windows.h>

#include <cstdio>
#include <string>

#include "file_collection.h"
#include "handles.h"
#include "project_file.h"
#include "setup_writer.h"

namespace {

const char kUsage[] = "usage: packer PROJECT-FILE OUTPUT-SETUP.EXE\n";

std::string ReadProjectFile(const std::string& path) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    DWORD size = file.Valid() ? GetFileSize(file.Get(), nullptr) : INVALID_FILE_SIZE;
    if (size == INVALID_FILE_SIZE || size > (1u << 24))
        throw PackError("cannot read the project file \"" + path + "\"");
    std::string text(size, '\0');
    DWORD read = 0;
    if (size && (!ReadFile(file.Get(), &text[0], size, &read, nullptr) || read != size))
        throw PackError("cannot read the project file \"" + path + "\"");
    return text;
}

// Relative sources are relative to the project file's own folder.
std::string FolderOf(const std::string& path) {
    char full[MAX_PATH];
    char* namePart = nullptr;
    DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, &namePart);
    if (length == 0 || length >= sizeof full || !namePart)
        throw PackError("cannot read the project file \"" + path + "\"");
    std::string folder(full, namePart - full);
    if (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
    return folder;
}

void Pack(const std::string& projectPath, const std::string& output) {
    PackProject project = ParseProjectText(ReadProjectFile(projectPath), projectPath);
    std::vector<PackedFile> files = CollectFiles(project, FolderOf(projectPath));
    uint64_t outputSize = WriteSetupProgram(project.description, files, output);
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
    } catch (const std::exception& error) {  // PackError, or no memory for a large payload
        std::fprintf(stderr, "packer: %s\n", error.what());
        return 1;
    }
    return 0;
}
