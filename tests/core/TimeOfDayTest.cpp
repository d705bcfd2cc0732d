/*
 * Checks the texts that core::FormatTimeOfDay and core::FormatDate build from national settings,
 * comparing them with literal strings, blanks included. National fills a settings object with a
 * chosen date order and separator, and most tests run a table of cases through it.
 */
#include <gtest/gtest.h>

#include "core/TimeOfDay.h"

using platform::NationalSettings;

namespace {

NationalSettings National(std::string dateOrder, std::string dateSep = "/")
{
    NationalSettings n;
    n.dateSeparator = std::move(dateSep);
    n.timeSeparator = ":";
    n.amText = "AM";
    n.pmText = "PM";
    n.dateOrder = std::move(dateOrder);
    return n;
}

struct TimeCase {
    int hour, minute;
    bool clock24;
    const char* expected;
};

TEST(TimeOfDay, FormatsBothClocks)
{
    const NationalSettings n = National("0");
    // Hour 0 reads 12 with the AM text, hour 12 stays 12 with the PM text and 13 becomes 1. A
    // one-digit hour is padded with a blank on both clocks, while minutes keep two digits.
    const TimeCase cases[] = {
        {0, 5, false, "12:05AM"},  {1, 5, false, " 1:05AM"},  {11, 59, false, "11:59AM"},
        {12, 0, false, "12:00PM"}, {13, 5, false, " 1:05PM"}, {23, 59, false, "11:59PM"},
        {0, 5, true, " 0:05"},     {9, 7, true, " 9:07"},     {13, 5, true, "13:05"},
    };
    for (const TimeCase& c : cases)
        EXPECT_EQ(core::FormatTimeOfDay(c.hour, c.minute, c.clock24, n), c.expected)
            << c.hour << ":" << c.minute << " clock24=" << c.clock24;
}

TEST(TimeOfDay, UsesNationalSeparatorAndTexts)
{
    NationalSettings n = National("1");
    n.timeSeparator = ".";
    // The blank is part of the text: 13:05 becomes " 1" + "." + "05" + " nachm.".
    n.amText = " vorm.";
    n.pmText = " nachm.";
    EXPECT_EQ(core::FormatTimeOfDay(13, 5, false, n), " 1.05 nachm.");
    EXPECT_EQ(core::FormatTimeOfDay(0, 0, false, n), "12.00 vorm.");
    EXPECT_EQ(core::FormatTimeOfDay(23, 45, true, n), "23.45");
}

struct DateCase {
    const char* order;
    const char* sep;
    int day, month, year;
    const char* expected;
};

TEST(TimeOfDay, FormatsDateInEachOrder)
{
    // The first field is padded with a blank, the others with a zero, and the year keeps two
    // digits, so 2000 gives 00. "1X" formats like "1".
    const DateCase cases[] = {
        {"1", ".", 3, 3, 1994, " 3.03.94"},     {"0", "/", 3, 3, 1994, " 3/03/94"},
        {"2", "-", 3, 3, 1994, "94-03-03"},     {"0", "/", 14, 12, 1994, "12/14/94"},
        {"1", ".", 31, 12, 2026, "31.12.26"},   {"0", "/", 1, 1, 2000, " 1/01/00"},
        {"2", ".", 9, 11, 2005, "05.11.09"},    {"1X", ".", 3, 3, 2026, " 3.03.26"},
    };
    for (const DateCase& c : cases)
        EXPECT_EQ(core::FormatDate(c.day, c.month, c.year, National(c.order, c.sep), "old"),
                  c.expected)
            << c.order << " " << c.day << "." << c.month << "." << c.year;
}

TEST(TimeOfDay, UnknownDateOrderKeepsPreviousText)
{
    for (const char* order : {"3", "", "x"})
        EXPECT_EQ(core::FormatDate(3, 3, 1994, National(order), " 2/02/94"), " 2/02/94") << order;
}

}  // namespace
