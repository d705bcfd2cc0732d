/*
 * Checks text search at two levels: Searcher looks for a needle within one piece of memory, and
 * SearchSource runs a Searcher over a whole source from a given offset. The second test passes in
 * callbacks for stopping and for progress, and tells apart a match, a search that ran to the end
 * and one that was stopped.
 */
#include "viewer/TextSearch.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

#include "fixtures/FileContents.h"

namespace {

using viewer::Searcher;

TEST(TextSearchTest, FindsTheFirstMatchByCase)
{
    // Offsets are in bytes. In the "axb" case the bytes at 39 are "aab", which agree at both ends
    // but not in the middle, so the match is at 40 + 2 + 40 = 82. The accented literals are split
    // because a following c or C would be read as another hex digit.
    struct Case {
        std::string haystack, needle;
        bool caseSensitive;
        std::size_t at;
    } cases[] = {
        {"xxABCxxabc", "abc", true, 7},
        {"xxABCxxabc", "abc", false, 2},
        {"xxaBcxx", "AbC", false, 2},
        {"abc", "abcd", false, Searcher::npos},
        {"a", "a", true, 0},
        {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzq", "Q", false, 41},
        {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzq", "Q", true, Searcher::npos},
        {std::string(40, 'a') + "ab" + std::string(40, 'a') + "aXb", "axb", false, 82},
        {"no [ here", "[X", false, Searcher::npos},
        {"1@2[3", "@2[", false, 1},  // '@' and '[' are next to the letters but have no case
        {"une \xc3\x89" "cole", "\xc3\xa9" "COLE", false, 4},
        {"une \xc3\x89" "cole", "\xc3\xa9" "cole", true, Searcher::npos},
    };
    for (const Case& c : cases) {
        const Searcher searcher(c.needle, c.caseSensitive);
        std::size_t length = 0;
        EXPECT_EQ(searcher.find(c.haystack, c.haystack.size(), &length), c.at) << c.haystack << " / " << c.needle;
    }
    // Only starts before the limit count; a match may reach past it.
    std::size_t length = 0;
    // The match starts at 3, which is below a limit of 4 but not below a limit of 3.
    EXPECT_EQ(Searcher("needle", true).find("xxxneedle", 4, &length), 3u);
    EXPECT_EQ(Searcher("needle", true).find("xxxneedle", 3, &length), Searcher::npos);
    // Every position of a long haystack, through the sixteen-at-a-time path and its tail.
    std::string text(100, '.');
    // The last start is 97, where the three letters end exactly at byte 100.
    for (std::size_t at = 0; at + 3 <= text.size(); ++at) {
        std::string hay = text;
        hay.replace(at, 3, "KeY");
        EXPECT_EQ(Searcher("key", false).find(hay, hay.size(), &length), at);
        EXPECT_EQ(Searcher("KeY", true).find(hay, hay.size(), &length), at);
    }
}

TEST(TextSearchTest, SearchesBlocksFromAnOffsetAndStops)
{
    // A match across the boundary of the 8 MiB blocks, one before the start, none after.
    std::string bytes(9u << 20, 'n');
    const std::uint64_t boundary = 8u << 20;
    bytes.replace(100, 6, "Target");
    // Three bytes lie on each side of the boundary, so a search from 0 meets the match split
    // between blocks.
    bytes.replace(boundary - 3, 6, "tarGET");
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/blocks";
    fixtures::WriteFile(path, bytes);
    int error = 0;
    for (auto source : {viewer::TextSource::FromBytes(QByteArray::fromStdString(bytes)),
                        viewer::TextSource::OpenFile(path, &error, viewer::TextSource::Reading::Pieces)}) {
        ASSERT_TRUE(source);
        bool stopped = false;
        const auto stop = [&] { return stopped; };
        int reports = 0;
        auto count = [&](std::uint64_t) { ++reports; };
        viewer::SearchResult result = viewer::SearchSource(*source, 101, Searcher("target", false), stop, count);
        EXPECT_TRUE(result.found);
        EXPECT_EQ(result.offset, boundary - 3);
        EXPECT_EQ(result.length, 6u);
        EXPECT_EQ(reports, 0);
        result = viewer::SearchSource(*source, 0, Searcher("target", false), stop, count);
        EXPECT_EQ(result.offset, 100u);
        // Starting one byte into the last match leaves nothing to find. The counter is never
        // reset, so the single report covers all searches so far.
        result = viewer::SearchSource(*source, boundary - 2, Searcher("target", false), stop, count);
        EXPECT_EQ(reports, 1);
        EXPECT_FALSE(result.found);
        EXPECT_FALSE(result.stopped);
        result = viewer::SearchSource(*source, 0, Searcher("tarGET", true), stop, count);
        EXPECT_EQ(result.offset, boundary - 3);
        // The callback holds stopped by reference, so it sees the change at once.
        stopped = true;
        result = viewer::SearchSource(*source, 0, Searcher("absent", true), stop, count);
        EXPECT_TRUE(result.stopped);
        EXPECT_FALSE(result.found);
    }
}

}  // namespace
