// Texts of the info bar's time and date fields, built from the national settings.
#pragma once
#include <string>

#include "platform/NationalSettings.h"

namespace core {

// "13:05" on the 24-hour clock; "12:05AM", " 1:05PM" style on the 12-hour clock (the AM/PM
// texts come from the settings and follow the minutes directly).
std::string FormatTimeOfDay(int hour, int minute, bool clock24,
                            const platform::NationalSettings& national);

// The date in the order named by the first character of national.dateOrder ('0' month-day-year,
// '1' day-month-year, '2' year-month-day), the year shown as its last two digits. Any other
// order gives `previous` back unchanged. year is the full year (1994, 2026).
std::string FormatDate(int day, int month, int year, const platform::NationalSettings& national,
                       const std::string& previous);

}  // namespace core
