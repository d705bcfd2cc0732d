// File-name patterns with '*', '?' and literal characters, compared case-insensitively.
//
// Names and patterns are UTF-8: a character is one UTF-8 sequence, and a byte that starts
// no valid sequence is a character of its own that only the same byte matches. Letters
// compare through UpperCase, the table name sorting uses too.
//
// The rules are those of the system's wildcard edit:
//  - '?' stands for one character other than '.'; at a '.' or at the end of the name it
//    stands for nothing, so "a??" matches "a" and "????????.???" matches "ab.c";
//  - '*' stands for any run of characters, dots included;
//  - '.' stands for a '.'; at the end of the name it may stand for nothing when only '*' and
//    '?' follow it and no star right before it covered a dot, so "*.*" also matches names
//    without a dot and "*." matches exactly those;
//  - every other character stands for itself.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// The case table of case-insensitive names: a character to its upper case (Unicode's simple
// one-to-one mapping; ASCII without a table look-up). Values above 0x10FFFF stay as they are.
char32_t UpperCaseBeyondAscii(char32_t c);
inline char32_t UpperCase(char32_t c)
{
    // ASCII inline: names are mostly ASCII, and sort keys map every character.
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
    return UpperCaseBeyondAscii(c);
}

// True when the pattern covers the whole name.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// True when the pattern holds '*' or '?'.
bool HasWildcards(std::string_view pattern);

// The name edited by the pattern, as a copy with a wildcard target renames files: '?' copies
// one character of the name (not a '.'), '*' copies the name up to the last occurrence of the
// pattern character that follows it (the whole rest when none follows or it does not occur),
// '.' moves past the next '.' of the name, and every other pattern character replaces one
// character of the name. A '.' that found no '.' in the name and ends the result is dropped
// ("*.*" turns "abc" into "abc", "*.bak" turns "a.b.txt" into "a.b.bak").
std::string WildcardEdit(std::string_view pattern, std::string_view name);

}  // namespace platform
