#include "platform/Wildcard.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

inline unsigned char Fold(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

inline bool SameChar(char a, char b)
{
    return Fold(static_cast<unsigned char>(a)) == Fold(static_cast<unsigned char>(b));
}

// Only '*' and '?' remain: they all stand for nothing at the end of the name.
bool OnlyStarsAndQuestions(std::string_view rest)
{
    for (char c : rest)
        if (c != '*' && c != '?') return false;
    return true;
}

}  // namespace

bool HasWildcards(std::string_view pattern)
{
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    if (pattern == "*") return true;
    // '?' and '.' may cover nothing, so no single resume point is enough: track the set of
    // name positions reachable after each pattern character (two rows of n + 1 flags).
    const size_t size = name.size();
    char small[2 * 512];
    std::vector<char> large;
    char* cur = small;
    if (size + 1 > 512) {
        large.assign(2 * (size + 1), 0);
        cur = large.data();
    }
    char* next = cur + (size + 1);
    std::fill(cur, cur + size + 1, 0);
    cur[0] = 1;
    const size_t lastDot = name.rfind('.');
    bool starDotFree = false;  // the star just before could end the name without covering a dot
    for (size_t p = 0; p < pattern.size(); ++p) {
        const char c = pattern[p];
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
                if (m < size && name[m] != '.') next[m + 1] = 1;
                else next[m] = 1;  // at a '.' or the end it stands for nothing
                any = true;
            }
        } else {
            // A star right before the '.' stops at the name's last dot, so the '.' can stand
            // for nothing only when that star covered no dot ("*." is not "read.me").
            if (c == '.' && cur[size] && OnlyStarsAndQuestions(pattern.substr(p + 1)) &&
                (p == 0 || pattern[p - 1] != '*' || starDotFree))
                return true;
            for (size_t m = 0; m < size; ++m) {
                if (cur[m] && SameChar(c, name[m])) {
                    next[m + 1] = 1;
                    any = true;
                }
            }
        }
        if (!any) return false;
        std::swap(cur, next);
    }
    return cur[size] != 0;
}

std::string WildcardEdit(std::string_view pattern, std::string_view name)
{
    std::string out;
    out.reserve(pattern.size() + name.size());
    size_t n = 0;
    bool tentativeDot = false;  // the last character written is a '.' the name did not have
    for (size_t p = 0; p < pattern.size(); ++p) {
        const char c = pattern[p];
        if (c == '*') {
            while (p + 1 < pattern.size() && pattern[p + 1] == '*') ++p;
            size_t end = name.size();
            if (p + 1 < pattern.size() && pattern[p + 1] != '?') {
                const char next = pattern[p + 1];
                for (size_t i = name.size(); i > n; --i) {
                    if (SameChar(name[i - 1], next)) {
                        end = i - 1;
                        break;
                    }
                }
            }
            if (end > n) tentativeDot = false;
            out.append(name.substr(n, end - n));
            n = end;
        } else if (c == '?') {
            if (n < name.size() && name[n] != '.') {
                out.push_back(name[n++]);
                tentativeDot = false;
            }
        } else if (c == '.') {
            const size_t dot = name.find('.', n);
            out.push_back('.');
            tentativeDot = dot == std::string_view::npos;
            n = tentativeDot ? name.size() : dot + 1;
        } else {
            out.push_back(c);
            tentativeDot = false;
            if (n < name.size()) ++n;
        }
    }
    if (tentativeDot) out.pop_back();
    return out;
}

}  // namespace platform
