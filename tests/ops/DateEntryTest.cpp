// The date and time fields of the Change Attribute dialog: real calendar dates, full years
// inside what the file system keeps, and the minute comparison of a date left as shown.
#include "ops/DateEntry.h"

#include <gtest/gtest.h>

namespace {

using platform::LocalDateTime;
using platform::YearRange;

constexpr YearRange kFat{1980, 2107};
constexpr YearRange kExt4{1902, 2445};
constexpr YearRange kAnyYear{};

TEST(DateEntryTest, DatesByCalendarAndYearRange)
{
    const struct Case {
        int year, month, day;
        YearRange years;
        bool valid;
    } cases[] = {
        {2024, 2, 29, kExt4, true},      // leap year
        {2023, 2, 29, kExt4, false},     // not one
        {2000, 2, 29, kExt4, true},      // divisible by 400
        {2100, 2, 29, kFat, false},      // divisible by 100 only
        {2026, 2, 28, kFat, true},
        {2026, 4, 31, kExt4, false},     // April has 30 days
        {2026, 12, 31, kExt4, true},
        {2026, 13, 1, kExt4, false},
        {2026, 0, 1, kExt4, false},
        {2026, 1, 0, kExt4, false},
        {2026, 1, 32, kExt4, false},
        {2031, 7, 15, kExt4, true},      // this century: the two-digit field could not say it
        {1975, 3, 2, kExt4, true},
        {1975, 3, 2, kFat, false},       // before FAT's first year
        {1979, 12, 31, kFat, false},
        {1980, 1, 1, kFat, true},
        {2107, 12, 31, kFat, true},
        {2108, 1, 1, kFat, false},       // after its last
        {1901, 12, 31, kExt4, false},
        {2446, 1, 1, kExt4, false},
        {9999, 12, 31, kAnyYear, true},
        {0, 1, 1, kAnyYear, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ops::IsValidDate(c.year, c.month, c.day, c.years), c.valid)
            << c.year << "-" << c.month << "-" << c.day << " in " << c.years.first << ".." << c.years.last;
}

TEST(DateEntryTest, TimesOfDay)
{
    const struct Case {
        int hours, minutes, seconds;
        bool valid;
    } cases[] = {
        {0, 0, 0, true}, {23, 59, 59, true}, {24, 0, 0, false}, {0, 60, 0, false},
        {0, 0, 60, false}, {-1, 0, 0, false}, {12, -1, 0, false}, {12, 0, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ops::IsValidTime(c.hours, c.minutes, c.seconds), c.valid) << c.hours << ":" << c.minutes << ":" << c.seconds;
    EXPECT_TRUE(ops::IsValidDateTime({2031, 7, 15, 13, 45, 59}, kExt4));
    EXPECT_FALSE(ops::IsValidDateTime({2031, 2, 29, 13, 45, 59}, kExt4));
    EXPECT_FALSE(ops::IsValidDateTime({2031, 7, 15, 13, 45, 60}, kExt4));
}

TEST(DateEntryTest, DateLeftAsShownComparesToTheMinute)
{
    const LocalDateTime shown{2026, 12, 24, 16, 30, 10};
    EXPECT_TRUE(ops::SameToTheMinute(shown, {2026, 12, 24, 16, 30, 58}));  // seconds do not count
    for (const LocalDateTime& other : {LocalDateTime{2027, 12, 24, 16, 30, 10}, LocalDateTime{2026, 11, 24, 16, 30, 10},
                                       LocalDateTime{2026, 12, 25, 16, 30, 10}, LocalDateTime{2026, 12, 24, 17, 30, 10},
                                       LocalDateTime{2026, 12, 24, 16, 31, 10}})
        EXPECT_FALSE(ops::SameToTheMinute(shown, other)) << other.year << "-" << other.month << "-" << other.day << " "
                                                         << other.hours << ":" << other.minutes;
}

}  // namespace
