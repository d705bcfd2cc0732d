// How much memory this process holds, as the system counts it.
#pragma once
#include <cstdint>

namespace platform {

// The resident size of this process in bytes (/proc/self/statm); 0 when it cannot be read.
uint64_t ResidentBytes();

}  // namespace platform
