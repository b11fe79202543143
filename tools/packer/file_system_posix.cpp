// The packer's file functions on Linux and other POSIX systems: names are UTF-8 bytes.
#include "file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "text_encoding.h"

namespace {

// The temporary output being written, for the signal handler: a handler may only call
// async-signal-safe functions, so it reads a plain pointer and calls unlink.
char* volatile g_unfinishedOutput = nullptr;
// The signals that stop the packer, handled and held together.
const int kStoppingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Deletes the temporary file, restores the default action and raises the signal again. Because
// SA_NODEFER is not set, that signal stays pending until the handler returns and then ends the
// process with its default action.
void RemoveUnfinishedOutputAndStop(int signalNumber) {
    if (char* path = g_unfinishedOutput) unlink(path);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);  // ends the packer as the signal would have
}

void WatchStoppingSignals() {
    // The handlers are installed once, whatever the number of outputs created.
    static bool watching = false;
    if (watching) return;
    watching = true;
    struct sigaction action = {};
    action.sa_handler = RemoveUnfinishedOutputAndStop;
    sigemptyset(&action.sa_mask);
    // sa_flags is zero, so interrupted calls are not restarted; Read and Write retry on EINTR.
    for (int stopping : kStoppingSignals) sigaction(stopping, &action, nullptr);
}

// Signals wait while the unfinished output's name changes hands.
class StoppingSignalsHeld {
public:
    // Blocks the stopping signals and keeps the previous mask in `before`, which the destructor
    // restores.
    StoppingSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int stopping : kStoppingSignals) sigaddset(&held, stopping);
        sigprocmask(SIG_BLOCK, &held, &before);
    }
    ~StoppingSignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }

private:
    sigset_t before;
};

// With signals held, the handler never sees a freed pointer. The strdup copy outlives `path`, and
// an empty path clears the pointer.
void SetUnfinishedOutput(const std::string& path) {
    StoppingSignalsHeld held;
    char* previous = g_unfinishedOutput;
    g_unfinishedOutput = path.empty() ? nullptr : strdup(path.c_str());
    std::free(previous);
}

}  // namespace

PathInfo InspectPath(const std::string& path) {
    PathInfo info;
    struct stat status;
    // stat follows links, so a link to a folder counts as a folder and a broken link as missing.
    if (stat(path.c_str(), &status) != 0) {
        info.isLinkLoop = errno == ELOOP;
        return info;
    }
    info.exists = true;
    info.isFolder = S_ISDIR(status.st_mode);
    info.size = static_cast<uint64_t>(status.st_size);
    return info;
}

FileIdentity IdentifyPath(const std::string& path) {
    FileIdentity identity;
    struct stat status;
    // Identity is the device and inode pair; when stat fails, `known` stays false.
    if (stat(path.c_str(), &status) != 0) return identity;
    identity.known = true;
    identity.volume = static_cast<uint64_t>(status.st_dev);
    identity.index = static_cast<uint64_t>(status.st_ino);
    return identity;
}

// Empty when errno is zero.
std::string LastSystemError() { return errno ? std::strerror(errno) : ""; }

std::string ShownText(const std::string& windows1252) { return Windows1252ToUtf8(windows1252); }

SourceFile::~SourceFile() {
    if (handle >= 0) close(static_cast<int>(handle));
}

bool SourceFile::Open(const std::string& path) {
    // Non-blocking, so that a FIFO among the sources cannot hang the packer.
    int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    // fstat checks the opened descriptor itself, not the name, so the test applies to what was
    // actually opened.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return false;
    }
    handle = fd;
    return true;
}

long long SourceFile::Read(void* buffer, size_t size) {
    while (true) {
        ssize_t got = read(static_cast<int>(handle), buffer, size);
        // A read cut short by a signal is retried; the flags leave such calls unrestarted.
        if (got >= 0) return got;
        if (errno != EINTR) return -1;
    }
}

TemporaryOutput::~TemporaryOutput() { Discard(); }

// Can be called again without harm: the handle is reset and the path cleared.
void TemporaryOutput::Discard() {
    if (handle >= 0) close(static_cast<int>(handle));
    handle = -1;
    if (!path.empty()) unlink(path.c_str());
    path.clear();
    SetUnfinishedOutput("");
}

bool TemporaryOutput::Create(const std::string& output) {
    size_t slash = output.find_last_of('/');
    // The folder keeps its '/': "out/setup.exe" gives "out/pakXXXXXX.tmp", and "setup.exe" gives
    // "./pakXXXXXX.tmp". The 4 passed to mkstemps keeps ".tmp" as the suffix.
    std::string folder = slash == std::string::npos ? "." : output.substr(0, slash + 1);
    std::string pattern = folder + (slash == std::string::npos ? "/" : "") + "pakXXXXXX.tmp";
    WatchStoppingSignals();
    int fd;
    {
        StoppingSignalsHeld held;  // no moment where the file exists and is not watched
        fd = mkstemps(&pattern[0], 4);
        if (fd >= 0) SetUnfinishedOutput(pattern);
    }
    if (fd < 0) return false;
    handle = fd;
    path = pattern;
    // mkstemps makes the file private; a setup is a program of its folder, executable as a
    // compiler's output is: 0777 less the umask.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0777 & ~mask);
    return true;
}

bool TemporaryOutput::Write(const void* bytes, size_t size) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t written = write(static_cast<int>(handle), next, size);
        if (written < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as a failure, so the loop cannot spin.
        if (written <= 0) return false;
        next += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool TemporaryOutput::WriteAt(uint64_t offset, const void* bytes, size_t size) {
    // A partial pwrite counts as a failure and is not retried.
    return pwrite(static_cast<int>(handle), bytes, size, static_cast<off_t>(offset)) ==
           static_cast<ssize_t>(size);
}

bool TemporaryOutput::MoveTo(const std::string& output) {
    int fd = static_cast<int>(handle);
    // The handle is reset first, so Discard never closes it a second time.
    handle = -1;
    if (close(fd) != 0) return false;
    StoppingSignalsHeld held;
    // If rename fails, `path` stays set and the destructor deletes the temporary file.
    if (rename(path.c_str(), output.c_str()) != 0) return false;
    path.clear();
    SetUnfinishedOutput("");
    return true;
}

bool ListFolderEntries(const std::string& path, std::vector<std::string>* files,
                       std::vector<std::string>* folders) {
    DIR* folder = opendir(path.c_str());
    if (!folder) return false;
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        (InspectPath(path + "/" + name).isFolder ? folders : files)->push_back(name);
    }
    closedir(folder);
    return true;
}

// Lexical, not resolved: messages name the folders as the publisher wrote them.
std::string FolderOfFile(const std::string& file) {
    std::string path = file;
    if (path.empty()) return "";
    if (path[0] != '/') {
        char current[PATH_MAX];
        if (!getcwd(current, sizeof current)) return "";
        path = std::string(current) + "/" + path;
    }
    size_t slash = path.find_last_of('/');
    // A file right below the root gives "/": "/a" gives "/".
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string JoinSourcePath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    // Avoids a doubled '/' when the folder already ends in one.
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string LastPathPart(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SourcePathFromProject(const std::string& written, bool textIsUtf8) {
    std::string path = textIsUtf8 ? written : Windows1252ToUtf8(written);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string ProjectTextFromCommandLine(const std::string& argument) {
    // Text stays as it is only when it is well-formed UTF-8.
    return FirstInvalidUtf8(argument) == std::string::npos ? argument : Windows1252ToUtf8(argument);
}

bool InstalledNameOf(const std::string& systemName, std::string* windows1252) {
    return Utf8ToWindows1252(systemName, windows1252);
}
