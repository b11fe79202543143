// The largest payload the packer accepts: what a packed setup was measured to still load
// under Wine, less a margin (README, "Limits").
#pragma once

#include <cstdint>

constexpr uint64_t kPayloadCeiling = 1800000000;
