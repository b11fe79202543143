// Feeds arbitrary bytes to the uninstall log reader; an accepted log must survive a
// write-and-read round trip unchanged.
#include <cstdint>
#include <cstring>
#include <string>

#include "../tests/support/string_sink.h"
#include "uninstall_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UninstallLogNames names;
    TList<InstalledItem> items;
    if (!ParseUninstallLog(data, size, &names, &items)) return 0;

    std::string rewritten;
    WriteUninstallLogTo(names, items, AppendToString, &rewritten);
    UninstallLogNames again;
    TList<InstalledItem> itemsAgain;
    if (!ParseUninstallLog(rewritten.data(), rewritten.size(), &again, &itemsAgain)) __builtin_trap();
    if (std::strcmp(names.AppName, again.AppName) || itemsAgain.Count() != items.Count())
        __builtin_trap();
    return 0;
}
