// The part of the file layer that is the same on every system: built on SourceFile.
#include "file_system.h"

bool ReadSmallFile(const std::string& path, size_t limit, std::string* bytes) {
    SourceFile file;
    if (!file.Open(path)) return false;
    bytes->clear();
    char buffer[65536];
    while (true) {
        long long got = file.Read(buffer, sizeof buffer);
        if (got < 0) return false;
        if (got == 0) return true;
        bytes->append(buffer, static_cast<size_t>(got));
        if (bytes->size() > limit) return false;
    }
}
