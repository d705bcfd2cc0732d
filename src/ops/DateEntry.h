// The rules of the Change Attribute dialog's date and time fields: full years over what the
// file system keeps, days as the month has them.
#pragma once
#include "platform/FileAttributes.h"
#include "platform/LocalTime.h"

namespace ops {

// 28 to 31 by the Gregorian calendar; 0 for a month outside 1-12.
int DaysInMonth(int year, int month);

// A real calendar date inside `years`, and a time of day of 0-23, 0-59, 0-59.
bool IsValidDate(int year, int month, int day, platform::YearRange years);
bool IsValidTime(int hours, int minutes, int seconds);
bool IsValidDateTime(const platform::LocalDateTime& when, platform::YearRange years);

// The pass's test for a date left as shown: year, month, day, hours and minutes agree
// (seconds are not compared).
bool SameToTheMinute(const platform::LocalDateTime& a, const platform::LocalDateTime& b);

}  // namespace ops
