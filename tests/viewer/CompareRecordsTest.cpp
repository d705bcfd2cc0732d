// Which entries Compare takes for different, on plain entry values.
#include "viewer/CompareRecords.h"
#include "ui/ItemRecord.h"

#include <gtest/gtest.h>

namespace {

using viewer::CompareEntry;
using Indices = std::vector<uint32_t>;

constexpr int64_t kNoon = 1'766'577'600;  // a winter day: no summer-time change near it

CompareEntry File(const char* text, int64_t modified = kNoon) { return {QString::fromUtf8(text), modified}; }
CompareEntry Hidden(const char* text, int64_t modified = kNoon) { return {QString::fromUtf8(text), modified, true}; }

TEST(MarkDifferences, SelectsWhatTheOtherSideLacksOrShowsWithAnotherDateOrTime)
{
    CompareEntry up = File("<UP_DIR>");
    up.upEntry = true;
    const struct Case {
        const char* name;
        std::vector<CompareEntry> first, second;
        Indices firstDiffers, secondDiffers;
    } cases[] = {
        {"identical", {File("a"), File("b/")}, {File("b/"), File("a")}, {}, {}},
        {"both empty", {}, {}, {}, {}},
        {"only on one side", {File("a"), File("b")}, {File("a")}, {1}, {}},
        {"one second apart", {File("a", kNoon)}, {File("a", kNoon + 1)}, {0}, {0}},
        {"one day apart", {File("a", kNoon)}, {File("a", kNoon + 86400)}, {0}, {0}},
        {"names differ in case", {File("Read.me")}, {File("read.me")}, {0}, {0}},
        {"a directory is no file of its name", {File("x/")}, {File("x")}, {0}, {0}},
        {"the up entry is never selected", {up}, {}, {}, {}},
        {"no time against a time", {File("a", ui::NoModificationTime)}, {File("a")}, {0}, {0}},
        {"no time on both sides", {File("a", ui::NoModificationTime)}, {File("a", ui::NoModificationTime)}, {}, {}},
        // Filtered entries are neither selected nor partners of the other side's.
        {"filtered on one side", {Hidden("a"), File("b")}, {File("a"), File("b", kNoon + 5)}, {1}, {0, 1}},
        {"filtered on both sides", {Hidden("a", kNoon)}, {Hidden("a", kNoon + 9)}, {}, {}},
        // The first unfiltered entry of the text decides.
        {"first partner", {File("a", kNoon)}, {Hidden("a", kNoon + 3), File("a", kNoon), File("a", kNoon + 7)}, {}, {2}},
        {"non-ASCII text", {File("Ünïcode ✓")}, {File("Ünïcode ✓"), File("ünïcode ✓")}, {}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Either way round: the index is built over one side only.
        const viewer::CompareDifferences there = viewer::MarkDifferences(c.first, c.second);
        EXPECT_EQ(there.first, c.firstDiffers);
        EXPECT_EQ(there.second, c.secondDiffers);
        const viewer::CompareDifferences back = viewer::MarkDifferences(c.second, c.first);
        EXPECT_EQ(back.first, c.secondDiffers);
        EXPECT_EQ(back.second, c.firstDiffers);
    }
}

}  // namespace
