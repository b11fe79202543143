// Composes the self-deletion batch text. No Windows headers: built natively for fuzzing.
#include "self_delete_batch.h"

#include <cstdarg>
#include <cstring>

#include "text.h"

namespace {

const size_t kArgumentSize = 2 * 260 + 3;  // a doubled 259-character path and its quotes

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

size_t ComposeSelfDeleteBatch(char* buffer, size_t size, const char* uninstaller,
                              const char* folder, const char* batch,
                              const char* const* parents, size_t parentCount) {
    if (!buffer || size == 0) return 0;
    char self[kArgumentSize], parent[kArgumentSize], script[kArgumentSize];
    bool ready = uninstaller && *uninstaller && batch && *batch && (!folder || *folder) &&
                 FormatBatchArgument(self, sizeof self, uninstaller) &&
                 (!folder || FormatBatchArgument(parent, sizeof parent, folder)) &&
                 FormatBatchArgument(script, sizeof script, batch);
    if (!ready) {
        Refuse(buffer, size);
        return 0;
    }

    BatchWriter out{buffer, size, 0, true};
    out.Line("echo off\r\n");
    out.Line("del %s\r\n", self);
    // The uninstaller may still hold its own file when this starts: "del" is tried again,
    // a second apart ("ping" is the pause every command interpreter has, Wine's included),
    // a bounded number of times; then the script goes on and ends by itself.
    out.Line("set tries=1\r\n:retry\r\nif not exist %s goto removed\r\n", self);
    out.Line("if %%tries%% geq %d goto removed\r\nset /a tries+=1\r\n", kSelfDeleteAttempts);
    out.Line("ping -n 2 127.0.0.1 >nul\r\ndel %s\r\ngoto retry\r\n:removed\r\n", self);
    if (folder) out.Line("rmdir %s\r\n", parent);
    for (size_t i = 0; folder && i < parentCount; ++i) {
        char above[kArgumentSize];
        if (!parents || !parents[i] || !*parents[i] ||
            !FormatBatchArgument(above, sizeof above, parents[i])) {
            Refuse(buffer, size);
            return 0;
        }
        out.Line("rmdir %s\r\n", above);
    }
    out.Line("del %s\r\n", script);
    if (!out.fitted) {
        Refuse(buffer, size);
        return 0;
    }
    return out.length;
}
