/*
 * Checks text helpers for display: shortening a path to a given room, grouping digits by
 * thousands, and quoting names for a terminal. Mostly tables pair an input with its exact result.
 * The path shortener is also run over many generated paths, where only its length rule is checked,
 * and over two-byte characters, which must not be cut in half.
 */
#include "core/TextHelpers.h"

#include <gtest/gtest.h>
#include <limits>

using core::AbbreviatePath;
using core::FormatThousands;

TEST(TextHelpersTest, AbbreviatePathExamples)
{
    const std::string name39(39, 'n');
    const std::string name40(40, 'L');
    struct Case {
        std::string source;
        std::string expected;
    };
    // With a maximum of 32 a result holds at most 31 characters, which gives the cut lengths:
    // "/..." takes 4 and leaves 27, "abc/..." takes 7 and leaves 24, "/.../..." takes 8 and leaves
    // 23, a bare "..." leaves 28. A source of 31 characters is still returned unchanged.
    const Case cases[] = {
        {"/os2/apps/verylongdirectoryname/x", "/.../x"},
        {"/usr/share/some/very/long/directory/", "/.../directory"},
        {"short/path", "short/path"},
        {std::string(31, 'a'), std::string(31, 'a')},
        // Two components: the first, "/...", then the end of the last one.
        {"/" + name39, "/..." + name39.substr(39 - 27)},
        {"abc/" + std::string(36, 'z'), "abc/..." + std::string(24, 'z')},
        // More than two components with a long last one: "/.../..." and its end.
        {"/a/b/" + name40, "/.../..." + name40.substr(40 - 23)},
        // A first component too long for the room left keeps the end of the path.
        {std::string(37, 'f') + "/b/c", "..." + (std::string(37, 'f') + "/b/c").substr(41 - 28)},
        {std::string(40, 'x'), "..." + std::string(28, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(AbbreviatePath(c.source, 32), c.expected);
    }
}

TEST(TextHelpersTest, AbbreviatePathNeverExceedsMaximumLessOne)
{
    // The empty part produces leading, doubled and trailing slashes, and the 50-character one
    // exceeds every maximum tried.
    const std::string parts[] = {"", "a", "usr", "share", "verylongcomponentname", std::string(50, 'q')};
    // Starts at 1, where no room is left and the result must be empty; at 0 the unsigned maximum -
    // 1 below would wrap around.
    for (size_t maximum = 1; maximum <= 40; ++maximum)
        for (const auto& a : parts)
            for (const auto& b : parts)
                for (const auto& c : parts) {
                    for (const std::string& source : {a + "/" + b + "/" + c, a + "/" + c, "/" + a + b + c}) {
                        const std::string result = AbbreviatePath(source, maximum);
                        if (source.size() < maximum)
                            EXPECT_EQ(result, source);
                        else
                            EXPECT_LE(result.size(), maximum - 1) << source << " max " << maximum;
                    }
                }
}

TEST(TextHelpersTest, AbbreviatePathKeepsUtf8CharactersWhole)
{
    std::string last;
    for (int i = 0; i < 20; ++i) last += "\xc3\xa9";  // 40 bytes of "é"
    // Odd and even maximums put the cut at different bytes. With 20 there is room for 19 bytes, 11
    // of them after the prefix, so only five whole characters fit and the sixth must go entirely.
    for (size_t maximum : {20u, 21u, 32u, 33u}) {
        const std::string result = AbbreviatePath("/a/b/" + last, maximum);
        ASSERT_FALSE(result.empty());
        EXPECT_LE(result.size(), maximum - 1);
        EXPECT_EQ(result.size() % 2, 0u) << result;  // "/.../..." is 8, each "é" 2
    }
}

TEST(TextHelpersTest, FormatThousandsGroupsBy3)
{
    // The values sit at the edges: 999 and 1000 around the first comma, 100000 where a full
    // leading group must not get one, and the pair around 2^32 to show that nothing is cut to 32
    // bits.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {4294967295u, "4,294,967,295"},
        {4294967296u, "4,294,967,296"},
        {std::numeric_limits<uint64_t>::max(), "18,446,744,073,709,551,615"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatThousands(value), text);
}

// What a shell makes of the quoted form is the name itself, and nothing in it runs.
TEST(TextHelpersTest, QuoteForTerminalQuotesOnlyNamesWithControlCharacters)
{
    // One control character is enough to quote the whole name. Ordinary runs go in '...', control
    // runs in $'...', with octal escapes where there is no short one. A name that starts with a
    // control gets an empty '' first, and a quote inside a run closes it, adds \' and opens it
    // again.
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"/home/u/plain.txt", "/home/u/plain.txt"},
        {"/tmp/with space & $dollar 'quote'", "/tmp/with space & $dollar 'quote'"},  // no control: as it is
        {"/tmp/caf\xc3\xa9 \xff", "/tmp/caf\xc3\xa9 \xff"},                        // UTF-8 and not UTF-8
        {"a\nb", "'a'$'\\n''b'"},
        {"\nrm -rf ~", "''$'\\n''rm -rf ~'"},
        {"end\n", "'end'$'\\n'"},
        {"tab\tcr\r\n", "'tab'$'\\t''cr'$'\\r\\n'"},
        {"it's\n", "'it'\\''s'$'\\n'"},
        {"esc\x1b[31m del\x7f", "'esc'$'\\033''[31m del'$'\\177'"},
        {std::string("nul\0x", 5), "'nul'$'\\000''x'"},
        {"c1 \xc2\x9b" "2J", "'c1 '$'\\302\\233''2J'"},                              // CSI in UTF-8
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},                                            // printable
    };
    for (const auto& c : cases) EXPECT_EQ(core::QuoteForTerminal(c.name), c.shown) << c.name;
}
