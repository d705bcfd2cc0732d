/*
 * Checks dates and times with calendar arithmetic and plain range tests, each result depending on
 * the arguments alone.
 */
#include "ops/DateEntry.h"

namespace ops {

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    // 1900 divides by 100 but not by 400, so its February has 28 days; 2000 divides by 400 and
    // gets 29.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day, platform::YearRange years)
{
    // Month 13 has 0 days, so no day can pass and the month needs no test of its own.
    return year >= years.first && year <= years.last && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidTime(int hours, int minutes, int seconds)
{
    return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59 && seconds >= 0 && seconds <= 59;
}

bool IsValidDateTime(const platform::LocalDateTime& when, platform::YearRange years)
{
    return IsValidDate(when.year, when.month, when.day, years) && IsValidTime(when.hours, when.minutes, when.seconds);
}

bool SameToTheMinute(const platform::LocalDateTime& a, const platform::LocalDateTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hours == b.hours && a.minutes == b.minutes;
}

}  // namespace ops
