// The time left of a running request, judged from its files and bytes together.
#include "ops/FileOperation.h"
#include "ops/TimeLeft.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeLeftTest, FilesAndBytesTogetherTellThePartDone)
{
    constexpr uint64_t KiB = 1024, MiB = 1 << 20, GiB = uint64_t(1) << 30;
    const struct {
        const char* name;
        ops::ProgressFigures figures;  // files done, bytes done, counted, total files, total bytes, seconds
        double expected;               // seconds left; negative: none shown
    } cases[] = {
        {"files and bytes at the same pace", {500, GiB, true, 2000, 4 * GiB, 10}, 30},
        {"empty files (a delete)", {10, 0, true, 40, 0, 5}, 15},
        {"one big file a tenth done", {0, GiB, true, 1, 10 * GiB, 10}, 90},
        // A million small files whose bigger ones came first: by the bytes 6.7 s would be left,
        // but the files, which cost the time, are not half done.
        {"many small files, bytes ahead", {400'000, 600 * MiB, true, 1'000'000, 1000 * MiB, 10}, 14.8},
        // Many tiny files done and the big ones still to come: between what the bytes (90 s)
        // and the files (1.1 s) alone would say.
        {"big files still to come", {9'000, 1 * GiB, true, 10'000, 10 * GiB, 10}, 58.5},
        {"nothing done yet", {0, 0, true, 10, 10 * KiB, 3}, -1},
        {"everything done", {10, 10 * KiB, true, 10, 10 * KiB, 3}, -1},
        {"no time gone", {5, 5 * KiB, true, 10, 10 * KiB, 0}, -1},
    };
    for (const auto& c : cases) {
        const std::optional<double> left = ops::EstimateSecondsLeft(c.figures);
        if (c.expected < 0) {
            EXPECT_FALSE(left) << c.name;
            continue;
        }
        ASSERT_TRUE(left) << c.name;
        EXPECT_NEAR(*left, c.expected, 0.1) << c.name;
    }
}

}  // namespace
