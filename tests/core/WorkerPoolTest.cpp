// The fan-out pool: work spread over real threads, groups that grow while they run, the stop
// flag, stopping the pool under a waiting group, failures carried to the waiter.
#include "core/WorkerPool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using core::WorkerPool;
using namespace std::chrono_literals;

namespace {

// Opens once `count` parties have arrived; false when that did not happen within 10 s.
class Gate {
public:
    explicit Gate(int count) : missing_(count) {}
    bool arriveAndWait()
    {
        std::unique_lock lock(mutex_);
        if (--missing_ <= 0) changed_.notify_all();
        return changed_.wait_for(lock, 10s, [this] { return missing_ <= 0; });
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        missing_ = 0;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int missing_;
};

}  // namespace

TEST(WorkerPool, ThreadCountIsTheHardwareCappedAtEight)
{
    const size_t n = WorkerPool::DefaultThreadCount();
    EXPECT_EQ(n, std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8));
    WorkerPool pool;
    EXPECT_EQ(pool.threadCount(), n);
}

TEST(WorkerPool, TasksRunAtTheSameTimeOnDistinctThreads)
{
    // Four tasks that each go on only when all four run at once: an executor that runs them
    // one after another never gets there.
    WorkerPool pool(4);
    Gate allRunning(4);
    std::atomic<int> passed{0};
    std::mutex idsMutex;
    std::set<std::thread::id> ids;
    WorkerPool::Group group(pool);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(group.submit([&] {
            {
                std::lock_guard lock(idsMutex);
                ids.insert(std::this_thread::get_id());
            }
            if (allRunning.arriveAndWait()) ++passed;
        }));
    EXPECT_TRUE(group.wait());
    EXPECT_EQ(passed.load(), 4);
    EXPECT_EQ(ids.size(), 4u);
}

TEST(WorkerPool, GroupsThatGrowWhileRunningAndNestedWaits)
{
    // A binary tree of tasks 12 levels deep: each task submits its two children. The wait
    // returns only after every one of the 2^13 - 1 tasks ran.
    for (size_t threads : {size_t(0), size_t(1), size_t(3)}) {
        SCOPED_TRACE(threads);
        WorkerPool pool(threads);
        WorkerPool::Group group(pool);
        std::atomic<int> ran{0};
        std::function<void(int)> node = [&](int depth) {
            ++ran;
            if (depth == 12) return;
            group.submit([&, depth] { node(depth + 1); });
            group.submit([&, depth] { node(depth + 1); });
        };
        ASSERT_TRUE(group.submit([&] { node(0); }));
        EXPECT_TRUE(group.wait());
        EXPECT_EQ(ran.load(), (1 << 13) - 1);

        // A task that waits for a group of its own on a one-thread pool helps it instead of
        // blocking the only worker.
        std::atomic<int> inner{0};
        ASSERT_TRUE(group.submit([&] {
            WorkerPool::Group sub(pool);
            for (int i = 0; i < 10; ++i) sub.submit([&] { ++inner; });
            sub.wait();
        }));
        EXPECT_TRUE(group.wait());
        EXPECT_EQ(inner.load(), 10);
    }
}

TEST(WorkerPool, CancelDropsWhatHasNotStartedAndRefusesMore)
{
    WorkerPool pool(1);
    Gate release(2);
    Gate started(2);
    std::atomic<int> ran{0};
    WorkerPool::Group group(pool);
    ASSERT_TRUE(group.submit([&] {
        started.arriveAndWait();
        release.arriveAndWait();
        ++ran;
    }));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(group.submit([&] { ++ran; }));
    ASSERT_TRUE(started.arriveAndWait());  // the worker holds the first task
    group.cancel();
    EXPECT_TRUE(group.cancelled());
    EXPECT_FALSE(group.submit([&] { ++ran; }));
    release.open();
    EXPECT_FALSE(group.wait()) << "tasks were dropped";
    EXPECT_EQ(ran.load(), 1) << "only the running task finished";

    // Another group of the same pool is not affected.
    WorkerPool::Group other(pool);
    ASSERT_TRUE(other.submit([&] { ++ran; }));
    EXPECT_TRUE(other.wait());
    EXPECT_EQ(ran.load(), 2);
}

TEST(WorkerPool, StoppingThePoolEndsAGroupThatIsWaitedFor)
{
    auto pool = std::make_unique<WorkerPool>(2);
    Gate started(2);
    std::atomic<bool> stopSeen{false};
    std::atomic<int> ran{0};
    std::atomic<bool> waitResult{true};
    std::thread waiter([&] {
        WorkerPool::Group group(*pool);
        group.submit([&] {
            started.arriveAndWait();
            // A long task polls the stop flag.
            while (!group.cancelled()) std::this_thread::sleep_for(1ms);
            stopSeen = true;
        });
        for (int i = 0; i < 1000; ++i) group.submit([&] {
            ++ran;
            std::this_thread::sleep_for(1ms);
        });
        waitResult = group.wait();
    });
    ASSERT_TRUE(started.arriveAndWait());
    pool->stop();
    waiter.join();
    EXPECT_TRUE(stopSeen.load());
    EXPECT_FALSE(waitResult.load());
    EXPECT_LT(ran.load(), 1000);
    EXPECT_TRUE(pool->stopped());
    WorkerPool::Group late(*pool);
    EXPECT_FALSE(late.submit([] {}));
    EXPECT_FALSE(late.wait());
}

TEST(WorkerPool, ATaskThatThrowsReachesTheWaiterAndTheOthersStillRun)
{
    WorkerPool pool(2);
    WorkerPool::Group group(pool);
    std::atomic<int> ran{0};
    for (int i = 0; i < 20; ++i)
        group.submit([&, i] {
            ++ran;
            if (i == 7) throw std::runtime_error("task 7");
        });
    EXPECT_THROW(group.wait(), std::runtime_error);
    EXPECT_EQ(ran.load(), 20);
    EXPECT_TRUE(group.wait()) << "the failure is reported once";
}

// Jobs may wait for each other (a question, a slow disk): twenty that each go on only when all
// twenty run get a thread each, a fan-out group still has its workers meanwhile, and the
// threads grown for them end once idle.
TEST(WorkerPool, JobsThatWaitForEachOtherAllRunAndTheirThreadsEndWhenIdle)
{
    WorkerPool pool(2);
    constexpr int kJobs = 20;
    Gate allRunning(kJobs + 1);
    std::atomic<int> passed{0};
    for (int i = 0; i < kJobs; ++i)
        ASSERT_TRUE(pool.startJob([&] {
            if (allRunning.arriveAndWait()) ++passed;
        }));
    WorkerPool::Group group(pool);
    std::atomic<bool> taskRan{false};
    std::atomic<bool> onWorker{false};
    const auto waiter = std::this_thread::get_id();
    ASSERT_TRUE(group.submit([&] {
        onWorker = std::this_thread::get_id() != waiter;
        taskRan = true;
    }));
    while (!taskRan) std::this_thread::yield();  // a worker takes it: the jobs hold none
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(group.wait());
    EXPECT_TRUE(allRunning.arriveAndWait());
    const auto until = std::chrono::steady_clock::now() + 20s;
    while ((passed < kJobs || pool.jobThreadCount() > 0) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(passed.load(), kJobs);
    EXPECT_EQ(pool.jobThreadCount(), 0u) << "job threads idle for " << WorkerPool::kJobThreadIdle.count() << " ms end";
    pool.stop();
    EXPECT_FALSE(pool.startJob([] {}));
}

// At the end of the process the idle job threads end at once and are joined, not left for their
// idle time to run out; no job is taken afterwards.
TEST(WorkerPool, RetiringEndsTheIdleJobThreadsAtOnce)
{
    WorkerPool pool(2);
    constexpr int kJobs = 3;
    Gate allRunning(kJobs + 1);
    std::atomic<int> done{0};
    for (int i = 0; i < kJobs; ++i)
        ASSERT_TRUE(pool.startJob([&] {
            allRunning.arriveAndWait();  // three threads, not one taking the jobs in turn
            ++done;
        }));
    EXPECT_TRUE(allRunning.arriveAndWait());
    while (done < kJobs || pool.idleJobThreadCount() < kJobs) std::this_thread::yield();
    pool.retireJobThreads();
    EXPECT_EQ(pool.jobThreadCount(), 0u);
    EXPECT_FALSE(pool.startJob([] {}));
}

// A group limited to two runs at most two of its tasks on the workers at a time, and reaches two.
TEST(WorkerPool, AGroupRunsAtMostItsLimitOnTheWorkers)
{
    WorkerPool pool(6);
    WorkerPool::Group group(pool, 2);
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0, peak = 0, done = 0;
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(group.submit([&] {
            std::unique_lock lock(mutex);
            peak = std::max(peak, ++running);
            changed.notify_all();
            // Each waits a moment for a second one beside it, which the limit allows.
            changed.wait_for(lock, 20ms, [&] { return running >= 2; });
            --running;
            ++done;
            changed.notify_all();
        }));
    {
        std::unique_lock lock(mutex);  // not group.wait(): the waiter would help beside them
        ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return done == 12; }));
        EXPECT_EQ(peak, 2);
    }
    EXPECT_TRUE(group.wait());
}
