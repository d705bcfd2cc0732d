/*
 * Turns a name edited in place back into file name bytes, works out the path it leads to and words
 * the result message. The shown text is cut into characters paired with their bytes, so that
 * untouched parts keep bytes that could not be encoded back from the text. The new bytes then feed
 * the target path.
 */
#include "ops/Rename.h"

#include "core/TextHelpers.h"
#include "platform/PathText.h"
#include "platform/Utf8Sequence.h"
#include "shell/OperationMessages.h"
#include "ui/WindowText.h"

#include <QFile>
#include <vector>

namespace ops {

namespace {

struct Unit {
    std::string bytes;
    QString text;
};

// The bytes cut into characters (an invalid byte alone), each with the text it shows as;
// empty when the pieces do not show as the whole does.
std::vector<Unit> ShownUnits(const std::string& bytes)
{
    std::vector<Unit> units;
    QString joined;
    for (size_t i = 0; i < bytes.size();) {
        // At least one byte is taken, so the loop moves on even where no valid sequence starts.
        const size_t n = std::max<size_t>(1, platform::Utf8SequenceLength(bytes, i));
        Unit u{bytes.substr(i, n), ui::ShownName(bytes.substr(i, n))};
        joined += u.text;
        units.push_back(std::move(u));
        i += n;
    }
    if (joined != ui::ShownName(bytes)) units.clear();
    return units;
}

std::string Encoded(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace

// With bytes a, 0xFF, b shown and b changed to c, the head keeps a and 0xFF and only c is encoded.
std::string EditedBytes(const std::string& shownBytes, const QString& newText)
{
    if (newText == ui::ShownName(shownBytes)) return shownBytes;
    const std::vector<Unit> units = ShownUnits(shownBytes);
    if (units.empty()) return Encoded(newText);
    size_t head = 0;
    qsizetype from = 0;
    while (head < units.size() && QStringView(newText).mid(from).startsWith(units[head].text))
        from += units[head++].text.size();
    size_t tail = units.size();
    qsizetype to = newText.size();
    // The tail may not reach into text the head has claimed: cutting "aa" to "a" would otherwise
    // match that one letter twice and give "aa" back.
    while (tail > head && to - units[tail - 1].text.size() >= from &&
           QStringView(newText).left(to).endsWith(units[tail - 1].text))
        to -= units[--tail].text.size();
    std::string result;
    for (size_t i = 0; i < head; ++i) result += units[i].bytes;
    result += Encoded(newText.mid(from, to - from));
    for (size_t i = tail; i < units.size(); ++i) result += units[i].bytes;
    return result;
}

std::optional<EditTarget> EditTargetPath(const std::string& fullPath, bool directory, bool shownAsPath,
                                         const std::string& newBytes)
{
    if (newBytes.empty()) return std::nullopt;
    EditTarget target;
    target.path = shownAsPath ? newBytes : platform::JoinPath(platform::ParentDirectory(fullPath), newBytes);
    if (directory) {
        // Read before the slash is stripped on the next line.
        target.refreshWindow = target.path.back() != '/';
        target.path = platform::StripTrailingSlashes(std::move(target.path));
    }
    return target;
}

// The length test comes first, so front() is never called on an empty text.
bool AttributeTextAccepted(const QString& text) { return text.size() == 4 && text.front().isLetter(); }

// `verb` brings its own trailing space.
std::string EditResultMessage(const std::string& verb, const std::string& from, const std::string& to)
{
    return verb + core::AbbreviatePath(from, shell::kMessagePathMaximum) + " to " +
           core::AbbreviatePath(to, shell::kMessagePathMaximum);
}

}  // namespace ops
