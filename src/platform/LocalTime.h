// Local date and time of a file time, for display: entries keep the time in seconds since the
// epoch and derive these fields only where they are shown.
#pragma once
#include <cstdint>

namespace platform {

struct LocalDateTime {
    int year = 0, month = 0, day = 0;  // full year, 1-12, 1-31
    int hours = 0, minutes = 0, seconds = 0;
};

// The local time zone's reading of 'secondsSinceEpoch'. Safe on any thread; consecutive calls
// for times within the same hour reuse its zone offset instead of asking localtime_r again.
LocalDateTime ToLocalDateTime(int64_t secondsSinceEpoch);

// The other way (mktime): seconds since the epoch of a local date and time, the zone deciding
// whether summer time applies.
int64_t FromLocalDateTime(const LocalDateTime& local);

}  // namespace platform
