#include "platform/NationalSettings.h"

#include "platform/Profile.h"

#include <QLocale>
#include <optional>

namespace platform {

namespace {

// The field letters of a Qt date or time format, in order, with the first separator found
// between two fields. Quoted literals are skipped.
struct FormatShape {
    QString fields;       // one letter per field, e.g. "dMy"
    QString separator;    // first non-blank separator character, empty when there is none
};

FormatShape Analyse(const QString& format)
{
    FormatShape shape;
    bool quoted = false;
    QChar lastField;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        if (c.isLetter()) {
            if (c != lastField) shape.fields += c;
            lastField = c;
        } else if (!c.isSpace() && shape.separator.isEmpty() && !shape.fields.isEmpty()) {
            shape.separator = c;
        }
    }
    return shape;
}

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

NationalSettings NationalSettingsFromLocale(const QLocale& locale)
{
    NationalSettings settings;
    const FormatShape date = Analyse(locale.dateFormat(QLocale::ShortFormat));
    const FormatShape time = Analyse(locale.timeFormat(QLocale::ShortFormat));
    // A format without a punctuation separator (month names, blanks) still needs one for
    // numeric dates.
    settings.dateSeparator = date.separator.isEmpty() ? "/" : Utf8(date.separator);
    settings.timeSeparator = time.separator.isEmpty() ? ":" : Utf8(time.separator);
    settings.amText = Utf8(locale.amText());
    settings.pmText = Utf8(locale.pmText());
    settings.timeFormat = time.fields.contains(u'h') && !time.fields.contains(u'H') ? "0" : "1";

    const qsizetype day = date.fields.indexOf(u'd'), month = date.fields.indexOf(u'M'),
                    year = date.fields.indexOf(u'y');
    auto before = [](qsizetype a, qsizetype b) { return a >= 0 && (b < 0 || a < b); };
    if (before(year, day) && before(year, month)) settings.dateOrder = "2";
    else if (before(day, month)) settings.dateOrder = "1";
    else settings.dateOrder = "0";
    return settings;
}

NationalSettings ReadNationalSettings(const Profile& profile, const QLocale& locale)
{
    NationalSettings settings = NationalSettingsFromLocale(locale);
    const struct {
        const char* key;
        std::string NationalSettings::*field;
    } keys[] = {
        {"sDate", &NationalSettings::dateSeparator}, {"sTime", &NationalSettings::timeSeparator},
        {"s2359", &NationalSettings::pmText},        {"s1159", &NationalSettings::amText},
        {"iTime", &NationalSettings::timeFormat},    {"iDate", &NationalSettings::dateOrder},
    };
    for (const auto& entry : keys)
        if (std::optional<std::string> value = profile.queryString("PM_National", entry.key))
            settings.*entry.field = std::move(*value);
    return settings;
}

NationalSettings ReadNationalSettings(const Profile& profile)
{
    return ReadNationalSettings(profile, QLocale::system());
}

}  // namespace platform
