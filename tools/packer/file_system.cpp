// The part of the file layer that is the same on every system: built on SourceFile.
#include "file_system.h"

SmallFileRead ReadSmallFile(const std::string& path, size_t limit, std::string* bytes) {
    SourceFile file;
    if (!file.Open(path)) return SmallFileRead::Unreadable;
    bytes->clear();
    char buffer[65536];
    while (true) {
        long long got = file.Read(buffer, sizeof buffer);
        if (got < 0) return SmallFileRead::Unreadable;
        if (got == 0) return SmallFileRead::Read;
        bytes->append(buffer, static_cast<size_t>(got));
        if (bytes->size() > limit) return SmallFileRead::TooLarge;
    }
}

bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.volume == b.volume && a.index == b.index;
}
