/*
 * Turns "points.face" strings into widget fonts and back, and fits file paths into window titles.
 * FitWindowText lends FitText a measure based on the window's font. FitText cuts the byte string
 * between UTF-8 characters, and bytes are decoded only for measuring and for the final title.
 */
#include "ui/WindowText.h"

#include "core/SetupRecord.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>

namespace ui {

QString DecodedName(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }
namespace {

constexpr int kTaskListTitleLength = 60;

bool IsContinuationByte(char c)
{
    // UTF-8 bytes after the first of a character have 10 as their top two bits.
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

bool SetPresFont(QWidget* window, const QString& text)
{
    if (window == nullptr || text.isEmpty()) return false;
    // The first dot separates the parts, so a face name may itself contain dots.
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
    // The point size sits in the upper 16 bits: 786432 gives 12.
    return QStringLiteral("%1.%2").arg(font.pointSize() >> 16).arg(QString::fromStdString(font.faceName()));
}

std::string FitText(const std::string& path, int windowWidth,
                    const std::function<int(const std::string&)>& measure)
{
    const auto width = [&](const std::string& text) { return measure(text) + 20; };

    // The tail starts at the separator before the last directory component.
    const size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    std::string directory = path.substr(0, nameStart);
    if (!directory.empty() && directory.back() == '/') directory.pop_back();
    // For "/usr/share/docs/a.txt" the tail is "/docs/a.txt". Without a second separator, as in
    // "docs/a.txt", the split falls near the middle, moved back to the start of a character.
    size_t tail = directory.rfind('/');
    if (tail == std::string::npos) {
        tail = path.size() / 2;
        while (tail > 0 && IsContinuationByte(path[tail])) --tail;
    }

    // A tail too wide to stand beside "..." and one letter loses characters from its front,
    // possibly all of them.
    const int room = windowWidth - width("...W");
    while (tail < path.size() && room < width(path.substr(tail))) tail = NextChar(path, tail);

    std::string text = path;
    size_t prefix = tail;
    // Starting from the whole path returns one that fits unchanged. Otherwise the prefix shrinks
    // by a character a round, and once it is empty the result stands even if still too wide.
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
    const std::string text = FitText(path, window->width(), [&](const std::string& s) {
        return metrics.horizontalAdvance(DecodedName(s));
    });
    window->setWindowTitle(DecodedName(text));
    return true;
}

void SetWindowTitle(QWidget* frame, const QString& text)
{
    if (frame == nullptr) return;
    frame->setWindowTitle(frame->isWindow() ? text.left(kTaskListTitleLength) : text);
}

}  // namespace ui
