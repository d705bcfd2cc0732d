/*
 * Joins numbers with the separators of the national settings into a time or a date. The leading
 * hour, day or month is padded with a space and the parts after it with a zero, so the text keeps
 * its width while the values change. Nothing is stored between calls.
 */
#include "core/TimeOfDay.h"

#include <cstdio>

namespace core {
namespace {

// "%2d": right-aligned in two columns.
std::string Padded(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%2d", value);
    return buffer;
}

// "%02d": two digits with a leading zero.
std::string TwoDigits(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

}  // namespace

std::string FormatTimeOfDay(int hour, int minute, bool clock24,
                            const platform::NationalSettings& national)
{
    const std::string& sep = national.timeSeparator;
    if (clock24) return Padded(hour) + sep + TwoDigits(minute);
    const bool afternoon = hour >= 12;
    // Hours 0 and 12 both leave 0 and are shown as 12: hour 0 gives 12 with the AM text, 12 gives
    // 12 with the PM text, 13 gives 1.
    int shown = hour % 12;
    if (shown == 0) shown = 12;
    return Padded(shown) + sep + TwoDigits(minute) + (afternoon ? national.pmText : national.amText);
}

std::string FormatDate(int day, int month, int year, const platform::NationalSettings& national,
                       const std::string& previous)
{
    if (national.dateOrder.empty()) return previous;
    const std::string& sep = national.dateSeparator;
    // Always two digits for the year, even in the leading position: 2000 reads "00", not " 0".
    const std::string yy = TwoDigits(((year % 100) + 100) % 100);
    switch (national.dateOrder[0]) {
    case '0': return Padded(month) + sep + TwoDigits(day) + sep + yy;
    case '1': return Padded(day) + sep + TwoDigits(month) + sep + yy;
    case '2': return yy + sep + TwoDigits(month) + sep + TwoDigits(day);
    default: return previous;
    }
}

}  // namespace core
