#include "platform/Wildcard.h"

#include "platform/Utf8Sequence.h"
#include <QChar>
#include <algorithm>
#include <vector>

namespace platform {
namespace {

// A byte that starts no valid UTF-8 sequence stands for itself, above every code point.
constexpr char32_t kStrayByte = 0x80000000;

// The character starting at `at` (s[at] exists): its code point, or kStrayByte | byte for a
// byte that starts no valid sequence (overlong forms, surrogates and cut sequences included),
// and its length in bytes.
size_t Decode(std::string_view s, size_t at, char32_t& out)
{
    const auto lead = static_cast<unsigned char>(s[at]);
    const size_t length = Utf8SequenceLength(s, at);
    if (length <= 1) {
        out = length == 1 ? char32_t(lead) : kStrayByte | lead;
        return 1;
    }
    char32_t code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (size_t i = 1; i < length; ++i) code = code << 6 | (static_cast<unsigned char>(s[at + i]) & 0x3F);
    out = code;
    return length;
}

// A name as characters: the folded character and the byte offset where each starts (with
// the name's length after the last).
struct Characters {
    std::vector<char32_t> keys;
    std::vector<size_t> starts;
};

void DecodeName(std::string_view name, Characters& out)
{
    out.keys.clear();
    out.starts.clear();
    for (size_t at = 0; at < name.size();) {
        char32_t c = 0;
        const size_t length = Decode(name, at, c);
        out.keys.push_back(UpperCase(c));
        out.starts.push_back(at);
        at += length;
    }
    out.starts.push_back(name.size());
}

// Only '*' and '?' remain: they all stand for nothing at the end of the name.
bool OnlyStarsAndQuestions(std::string_view rest)
{
    for (char c : rest)
        if (c != '*' && c != '?') return false;
    return true;
}

}  // namespace

char32_t UpperCaseBeyondAscii(char32_t c)
{
    if (c > 0x10FFFF) return c;
    return QChar::toUpper(c);
}

bool HasWildcards(std::string_view pattern)
{
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    if (pattern == "*") return true;
    // Kept per thread: directory searches match every name of a directory.
    thread_local Characters chars;
    thread_local std::vector<char> rows;
    DecodeName(name, chars);
    const std::vector<char32_t>& key = chars.keys;
    const size_t size = key.size();
    // '?' and '.' may cover nothing, so no single resume point is enough: track the set of
    // character positions reachable after each pattern character (two rows of n + 1 flags).
    rows.assign(2 * (size + 1), 0);
    char* cur = rows.data();
    char* next = cur + (size + 1);
    cur[0] = 1;
    size_t lastDot = std::string_view::npos;
    for (size_t m = 0; m < size; ++m)
        if (key[m] == '.') lastDot = m;
    bool starDotFree = false;  // the star just before could end the name without covering a dot
    char32_t previous = 0;
    for (size_t p = 0; p < pattern.size();) {
        char32_t c = 0;
        const size_t length = Decode(pattern, p, c);
        std::fill(next, next + size + 1, 0);
        bool any = false;
        if (c == '*') {
            char seen = 0;
            starDotFree = false;
            for (size_t m = 0; m <= size; ++m) {
                if (cur[m]) {
                    seen = 1;
                    if (lastDot == std::string_view::npos || m > lastDot) starDotFree = true;
                }
                next[m] = seen;
            }
            any = seen;
        } else if (c == '?') {
            for (size_t m = 0; m <= size; ++m) {
                if (!cur[m]) continue;
                if (m < size && key[m] != '.') next[m + 1] = 1;
                else next[m] = 1;  // at a '.' or the end it stands for nothing
                any = true;
            }
        } else {
            // A star right before the '.' stops at the name's last dot, so the '.' can stand
            // for nothing only when that star covered no dot ("*." is not "read.me").
            if (c == '.' && cur[size] && OnlyStarsAndQuestions(pattern.substr(p + length)) &&
                (previous != '*' || starDotFree))
                return true;
            const char32_t wanted = UpperCase(c);
            for (size_t m = 0; m < size; ++m) {
                if (cur[m] && key[m] == wanted) {
                    next[m + 1] = 1;
                    any = true;
                }
            }
        }
        if (!any) return false;
        std::swap(cur, next);
        previous = c;
        p += length;
    }
    return cur[size] != 0;
}

std::string WildcardEdit(std::string_view pattern, std::string_view name)
{
    Characters chars;
    DecodeName(name, chars);
    const std::vector<char32_t>& key = chars.keys;
    const size_t size = key.size();
    std::string out;
    out.reserve(pattern.size() + name.size());
    const auto copy = [&](size_t from, size_t to) {
        out.append(name.substr(chars.starts[from], chars.starts[to] - chars.starts[from]));
    };
    size_t n = 0;               // characters of the name used up
    bool tentativeDot = false;  // the last character written is a '.' the name did not have
    for (size_t p = 0; p < pattern.size();) {
        char32_t c = 0;
        const size_t length = Decode(pattern, p, c);
        const std::string_view text = pattern.substr(p, length);
        p += length;
        if (c == '*') {
            while (p < pattern.size() && pattern[p] == '*') ++p;
            size_t end = size;
            if (p < pattern.size() && pattern[p] != '?') {
                char32_t following = 0;
                Decode(pattern, p, following);
                const char32_t wanted = UpperCase(following);
                for (size_t i = size; i > n; --i) {
                    if (key[i - 1] == wanted) {
                        end = i - 1;
                        break;
                    }
                }
            }
            if (end > n) tentativeDot = false;
            copy(n, end);
            n = end;
        } else if (c == '?') {
            if (n < size && key[n] != '.') {
                copy(n, n + 1);
                ++n;
                tentativeDot = false;
            }
        } else if (c == '.') {
            size_t dot = n;
            while (dot < size && key[dot] != '.') ++dot;
            out.push_back('.');
            tentativeDot = dot == size;
            n = tentativeDot ? size : dot + 1;
        } else {
            out.append(text);
            tentativeDot = false;
            if (n < size) ++n;
        }
    }
    if (tentativeDot) out.pop_back();
    return out;
}

}  // namespace platform
