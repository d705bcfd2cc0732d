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

}  // namespace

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
