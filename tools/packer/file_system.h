// The little the packer needs from the operating system: reading sources, listing folders,
// and writing the output under a temporary name. One implementation per system
// (file_system_posix.cpp, file_system_windows.cpp); everything else is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PathInfo {
    bool exists = false;
    bool isFolder = false;
    bool isLinkLoop = false;  // links that lead back to themselves: it names nothing
    uint64_t size = 0;
};
PathInfo InspectPath(const std::string& path);

// What a path leads to, links followed: two paths with one identity are one file (or one
// folder), whatever their names. `known` is false when nothing is there.
struct FileIdentity {
    bool known = false;
    uint64_t volume = 0, index = 0;
};
FileIdentity IdentifyPath(const std::string& path);
bool operator==(const FileIdentity& a, const FileIdentity& b);

// The system's reason for the last failed file call, as a sentence part ("No space left
// on device"); empty when the system gives none.
std::string LastSystemError();

// Windows-1252 text (a destination, a value of the project) in the terminal's encoding.
std::string ShownText(const std::string& windows1252);

// Reads a source file from its start; every call reads up to `size` bytes.
class SourceFile {
public:
    SourceFile() = default;
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    bool Open(const std::string& path);  // false also for anything but a regular file
    // Bytes read (0 at the end), or -1 on a read error.
    long long Read(void* buffer, size_t size);

private:
    intptr_t handle = -1;
};

// The output is built under a temporary name ("pak*.tmp") in the output's folder and
// renamed over it only when complete (on Linux executable, as a compiler's output is); destroyed before that, it deletes itself, and so it
// does when the packer is interrupted (Ctrl-C, a termination signal, a closed console).
class TemporaryOutput {
public:
    TemporaryOutput() = default;
    ~TemporaryOutput();
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;
    bool Create(const std::string& output);
    bool Write(const void* bytes, size_t size);
    bool WriteAt(uint64_t offset, const void* bytes, size_t size);
    bool MoveTo(const std::string& output);

private:
    void Discard();
    intptr_t handle = -1;
    std::string path;
};

// The entries of a folder (not "." and ".."), files and folders apart, in any order.
bool ListFolderEntries(const std::string& path, std::vector<std::string>* files,
                       std::vector<std::string>* folders);

// Reads a whole file of at most `limit` bytes.
enum class SmallFileRead { Read, Unreadable, TooLarge };
SmallFileRead ReadSmallFile(const std::string& path, size_t limit, std::string* bytes);

// The absolute folder that holds `file`; empty when it cannot be found.
std::string FolderOfFile(const std::string& file);

bool IsAbsolutePath(const std::string& path);
std::string JoinSourcePath(const std::string& folder, const std::string& name);
std::string LastPathPart(const std::string& path);

// A source path as written in the project file (UTF-8 or Windows-1252 text, either slash)
// in the form this system's file functions take.
std::string SourcePathFromProject(const std::string& written, bool textIsUtf8);

// An argument of the command line as UTF-8 text: on Linux it is UTF-8 when well-formed,
// else Windows-1252 (as a project file is read); on Windows the ANSI code page's text.
std::string ProjectTextFromCommandLine(const std::string& argument);

// A name read from this system's file system as the Windows-1252 name the setup program
// installs; false when it has no such form.
bool InstalledNameOf(const std::string& systemName, std::string* windows1252);
