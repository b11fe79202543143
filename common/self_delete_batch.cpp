// Composes the self-deletion batch text. No Windows headers: built natively for fuzzing.
#include "self_delete_batch.h"

#include <cstdarg>
#include <cstring>

#include "text.h"

namespace {

// A path of up to 2 x 260 characters (a folder and a name joined), doubled, and its quotes.
const size_t kArgumentSize = 2 * 2 * 260 + 3;

// Characters that end or split an unquoted argument in the command interpreter.
bool NeedsQuotes(const char* path) {
    return std::strpbrk(path, " \t&()^,;=") != nullptr;
}

// Appends lines to a fixed buffer; remembers whether everything fitted.
struct BatchWriter {
    char* buffer;
    size_t size;
    size_t length;
    bool fitted;

    void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (!fitted) return;
        va_list args;
        va_start(args, format);
        fitted = FormatTextV(buffer + length, size - length, format, args);
        va_end(args);
        length += std::strlen(buffer + length);
    }
};

bool Refuse(char* buffer, size_t size) {
    if (buffer && size) buffer[0] = '\0';
    return false;
}

}  // namespace

bool FormatBatchArgument(char* buffer, size_t size, const char* path) {
    if (!buffer || size == 0 || !path) return Refuse(buffer, size);
    bool quoted = NeedsQuotes(path);
    size_t length = 0;
    auto put = [&](char c) {
        if (length + 1 >= size) return false;
        buffer[length++] = c;
        return true;
    };
    bool fitted = !quoted || put('"');
    for (const char* p = path; fitted && *p; ++p) fitted = put(*p) && (*p != '%' || put('%'));
    if (fitted && quoted) fitted = put('"');
    if (!fitted) return Refuse(buffer, size);
    buffer[length] = '\0';
    return true;
}

namespace {

// Two paths joined by a backslash, as one argument.
bool FormatJoinedArgument(char* buffer, size_t size, const char* folder, const char* name) {
    char joined[2 * 260];
    return FormatText(joined, sizeof joined, "%s\\%s", folder, name) &&
           FormatBatchArgument(buffer, size, joined);
}

bool Present(const char* path) { return path && *path; }

// The arguments of the script, each quoted where needed; false when a path is missing or
// does not fit.
struct BatchArguments {
    char self[kArgumentSize], folder[kArgumentSize], ping[kArgumentSize],
        system[kArgumentSize], batch[kArgumentSize], batchFolder[kArgumentSize];

    bool Format(const SelfDeleteBatchPaths& paths) {
        if (!Present(paths.uninstaller) || (paths.folder && !*paths.folder) ||
            !Present(paths.systemFolder) || !Present(paths.batchFolder) ||
            !Present(paths.batchName))
            return false;
        return FormatBatchArgument(self, sizeof self, paths.uninstaller) &&
               (!paths.folder || FormatBatchArgument(folder, sizeof folder, paths.folder)) &&
               FormatJoinedArgument(ping, sizeof ping, paths.systemFolder, "ping.exe") &&
               FormatBatchArgument(system, sizeof system, paths.systemFolder) &&
               FormatJoinedArgument(batch, sizeof batch, paths.batchFolder, paths.batchName) &&
               FormatBatchArgument(batchFolder, sizeof batchFolder, paths.batchFolder);
    }
};

}  // namespace

size_t ComposeSelfDeleteBatch(char* buffer, size_t size, const SelfDeleteBatchPaths& paths) {
    if (!buffer || size == 0) return 0;
    BatchArguments arguments;
    if (!arguments.Format(paths)) {
        Refuse(buffer, size);
        return 0;
    }
    const char* self = arguments.self;
    BatchWriter out{buffer, size, 0, true};
    out.Line("echo off\r\n");
    out.Line("del %s\r\n", self);
    // The uninstaller may still hold its own file when this starts: "del" is tried again,
    // a second apart, a bounded number of times; then the script goes on and ends by
    // itself. ping.exe by its full path: a bare "ping" is looked for in the current folder
    // first, with every extension of PATHEXT.
    out.Line("set tries=1\r\n:retry\r\nif not exist %s goto removed\r\n", self);
    out.Line("if %%tries%% geq %d goto removed\r\nset /a tries+=1\r\n", kSelfDeleteAttempts);
    out.Line("%s -n 2 127.0.0.1 >nul\r\ndel %s\r\ngoto retry\r\n:removed\r\n", arguments.ping,
             self);
    if (paths.folder) out.Line("rmdir %s\r\n", arguments.folder);
    for (size_t i = 0; paths.folder && i < paths.parentCount; ++i) {
        char above[kArgumentSize];
        if (!paths.parents || !Present(paths.parents[i]) ||
            !FormatBatchArgument(above, sizeof above, paths.parents[i])) {
            Refuse(buffer, size);
            return 0;
        }
        out.Line("rmdir %s\r\n", above);
    }
    // On Windows no process's current folder can be removed: the interpreter leaves its own
    // folder first. The file and its folder go on one line, read whole before it runs.
    out.Line("cd /d %s\r\n", arguments.system);
    out.Line("del %s & rmdir %s\r\n", arguments.batch, arguments.batchFolder);
    if (!out.fitted) {
        Refuse(buffer, size);
        return 0;
    }
    return out.length;
}
