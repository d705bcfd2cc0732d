#include "platform/Wildcard.h"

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
    // Every element other than '*' matches deterministically from a given position, so one
    // resume point is enough: on a mismatch the latest star absorbs one more character.
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    for (;;) {
        if (p < pattern.size()) {
            const char c = pattern[p];
            if (c == '*') {
                starP = ++p;
                starN = n;
                continue;
            }
            if (c == '?') {
                if (n < name.size() && name[n] != '.') ++n;  // else it stands for nothing
                ++p;
                continue;
            }
            if (c == '.' && n == name.size() && OnlyStarsAndQuestions(pattern.substr(p + 1)))
                return true;
            if (n < name.size() && SameChar(c, name[n])) {
                ++p;
                ++n;
                continue;
            }
        } else if (n == name.size()) {
            return true;
        }
        if (starP == std::string_view::npos || starN >= name.size()) return false;
        p = starP;
        n = ++starN;
    }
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
