#include "ops/Rename.h"

#include "core/TextHelpers.h"
#include "platform/PathText.h"
#include "shell/OperationMessages.h"
#include "ui/WindowText.h"

#include <QFile>
#include <vector>

namespace ops {

namespace {

// Length of the valid UTF-8 sequence at `i` (0: the byte there starts none), with the same
// limits as the decoder: no overlong forms, no surrogates, nothing above U+10FFFF.
size_t Utf8SequenceLength(const std::string& s, size_t i)
{
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > s.size()) return 0;
    if (at(i + 1) < low || at(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return length;
}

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
        const size_t n = std::max<size_t>(1, Utf8SequenceLength(bytes, i));
        Unit u{bytes.substr(i, n), ui::DecodedName(bytes.substr(i, n))};
        joined += u.text;
        units.push_back(std::move(u));
        i += n;
    }
    if (joined != ui::DecodedName(bytes)) units.clear();
    return units;
}

std::string Encoded(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace

std::string EditedBytes(const std::string& shownBytes, const QString& newText)
{
    if (newText == ui::DecodedName(shownBytes)) return shownBytes;
    const std::vector<Unit> units = ShownUnits(shownBytes);
    if (units.empty()) return Encoded(newText);
    size_t head = 0;
    qsizetype from = 0;
    while (head < units.size() && QStringView(newText).mid(from).startsWith(units[head].text))
        from += units[head++].text.size();
    size_t tail = units.size();
    qsizetype to = newText.size();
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
        target.refreshWindow = target.path.back() != '/';
        target.path = platform::StripTrailingSlashes(std::move(target.path));
    }
    return target;
}

bool AttributeTextAccepted(const QString& text) { return text.size() == 4 && text.front().isLetter(); }

std::string EditResultMessage(const std::string& verb, const std::string& from, const std::string& to)
{
    return verb + core::AbbreviatePath(from, shell::kMessagePathMaximum) + " to " +
           core::AbbreviatePath(to, shell::kMessagePathMaximum);
}

std::optional<std::string> PathAfterMove(const std::string& path, const std::string& from, const std::string& to)
{
    if (path == from) return to;
    const std::string prefix = platform::WithTrailingSlash(from);
    if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return platform::JoinPath(to, path.substr(prefix.size()));
}

}  // namespace ops
