#include "platform/Wildcard.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using platform::WildcardEdit;
using platform::WildcardMatch;

std::string Show(std::string_view s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) out.push_back(static_cast<char>(c));
        else out += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
    }
    return out;
}

TEST(PlatformWildcardTest, MatchTable)
{
    struct Case {
        std::string pattern, name;
        bool match;
    } cases[] = {
        {"*", "abc", true},
        {"*", ".hidden", true},
        {"*", "..", true},
        {"*", "name with spaces", true},
        {"*.*", "abc", true},  // no dot: the '.' stands for nothing at the end
        {"*.*", "a.b.c", true},
        {"*.*", ".profile", true},
        {"*.*", "abc.", true},
        {"*.*", ".", true},
        {"*.txt", "a.txt", true},
        {"*.txt", "A.TXT", true},
        {"*.TXT", "notes.txt", true},
        {"*.txt", "a.b.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "txt", false},
        {"*.txt", ".txt", true},
        {"a?c", "abc", true},
        {"a?c", "AxC", true},
        {"a?c", "ac", false},
        {"a?c", "a.c", false},  // '?' never covers a dot
        {"a?c", "abbc", false},
        {"?", "a", true},
        {"?", "ab", false},
        {"?", ".", false},
        {"??", "a", true},  // trailing '?' may stand for nothing
        {"????????.???", "ab.c", true},
        {"*a*b", "xaab", true},
        {"*a*b", "abxb", true},
        {"*a*b", "ba", false},
        {"*ab*", "xabyaz", true},
        {"*.", "readme", true},  // names without an extension
        {"*.", "read.me", false},
        {"abc", "ABC", true},
        {"abc", "abcd", false},
        {"abc", "ab", false},
        {"name with space*", "name with space.txt", true},
        {"*'*", "it's", true},
        {"*\"*", "say \"hi\"", true},
        {"*\n*", "line\nbreak", true},
        {"\xE9*", "\xE9t\xE9", true},
        {"\xE9*", "\xC9t\xE9", false},  // only ASCII letters fold
        {"*.\xFF", "bad.\xFF", true},
        {"*.\xFF", "bad.\xFE", false},
        {"*z", "abc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << Show(c.pattern) << " / " << Show(c.name);
}

TEST(PlatformWildcardTest, EditTable)
{
    struct Case {
        std::string pattern, name, result;
    } cases[] = {
        {"*", "any.thing", "any.thing"},
        {"*.*", "abc", "abc"},  // the '.' found no dot and ends the result: dropped
        {"*.*", "abc.", "abc."},
        {"*.*", "a.b.c", "a.b.c"},
        {"*.bak", "a.b.txt", "a.b.bak"},
        {"*.txt", "readme", "readme.txt"},
        {"?.txt", "ab.txt", "a.txt"},
        {"x?z", "abc", "xbz"},
        {"new*", "file", "newe"},  // literals replace characters of the name
        {"*.", "read.me", "read."},
        {"a?c", "a.c", "ac"},
        {"*ab*", "xabyaz", "xabyab"},
        {"a*", "", "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardEdit(c.pattern, c.name), c.result) << Show(c.pattern) << " / " << Show(c.name);
}

// Exhaustive reference: every split a star could take.
bool ReferenceMatch(std::string_view p, std::string_view n)
{
    if (p.empty()) return n.empty();
    const char c = p[0];
    if (c == '*') {
        for (size_t k = 0; k <= n.size(); ++k) {
            // "*." never lets the '.' stand for nothing after a dot the star covered.
            if (k == n.size() && p.size() > 1 && p[1] == '.' && n.find('.') != std::string_view::npos) continue;
            if (ReferenceMatch(p.substr(1), n.substr(k))) return true;
        }
        return false;
    }
    if (c == '?') return ReferenceMatch(p.substr(1), !n.empty() && n[0] != '.' ? n.substr(1) : n);
    if (c == '.' && n.empty()) return p.substr(1).find_first_not_of("*?") == std::string_view::npos;
    if (n.empty()) return false;
    const auto fold = [](char x) { return x >= 'a' && x <= 'z' ? char(x - 32) : x; };
    return fold(c) == fold(n[0]) && ReferenceMatch(p.substr(1), n.substr(1));
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

TEST(PlatformWildcardTest, AgreesWithExhaustiveSearchAndWithTheEdit)
{
    std::mt19937 rng(7);
    const std::string patternChars = "ab.*?A";
    const std::string nameChars = "abB.";
    for (int i = 0; i < 50000; ++i) {
        std::string p, n;
        for (size_t k = rng() % 7; k > 0; --k) p.push_back(patternChars[rng() % patternChars.size()]);
        for (size_t k = 1 + rng() % 6; k > 0; --k) n.push_back(nameChars[rng() % nameChars.size()]);
        const bool match = WildcardMatch(p, n);
        ASSERT_EQ(match, ReferenceMatch(p, n)) << p << " / " << n;
        // A name that the edit reproduces is always matched (the filter's view of it).
        if (SameIgnoringCase(WildcardEdit(p, n), n)) ASSERT_TRUE(match) << p << " / " << n;
    }
}

}  // namespace
