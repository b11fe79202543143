// The state of free memory at the start of every timed run. On a virtual machine that
// hands free memory back to its host (free page reporting), a page the system has not used
// for a second or two costs a trip to the host when it is next used, and the 256 MiB runs
// took from 0.1 to 0.6 s depending on how long ago the previous run freed its pages. So
// right before its timer starts, every run touches and releases BENCH_WARM_MIB MiB of
// memory (run.sh sets it above the run's own need): the pages it then writes into are
// pages just used, whatever came before.
#pragma once

#include <windows.h>

#include <cstdlib>

inline void WarmFreeMemory() {
    const char* setting = std::getenv("BENCH_WARM_MIB");
    SIZE_T bytes = setting ? static_cast<SIZE_T>(std::strtoul(setting, nullptr, 10)) << 20 : 0;
    if (!bytes) return;
    char* pool = static_cast<char*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!pool) return;
    for (SIZE_T at = 0; at < bytes; at += 4096) pool[at] = 1;
    VirtualFree(pool, 0, MEM_RELEASE);
}
