/*
 * Checks that a drive space query returns real figures for a live directory, gives up at its time
 * limit when the probe hangs, and starts no new worker while one is stuck on that path or too many
 * are running. The fixture swaps in a probe that blocks on a shared gate, so a test decides when
 * the dead mount answers. Workers outlive the queries that started them, so teardown opens the
 * gate and waits for them to finish.
 */
#include "platform/DriveSpace.h"
#include "platform/ReturnCodes.h"

#include <QFile>
#include <QTemporaryDir>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace platform;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(PlatformDriveSpaceTest, RealDirectoryAnswers)
{
    QTemporaryDir dir;
    const DriveSpace space = QueryDriveSpace(QFile::encodeName(dir.path()).toStdString(), 5s);
    EXPECT_TRUE(space.answered);
    EXPECT_EQ(space.rc, 0);
    EXPECT_GT(space.total, 0u);
    EXPECT_LE(space.free, space.total);

    const DriveSpace missing = QueryDriveSpace("/nonexistent/dir", 5s);
    EXPECT_FALSE(missing.answered);
    EXPECT_EQ(missing.rc, ERROR_PATH_NOT_FOUND);
}

// A probe that hangs until released, like statvfs on a dead network mount.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    int calls = 0;
};

class PlatformDriveSpaceStuckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda holds its own shared_ptr to the gate, so a worker that outlives the fixture
        // still has a valid mutex and condition variable.
        SetDriveSpaceProbe([gate = gate](const std::string&) {
            std::unique_lock lock(gate->mutex);
            ++gate->calls;
            gate->opened.wait(lock, [&] { return gate->open; });
            DriveSpace space;
            space.total = 1ull << 40;  // beyond 32 bits
            // Cut to 32 bits this would be 1, so a narrowed figure fails the comparison.
            space.free = (1ull << 33) + 1;
            space.answered = true;
            return space;
        });
    }
    void TearDown() override
    {
        release();
        SetDriveSpaceProbe({});
        // Waits up to 500 * 10 ms = 5 s. The count is not tied to a fixture, so a leftover worker
        // would upset the next test.
        for (int i = 0; i < 500 && RunningDriveSpaceQueries() > 0; ++i) std::this_thread::sleep_for(10ms);
        EXPECT_EQ(RunningDriveSpaceQueries(), 0);
    }
    void release()
    {
        {
            std::lock_guard lock(gate->mutex);
            gate->open = true;
        }
        gate->opened.notify_all();
    }
    int calls()
    {
        std::lock_guard lock(gate->mutex);
        return gate->calls;
    }

    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

TEST_F(PlatformDriveSpaceStuckTest, TimesOutAndDoesNotPileUpWorkers)
{
    auto start = Clock::now();
    const DriveSpace first = QueryDriveSpace("/net/dead", 150ms);
    auto took = Clock::now() - start;
    EXPECT_FALSE(first.answered);
    EXPECT_EQ(first.rc, ERROR_NOT_READY);
    EXPECT_GE(took, 150ms);
    EXPECT_LT(took, 150ms + 2s);  // loose: a loaded machine must not fail it
    EXPECT_EQ(RunningDriveSpaceQueries(), 1);

    // The worker is still stuck: a second query returns at once without a new worker.
    start = Clock::now();
    const DriveSpace second = QueryDriveSpace("/net/dead", 5s);
    took = Clock::now() - start;
    EXPECT_FALSE(second.answered);
    EXPECT_EQ(second.rc, ERROR_NOT_READY);
    EXPECT_LT(took, 1s);  // far below the 5 s it would wait
    EXPECT_EQ(RunningDriveSpaceQueries(), 1);
    EXPECT_EQ(calls(), 1);

    // Once the mount answers again, so do the queries, with 64-bit figures.
    release();
    for (int i = 0; i < 500 && RunningDriveSpaceQueries() > 0; ++i) std::this_thread::sleep_for(10ms);
    const DriveSpace third = QueryDriveSpace("/net/dead", 5s);
    EXPECT_TRUE(third.answered);
    EXPECT_EQ(third.total, 1ull << 40);
    EXPECT_EQ(third.free, (1ull << 33) + 1);
    // One call from the stuck worker and one from the third query; the second never reached the
    // probe.
    EXPECT_EQ(calls(), 2);
}

TEST_F(PlatformDriveSpaceStuckTest, HangingMountPointsAreBounded)
{
    // Different paths, so that the limit on the total is met and not the one per path.
    for (int i = 0; i < kMaxRunningDriveSpaceQueries; ++i)
        EXPECT_FALSE(QueryDriveSpace("/net/dead" + std::to_string(i), 1ms).answered);
    EXPECT_EQ(RunningDriveSpaceQueries(), kMaxRunningDriveSpaceQueries);
    const auto start = Clock::now();
    EXPECT_FALSE(QueryDriveSpace("/net/another", 5s).answered);
    EXPECT_LT(Clock::now() - start, 1s);  // far below the 5 s it would wait
    EXPECT_EQ(RunningDriveSpaceQueries(), kMaxRunningDriveSpaceQueries);
    // A query can time out after 1 ms before its worker has entered the probe, so the count is
    // polled for up to 2 s.
    for (int i = 0; i < 200 && calls() < kMaxRunningDriveSpaceQueries; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(calls(), kMaxRunningDriveSpaceQueries);
}

}  // namespace
