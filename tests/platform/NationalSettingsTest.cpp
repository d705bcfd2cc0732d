/*
 * Checks how date and time punctuation, the AM and PM texts, the clock format and the date order
 * are derived from a QLocale, and how profile keys replace them. The first test passes locales
 * straight to the conversion. The second puts a system file and a user file behind one Profile, so
 * a value is looked up in the user file, then in the system file, and comes from the locale when
 * neither has the key.
 */
#include "platform/NationalSettings.h"
#include "platform/Profile.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::NationalSettings;

namespace {

TEST(PlatformNationalSettingsTest, DerivedFromLocaleFormats)
{
    // The expected strings hold digits: timeFormat is "0" for a 12-hour and "1" for a 24-hour
    // clock; dateOrder is "0" for month first, "1" for day first and "2" for year first.
    struct Case {
        const char* locale;
        const char* dateSeparator;
        const char* timeSeparator;
        const char* timeFormat;
        const char* dateOrder;
    } cases[] = {
        {"en_US", "/", ":", "0", "0"},  // M/d/yy, h:mm AP
        {"de_DE", ".", ":", "1", "1"},  // dd.MM.yy, HH:mm
        {"sv_SE", "-", ":", "1", "2"},  // yyyy-MM-dd
        {"ko_KR", ".", ":", "0", "2"},  // yy. M. d., AP h:mm
        {"C", "/", ":", "1", "1"},      // d MMM yyyy: no punctuation, numeric dates still need one
    };
    for (const Case& c : cases) {
        const NationalSettings s = platform::NationalSettingsFromLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(s.dateSeparator, c.dateSeparator) << c.locale;
        EXPECT_EQ(s.timeSeparator, c.timeSeparator) << c.locale;
        EXPECT_EQ(s.timeFormat, c.timeFormat) << c.locale;
        EXPECT_EQ(s.dateOrder, c.dateOrder) << c.locale;
    }
    const NationalSettings us = platform::NationalSettingsFromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.amText, "AM");
    EXPECT_EQ(us.pmText, "PM");
    const NationalSettings sv = platform::NationalSettingsFromLocale(QLocale(QLocale::Swedish, QLocale::Sweden));
    // Compared with Qt's own answer instead of a literal, so the check holds whatever Swedish text
    // the installed locale data contains.
    EXPECT_EQ(sv.amText, QLocale(QLocale::Swedish, QLocale::Sweden).amText().toStdString());
}

TEST(PlatformNationalSettingsTest, ProfileKeysOverrideEachValue)
{
    QTemporaryDir dir;
    const std::string system = QFile::encodeName(dir.filePath("system.ini")).toStdString();
    {
        // The inner block destroys the QFile, which flushes and closes it before the Profile below
        // reads the same path.
        QFile file(QFile::decodeName(system.c_str()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[PM_National]\nsDate=-\niDate=2\ns1159=vorm\n");
    }
    platform::Profile profile(QFile::encodeName(dir.filePath("user.ini")).toStdString(), {system});
    ASSERT_TRUE(profile.writeString("PM_National", "sTime", "."));
    ASSERT_TRUE(profile.writeString("PM_National", "s2359", "nachm"));
    ASSERT_TRUE(profile.writeString("PM_National", "iTime", "1"));
    ASSERT_TRUE(profile.writeString("PM_National", "iDate", "1"));  // the user's value wins

    // The en_US fallbacks would be "/", ":", "AM", "PM", "0" and "0", so none of the six expected
    // values can come from the locale. iDate is in both files, 2 in the system file and 1 in the
    // user file.
    const NationalSettings s = platform::ReadNationalSettings(profile, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(s.dateSeparator, "-");
    EXPECT_EQ(s.timeSeparator, ".");
    EXPECT_EQ(s.pmText, "nachm");
    EXPECT_EQ(s.amText, "vorm");
    EXPECT_EQ(s.timeFormat, "1");
    EXPECT_EQ(s.dateOrder, "1");

    // No keys at all: the locale's values.
    platform::Profile empty(QFile::encodeName(dir.filePath("none.ini")).toStdString());
    const NationalSettings plain = platform::ReadNationalSettings(empty, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(plain.dateSeparator, "/");
    EXPECT_EQ(plain.timeFormat, "0");
}

}  // namespace
