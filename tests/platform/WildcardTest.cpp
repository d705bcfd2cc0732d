#include "platform/Wildcard.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>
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
        {"\xE9*", "\xC9t\xE9", false},  // stray bytes (not UTF-8) compare exactly
        {"?.txt", "\xC3\xA9.txt", true},  // '?' covers a whole character
        {"?.txt", "\xE2\x82\xAC.txt", true},
        {"?", "\xF0\x9F\x98\x80", true},
        {"a?c", "a\xC3\xA9\xC3\xA9" "c", false},
        {"?", "\xFF", true},  // a stray byte is one character
        {"?", "\xC3", true},  // so is a cut sequence
        {"?x", "\xE2\x82x", false},
        {"??x", "\xE2\x82x", true},
        {"?x", "\xED\xA0\x80x", false},  // an encoded surrogate is three stray bytes
        {"?", "\xC0\xAF", false},         // an overlong form is two
        {"\xC3\xA9*", "\xC3\x89t\xC3\xA9", true},  // letters beyond ASCII fold
        {"*.\xD0\xB4\xD0\xBE\xD0\xBA", "file.\xD0\x94\xD0\x9E\xD0\x9A", true},
        {"\xC4\xB1*", "Index", true},  // to upper case: dotless i is I
        {"\xC3\xA9*", "\xC3\x8At\xC3\xA9", false},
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
        {"?.txt", "\xC3\xA9t.doc", "\xC3\xA9.txt"},
        {"x?z", "\xC3\xA9\xC3\xA8\xC3\xAA", "x\xC3\xA8z"},  // a literal replaces one character
        {"*\xC3\xA9", "a\xC3\x89" "b\xC3\x89" "c", "a\xC3\x89" "b\xC3\xA9"},
        {"?", "\xFF\xFE", "\xFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardEdit(c.pattern, c.name), c.result) << Show(c.pattern) << " / " << Show(c.name);
}

// Exhaustive reference over characters (each a UTF-8 sequence): every split a star could take.
using Chars = std::vector<std::string>;

std::string Fold(const std::string& c)
{
    if (c == "\xC3\xA9") return "\xC3\x89";  // é, É
    if (c.size() == 1 && c[0] >= 'a' && c[0] <= 'z') return std::string(1, char(c[0] - 32));
    return c;
}

bool ReferenceMatch(const Chars& p, size_t pi, const Chars& n, size_t ni)
{
    if (pi == p.size()) return ni == n.size();
    const std::string& c = p[pi];
    const auto hasDot = [&] { return std::find(n.begin() + long(ni), n.end(), ".") != n.end(); };
    if (c == "*") {
        for (size_t k = ni; k <= n.size(); ++k) {
            // "*." never lets the '.' stand for nothing after a dot the star covered.
            if (k == n.size() && pi + 1 < p.size() && p[pi + 1] == "." && hasDot()) continue;
            if (ReferenceMatch(p, pi + 1, n, k)) return true;
        }
        return false;
    }
    if (c == "?") return ReferenceMatch(p, pi + 1, n, ni < n.size() && n[ni] != "." ? ni + 1 : ni);
    if (c == "." && ni == n.size()) {
        for (size_t k = pi + 1; k < p.size(); ++k)
            if (p[k] != "*" && p[k] != "?") return false;
        return true;
    }
    if (ni == n.size()) return false;
    return Fold(c) == Fold(n[ni]) && ReferenceMatch(p, pi + 1, n, ni + 1);
}

std::string Join(const Chars& chars)
{
    std::string out;
    for (const std::string& c : chars) out += c;
    return out;
}

Chars Split(std::string_view text, const Chars& alphabet)
{
    Chars out;
    while (!text.empty()) {
        const auto it = std::find_if(alphabet.begin(), alphabet.end(), [&](const std::string& c) { return text.substr(0, c.size()) == c; });
        if (it == alphabet.end()) return {"<not from the alphabet>"};
        out.push_back(*it);
        text.remove_prefix(it->size());
    }
    return out;
}

bool SameIgnoringCase(const Chars& a, const Chars& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

TEST(PlatformWildcardTest, AgreesWithExhaustiveSearchAndWithTheEdit)
{
    std::mt19937 rng(7);
    // Two-byte letters in both cases and a stray byte next to ASCII.
    const Chars patternChars = {"a", "b", ".", "*", "?", "A", "\xC3\xA9", "\xC3\x89", "\xFF"};
    const Chars nameChars = {"a", "b", "B", ".", "\xC3\xA9", "\xC3\x89", "\xFF"};
    const Chars all = {"\xC3\xA9", "\xC3\x89", "a", "b", "A", "B", ".", "*", "?", "\xFF"};
    for (int i = 0; i < 50000; ++i) {
        Chars p, n;
        for (size_t k = rng() % 7; k > 0; --k) p.push_back(patternChars[rng() % patternChars.size()]);
        for (size_t k = 1 + rng() % 6; k > 0; --k) n.push_back(nameChars[rng() % nameChars.size()]);
        const std::string pattern = Join(p), name = Join(n);
        const bool match = WildcardMatch(pattern, name);
        ASSERT_EQ(match, ReferenceMatch(p, 0, n, 0)) << Show(pattern) << " / " << Show(name);
        // A name that the edit reproduces is always matched (the filter's view of it).
        if (SameIgnoringCase(Split(WildcardEdit(pattern, name), all), n)) {
            ASSERT_TRUE(match) << Show(pattern) << " / " << Show(name);
        }
    }
}

}  // namespace
