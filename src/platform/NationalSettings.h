// The user's date and time conventions: taken from the locale, each value overridable by the
// profile's "PM_National" keys (sDate, sTime, s2359, s1159, iTime, iDate).
#pragma once
#include <string>

class QLocale;

namespace platform {

class Profile;

struct NationalSettings {
    std::string dateSeparator;  // sDate, e.g. "/" or "."
    std::string timeSeparator;  // sTime, e.g. ":"
    std::string pmText;         // s2359, text after afternoon times on the 12-hour clock
    std::string amText;         // s1159, text after morning times
    std::string timeFormat;     // iTime raw: "1" = 24-hour clock, "0" = 12-hour clock
    std::string dateOrder;      // iDate raw: first char '0' month-day-year, '1' day-month-year, '2' year-month-day
};

// Reads the settings: locale first, then any "PM_National" key present in the profile wins.
NationalSettings ReadNationalSettings(const Profile& profile);
// The same from a given locale instead of the system's.
NationalSettings ReadNationalSettings(const Profile& profile, const QLocale& locale);
// The locale's values alone.
NationalSettings NationalSettingsFromLocale(const QLocale& locale);

}  // namespace platform
