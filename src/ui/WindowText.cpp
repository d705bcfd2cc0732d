/*
 * Turns file names into displayable text and fits paths and titles to their windows. Paths stay
 * byte strings while they are shortened, and become QString only for measuring and for the final
 * title, so cuts are made between UTF-8 characters and widths are those of the text really shown.
 * The font functions convert between "points.face" text and Qt fonts.
 */
#include "ui/WindowText.h"

#include "core/SetupRecord.h"
#include "platform/Utf8Sequence.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>

namespace ui {

QString DecodedName(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

// Copies runs of plain characters in one go and replaces the bytes between them: "a", newline, "b"
// flushes "a", appends U+240A, moves the run to index 2, and the last flush adds "b".
QString ShownName(const std::string& bytes)
{
    QString text;
    size_t run = 0;  // start of the characters not yet appended, shown as they are
    const auto flush = [&](size_t end) {
        if (end > run) text += QString::fromUtf8(bytes.data() + run, qsizetype(end - run));
    };
    for (size_t at = 0; at < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[at]);
        const size_t length = platform::Utf8SequenceLength(bytes, at);
        if (length != 0 && lead >= 0x20 && lead != 0x7F) {
            at += length;
            continue;
        }
        flush(at);
        if (length == 0)
            text += QStringLiteral("\\x") + QString::number(lead, 16).toUpper();  // 80..FF: two digits
        else  // the control pictures: U+2400 + the code, U+2421 for DEL
            text += QChar(char16_t(lead == 0x7F ? 0x2421 : 0x2400 + lead));
        run = ++at;
    }
    // Each replacement leaves the run at 1 or more, so 0 means nothing was replaced.
    if (run == 0) return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));  // nothing to show otherwise
    flush(bytes.size());
    return text;
}

namespace {

constexpr int kTaskListTitleLength = 60;

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Index of the character after the one at `i` (UTF-8 aware, any bytes accepted).
size_t NextChar(const std::string& s, size_t i)
{
    if (i >= s.size()) return s.size();
    ++i;
    while (i < s.size() && IsContinuationByte(s[i])) ++i;
    return i;
}

size_t PreviousChar(const std::string& s, size_t i)
{
    if (i == 0) return 0;
    --i;
    while (i > 0 && IsContinuationByte(s[i])) --i;
    return i;
}

}  // namespace

QString MapFaceName(const QString& face)
{
    if (face.compare(QLatin1String("Helv"), Qt::CaseInsensitive) == 0)
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return face;
}

// Everything is checked before the font is touched, so a false return leaves the widget as it was.
// The first dot splits the text; a face name may contain further ones.
bool SetPresFont(QWidget* window, const QString& text)
{
    if (window == nullptr || text.isEmpty()) return false;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot <= 0) return false;
    bool ok = false;
    const int points = text.left(dot).toInt(&ok);
    const QString face = text.mid(dot + 1).trimmed();
    if (!ok || points <= 0 || face.isEmpty()) return false;
    QFont font = window->font();
    font.setFamily(MapFaceName(face));
    font.setPointSize(points);
    window->setFont(font);
    return true;
}

QString PresFontText(const core::FontDialog& font)
{
    // The point size sits in the upper 16 bits: 12 << 16 gives "12".
    return QStringLiteral("%1.%2").arg(font.pointSize() >> 16).arg(QString::fromStdString(font.faceName()));
}

// First fixes the tail to keep, then drops characters before it until the text fits. With
// "/home/user/docs/a.txt" the tail is "/docs/a.txt". A prefix that runs out ends the loop, even if
// the text is still too wide.
std::string FitText(const std::string& path, int windowWidth,
                    const std::function<int(const std::string&)>& measure)
{
    const auto width = [&](const std::string& text) { return measure(text) + 20; };

    // The tail starts at the separator before the last directory component.
    const size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    std::string directory = path.substr(0, nameStart);
    if (!directory.empty() && directory.back() == '/') directory.pop_back();
    size_t tail = directory.rfind('/');
    if (tail == std::string::npos) {
        // No separator left, as with "/a.txt": the tail starts at the middle, moved back to the
        // start of a character.
        tail = path.size() / 2;
        while (tail > 0 && IsContinuationByte(path[tail])) --tail;
    }

    const int room = windowWidth - width("...W");
    while (tail < path.size() && room < width(path.substr(tail))) tail = NextChar(path, tail);

    std::string text = path;
    size_t prefix = tail;
    while (prefix > 0 && width(text) > windowWidth) {
        prefix = PreviousChar(path, prefix);
        text = path.substr(0, prefix) + "..." + path.substr(tail);
    }
    return text;
}

bool FitWindowText(QWidget* window, const std::string& path)
{
    if (window == nullptr || window->width() <= 0) return false;
    const QFontMetrics metrics(window->font());
    // Measured as shown, since a replaced byte such as \xFF takes four characters.
    const std::string text = FitText(path, window->width(), [&](const std::string& s) {
        return metrics.horizontalAdvance(ShownName(s));
    });
    window->setWindowTitle(ShownName(text));
    return true;
}

void SetWindowTitle(QWidget* frame, const QString& text)
{
    if (frame == nullptr) return;
    frame->setWindowTitle(frame->isWindow() ? text.left(kTaskListTitleLength) : text);
}

}  // namespace ui
