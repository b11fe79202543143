// The largest payload the packer accepts: what a packed setup was measured to still load
// under Wine, less a margin (README, "Limits").
#pragma once

#include <cstdint>

constexpr uint64_t kPayloadCeiling = 1800000000;

// What a packed setup may ask of its 32-bit address space: its whole image, which the
// loader maps, and the copy of its file table, which it keeps in memory. The payload
// ceiling's setup, with its program and a small table, fits; about 200 MiB stay below
// what was measured to load (a 1,950 MiB image).
constexpr uint64_t kSetupMemoryCeiling = kPayloadCeiling + (32u << 20);
