// Feeds arbitrary bytes to the setup description reader; an accepted description must
// survive a write-and-read round trip with the same fields and rows.
#include <cstdint>
#include <cstring>
#include <string>

#include "../tests/support/string_sink.h"
#include "setup_description_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetupDescription description;
    TList<FileEntry> files;
    if (!ParseSetupDescription(data, size, &description, &files)) return 0;

    std::string rewritten;
    WriteSetupDescriptionTo(description, files, AppendToString, &rewritten);
    if (rewritten.size() != SetupDescriptionSize(static_cast<uint32_t>(files.Count())))
        __builtin_trap();
    SetupDescription again;
    TList<FileEntry> filesAgain;
    if (!ParseSetupDescription(rewritten.data(), rewritten.size(), &again, &filesAgain))
        __builtin_trap();
    if (std::strcmp(description.GroupName, again.GroupName) ||
        std::memcmp(description.Options, again.Options, sizeof again.Options) ||
        filesAgain.Count() != files.Count())
        __builtin_trap();
    return 0;
}
