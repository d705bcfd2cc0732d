/*
 * Multiplies the second number in statm, a count of pages, by the page size; a failed parse counts
 * as zero pages.
 */
#include "platform/ProcessMemory.h"

#include <cstdio>
#include <unistd.h>

namespace platform {

uint64_t ResidentBytes()
{
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    if (!statm) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE));
}

}  // namespace platform
