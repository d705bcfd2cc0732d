#include "platform/LocalTime.h"

#include <ctime>

namespace platform {
namespace {

// localtime_r takes a lock and walks the zone rules per call. Times shown or listed together
// are mostly close together, so the zone offset found for an hour is reused for every time in
// that hour, once both ends of the hour agree on it (no change of offset inside).
class LocalTimeCache {
public:
    LocalDateTime convert(time_t t)
    {
        const time_t slot = FloorDiv(t, kSlot) * kSlot;
        if (!valid_ || slot != slot_) {
            valid_ = false;
            struct tm first {}, last {};
            const time_t end = slot + kSlot - 1;
            if (localtime_r(&slot, &first) == nullptr || localtime_r(&end, &last) == nullptr ||
                first.tm_gmtoff != last.tm_gmtoff) {
                struct tm tm {};
                if (localtime_r(&t, &tm) == nullptr) tm = {};
                return Fill(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
            }
            slot_ = slot;
            offset_ = first.tm_gmtoff;
            valid_ = true;
        }
        const time_t local = t + offset_;
        const time_t days = FloorDiv(local, 86400);
        int year, month, day;
        CivilFromDays(days, year, month, day);
        return Fill(year, month, day, static_cast<int>(local - days * 86400));
    }

private:
    static constexpr time_t kSlot = 3600;

    static time_t FloorDiv(time_t a, time_t b) { return a / b - (a % b < 0 ? 1 : 0); }

    static LocalDateTime Fill(int year, int month, int day, int secondOfDay)
    {
        return {year, month, day, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60};
    }

    // Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
    static void CivilFromDays(time_t z, int& year, int& month, int& day)
    {
        z += 719468;
        const time_t era = (z >= 0 ? z : z - 146096) / 146097;
        const time_t doe = z - era * 146097;
        const time_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const time_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const time_t mp = (5 * doy + 2) / 153;
        day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    }

    bool valid_ = false;
    time_t slot_ = 0;
    long offset_ = 0;
};

}  // namespace

LocalDateTime ToLocalDateTime(int64_t secondsSinceEpoch)
{
    thread_local LocalTimeCache cache;
    return cache.convert(static_cast<time_t>(secondsSinceEpoch));
}

int64_t FromLocalDateTime(const LocalDateTime& local)
{
    struct tm tm {};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hours;
    tm.tm_min = local.minutes;
    tm.tm_sec = local.seconds;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&tm));
}

}  // namespace platform
