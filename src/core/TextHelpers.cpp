#include "core/TextHelpers.h"

#include <vector>

namespace core {
namespace {

// The last `count` bytes of `text`, starting on a character boundary so that the result is
// never a broken UTF-8 sequence at its start.
std::string TailOf(const std::string& text, size_t count)
{
    if (count >= text.size()) return text;
    size_t start = text.size() - count;
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    return text.substr(start);
}

// The length of the control character at `i` (C0, DEL, or C1 in its UTF-8 form), 0 for none.
size_t ControlLength(std::string_view text, size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return 1;
    if (c == 0xC2 && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9F) return 2;
    }
    return 0;
}

// One byte inside $'...'.
std::string EscapedByte(unsigned char c)
{
    static constexpr char kNamed[] = "abtnvfr";  // 7 to 13
    if (c >= 7 && c <= 13) return {'\\', kNamed[c - 7]};
    return {'\\', char('0' + (c >> 6)), char('0' + ((c >> 3) & 7)), char('0' + (c & 7))};
}

}  // namespace

std::string QuoteForTerminal(std::string_view name)
{
    bool control = false;
    for (size_t i = 0; i < name.size() && !control; ++i) control = ControlLength(name, i) > 0;
    if (!control) return std::string(name);
    std::string out = "'";
    bool escaping = false;  // inside a $'...' part
    for (size_t i = 0; i < name.size();) {
        if (const size_t length = ControlLength(name, i)) {
            if (!escaping) out += "'$'";
            escaping = true;
            for (size_t k = 0; k < length; ++k) out += EscapedByte(static_cast<unsigned char>(name[i + k]));
            i += length;
            continue;
        }
        if (escaping) out += "''";
        escaping = false;
        if (name[i] == '\'') out += "'\\''";
        else out += name[i];
        ++i;
    }
    return out + "'";
}

std::string AbbreviatePath(std::string source, size_t maximum)
{
    if (source.size() < maximum) return source;
    if (maximum == 0) return {};
    const size_t limit = maximum - 1;

    // A trailing separator would make the kept component empty.
    while (source.size() > 1 && source.back() == '/') source.pop_back();
    std::vector<std::string> components;
    size_t start = 0;
    for (size_t slash; (slash = source.find('/', start)) != std::string::npos; start = slash + 1)
        components.push_back(source.substr(start, slash - start));
    components.push_back(source.substr(start));
    const std::string& last = components.back();

    // Space left after `result` for the last component, counted as the system does.
    std::string result = components.front();
    const auto room = [&] { return static_cast<long>(maximum) - static_cast<long>(result.size()) - 1; };
    if (components.size() > 2) {
        result += "/.../";
        if (room() > static_cast<long>(last.size())) {
            result += last;
        } else {
            result += "...";
            if (room() + 2 > static_cast<long>(last.size()))
                result += last;
            else if (room() > 0)
                result += TailOf(last, static_cast<size_t>(room()));
        }
    } else if (components.size() == 2) {
        result += "/...";
        if (room() > 0) result += TailOf(last, static_cast<size_t>(room()));
    }

    // A first component too long for the limit (or a path without any separator): keep the
    // end of the path behind "..." so that the result still fits.
    if (components.size() == 1 || result.size() > limit) {
        if (limit <= 3) return TailOf(source, limit);
        return "..." + TailOf(source, limit - 3);
    }
    return result;
}

std::string AbbreviateWindowName(const std::string& name, size_t maximum)
{
    if (name.size() < maximum) return name;
    const size_t slash = name.rfind('/');
    // The last directory tells windows apart; the mask after it is kept whole when it leaves
    // the directory some room.
    constexpr size_t kDirectoryRoom = 12;
    if (slash == std::string::npos || slash == 0 || name.size() - slash + kDirectoryRoom > maximum)
        return AbbreviatePath(name, maximum);
    const std::string tail = name.substr(slash);
    return AbbreviatePath(name.substr(0, slash), maximum - tail.size()) + tail;
}

std::string FormatThousands(uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::string text;
    text.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

}  // namespace core
