#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/GuiInbox.h"
#include "core/Job.h"
#include "core/ServiceThread.h"
#include "core/WorkerPool.h"

using core::GuiInbox;
using core::Job;
using core::JobContext;
using core::JobList;
using core::JobProgress;
using namespace std::chrono_literals;

namespace {

bool OnGuiThread()
{
    // The application object's thread counts as the GUI thread, so a QCoreApplication must exist
    // before any test calls this.
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Pumps events on the calling thread, which lets inbox deliveries run between two checks of the
// condition. Variables written only by those deliveries can be plain, while those written by a
// worker need to be atomic.
template <class Done>
bool RunEventsUntil(Done done, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asks once more, so a condition met during the last round still counts and false means a real
    // timeout.
    return done();
}

// A gate a job waits at until the test opens it.
class Gate {
public:
    void open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wakeups and a gate opened before anyone waits. Nothing
        // resets the flag, so later waits pass straight through.
        opened_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

size_t ThreadCount()
{
    // Linux lists one directory per thread of the process here. Without the filter "." and ".."
    // would add two to the count.
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

class JobTest : public ::testing::Test {
protected:
    GuiInbox inbox;
    JobList jobs{&inbox};  // shut down (joined) before the inbox goes
};

}  // namespace

TEST_F(JobTest, CancelStopsTheWorkAndTheResultStillArrivesOnTheGuiThread)
{
    std::atomic<bool> working{false};
    int rounds = -1;
    bool resultOnGui = false;
    QObject window, otherWindow;
    const auto untilCancelled = [](JobContext& context) {
        while (!context.cancelled()) std::this_thread::sleep_for(1ms);
    };
    // A second job with the same loop but another owner, to show that cancelling by owner leaves
    // it running.
    auto other = jobs.start(&otherWindow, untilCancelled, [] {});
    auto job = jobs.start(
        &window,
        [&](JobContext& context) {
            int round = 0;
            working = true;
            while (!context.cancelled()) {
                ++round;
                std::this_thread::sleep_for(1ms);
            }
            return round;
        },
        [&](int result) {
            rounds = result;
            resultOnGui = OnGuiThread();
        });
    ASSERT_TRUE(job);
    ASSERT_TRUE(RunEventsUntil([&] { return working.load(); }));
    EXPECT_FALSE(job->ended());
    jobs.cancelOwnedBy(&window);  // Esc in that window
    ASSERT_TRUE(RunEventsUntil([&] { return job->ended(); }));
    EXPECT_TRUE(job->cancelled());
    // The start value -1 means no result came. Zero is valid, since the cancel can land before the
    // first pass of the loop.
    EXPECT_GE(rounds, 0);
    EXPECT_TRUE(resultOnGui);
    EXPECT_FALSE(other->cancelled());
    EXPECT_TRUE(RunEventsUntil([&] { return jobs.running() == 1; }));
    other->cancel();
    ASSERT_TRUE(RunEventsUntil([&] { return other->ended(); }));
    EXPECT_EQ(jobs.running(), 0u);
}

TEST_F(JobTest, ProgressIsCoalescedAndArrivesInOrderBeforeTheResult)
{
    std::vector<double> seen;
    std::vector<QString> texts;
    bool progressOffGui = false;
    bool progressAfterResult = false;
    bool finished = false;
    Gate burstDone, goOn;
    auto job = jobs.start(
        nullptr,
        [&](JobContext& context) {
            // A burst while the GUI thread is not draining: one delivery carries the newest.
            for (int i = 1; i <= 1000; ++i) context.progress(QString::number(i), i / 1005.0);
            // The GUI thread is blocked on this gate during the whole burst, so no delivery can
            // slip in between the 1000 calls.
            burstDone.open();
            goOn.wait();
            for (int i = 1001; i <= 1005; ++i) {
                context.progress(QString::number(i), i / 1005.0);
                std::this_thread::sleep_for(2ms);
            }
        },
        [&] { finished = true; },
        [&](const JobProgress& progress) {
            progressOffGui = progressOffGui || !OnGuiThread();
            progressAfterResult = progressAfterResult || finished;
            seen.push_back(progress.fraction);
            texts.push_back(progress.text);
        });
    ASSERT_TRUE(job);
    burstDone.wait();
    // One pass must deliver a single merged entry, the newest, with text "1000".
    QCoreApplication::processEvents();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "1000");
    goOn.open();
    ASSERT_TRUE(RunEventsUntil([&] { return finished; }));
    EXPECT_FALSE(progressOffGui);
    EXPECT_FALSE(progressAfterResult);
    // One delivery for the burst plus at most five for steps 1001 to 1005. Fewer is fine, because
    // slow pumping may merge some of those too.
    EXPECT_LE(seen.size(), 6u);
    EXPECT_EQ(texts.back(), "1005");
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
    // Strictly rising fractions rule out both reordering and a repeated delivery.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]) << i;
}

TEST_F(JobTest, AskRunsTheQuestionOnTheGuiThreadAndReturnsItsAnswer)
{
    std::atomic<bool> askedOnGui{false};
    int answer = 0;
    auto job = jobs.start(
        nullptr,
        [&](JobContext& context) {
            const int first = context.ask<int>(
                [&] {
                    askedOnGui = OnGuiThread();
                    return 6;  // Yes
                },
                2);
            const QString second =
                context.ask<QString>([] { return QStringLiteral("new name"); }, QString());
            return first * 10 + static_cast<int>(second.size());
        },
        [&](int result) { answer = result; });
    ASSERT_TRUE(job);
    ASSERT_TRUE(RunEventsUntil([&] { return job->ended(); }));
    EXPECT_TRUE(askedOnGui);
    // The answer 6 gives 60 and "new name" has 8 characters, so 68. With both fallback values it
    // would be 2 * 10 + 0 = 20.
    EXPECT_EQ(answer, 68);
    EXPECT_FALSE(job->cancelled());
}

// The program quits while a question is open on the GUI thread: shutdown releases the worker
// with the cancel answer, the job stops and its thread is joined.
TEST_F(JobTest, ShutdownReleasesAQuestionThatIsOpenAndJoinsTheThread)
{
    std::atomic<int> answer{-1};
    std::atomic<bool> cancelledAfter{false};
    std::atomic<bool> questionOpen{false};
    bool shutdownJoined = false;
    auto job = jobs.start(nullptr, [&](JobContext& context) {
        answer = context.ask<int>(
            [&] {
                questionOpen = true;
                QEventLoop modal;  // stands for the dialog's own loop
                // The timer fires inside the nested loop, so shutdown runs on the GUI thread while
                // the question's closure is still on its stack. The worker has to be released
                // there and then: waiting for the closure to return would use up the 5 seconds and
                // fail the join.
                QTimer::singleShot(20, &modal, [&] {
                    shutdownJoined = jobs.shutdown(5000ms);
                    modal.quit();
                });
                modal.exec();
                return 1;  // pressed after shutdown: nobody reads it
            },
            2);
        cancelledAfter = context.cancelled();
    }, [] {});
    ASSERT_TRUE(job);
    ASSERT_TRUE(RunEventsUntil([&] { return answer.load() != -1; }));
    EXPECT_TRUE(questionOpen);
    EXPECT_TRUE(shutdownJoined);
    EXPECT_EQ(answer.load(), 2);
    // The worker stores this after the answer, so seeing the answer is not enough. The successful
    // join is what guarantees the value is written, and it happens before the nested loop returns
    // to the event pump.
    EXPECT_TRUE(cancelledAfter);
    EXPECT_FALSE(jobs.start(nullptr, [](JobContext&) {}, [] {}));  // refused after shutdown
}

TEST_F(JobTest, ResultProgressAndQuestionsOfAClosedWindowAreDropped)
{
    auto window = std::make_unique<QObject>();
    Gate closed;
    bool delivered = false, progressed = false;
    std::atomic<int> answer{-1};
    std::atomic<bool> asked{false};
    auto job = jobs.start(
        window.get(),
        [&](JobContext& context) {
            // Holds the worker until the owner is destroyed, so the progress, the question and the
            // result all come after that.
            closed.wait();
            context.progress("late", 0.5);
            // With the owner gone the question is not run and the worker gets the fallback 2
            // instead of blocking.
            answer = context.ask<int>([&] { asked = true; return 6; }, 2);
            return 1;
        },
        [&](int) { delivered = true; },
        [&](const JobProgress&) { progressed = true; });
    ASSERT_TRUE(job);
    window.reset();
    closed.open();
    // The job still reaches its ended state though its result callback is dropped, which gives the
    // test something to wait for.
    ASSERT_TRUE(RunEventsUntil([&] { return job->ended(); }));
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(progressed);
    EXPECT_FALSE(asked);
    EXPECT_EQ(answer.load(), 2);
    EXPECT_TRUE(job->cancelled());
}

// The pool's job threads that a burst of jobs started end once idle: no thread is left behind.
TEST_F(JobTest, FinishedJobThreadsAreJoined)
{
    core::WorkerPool& pool = core::WorkerPool::program();
    ASSERT_TRUE(RunEventsUntil([&] { return pool.jobThreadCount() == 0; }, 20000));
    const size_t before = ThreadCount();
    std::atomic<int> done{0};
    std::vector<std::shared_ptr<Job>> started;
    for (int i = 0; i < 20; ++i)
        started.push_back(jobs.start(
            nullptr, [](JobContext&) { std::this_thread::sleep_for(5ms); }, [&] { ++done; }));
    ASSERT_TRUE(RunEventsUntil([&] { return done.load() == 20; }));
    EXPECT_GT(pool.jobThreadCount(), 0u);
    // Threads of earlier tests (a stuck call given up on) may end meanwhile: no more than before.
    EXPECT_TRUE(RunEventsUntil([&] { return jobs.running() == 0 && ThreadCount() <= before; }, 20000))
        << ThreadCount() << " threads, " << before << " before";
}

// A job that ends on an event: a child process's exit ends it with its status; Esc (cancel)
// runs the job's cancel action, which ends a child that would sleep on, and shutdown ends one
// still waiting. Nothing polls: the process's own signal ends the job.
TEST_F(JobTest, AWaitingJobEndsWhenItsChildProcessEnds)
{
    const auto startChild = [this](QProcess& child, QStringList arguments, int& status) {
        return jobs.startWaiting(
            nullptr,
            [&child, &status, arguments](core::JobEnd end) {
                QObject::connect(&child, &QProcess::finished, &child,
                                 [&status, end](int code, QProcess::ExitStatus how) {
                                     end([&status, code, how] { status = how == QProcess::CrashExit ? -2 : code; });
                                 });
                child.start(QStringLiteral("/bin/sh"), arguments);
            },
            [&child] { child.kill(); });
    };
    QProcess exits, sleeps, left;
    int exitStatus = -1, sleepStatus = -1, leftStatus = -1;
    auto exited = startChild(exits, {"-c", "exit 3"}, exitStatus);
    auto slept = startChild(sleeps, {"-c", "exec sleep 60"}, sleepStatus);
    ASSERT_TRUE(exited && slept);
    EXPECT_EQ(jobs.running(), 2u);
    ASSERT_TRUE(RunEventsUntil([&] { return exited->ended(); }));
    EXPECT_EQ(exitStatus, 3);
    EXPECT_FALSE(slept->ended());
    EXPECT_EQ(jobs.running(), 1u);
    ASSERT_TRUE(sleeps.waitForStarted());
    slept->cancel();
    ASSERT_TRUE(RunEventsUntil([&] { return slept->ended(); }));
    EXPECT_EQ(sleepStatus, -2) << "the cancel action ended the child";
    EXPECT_TRUE(slept->cancelled());
    EXPECT_EQ(jobs.running(), 0u);

    auto waiting = startChild(left, {"-c", "exec sleep 60"}, leftStatus);
    ASSERT_TRUE(left.waitForStarted());
    EXPECT_TRUE(jobs.shutdown(1000ms));
    EXPECT_TRUE(waiting->ended());
    EXPECT_TRUE(left.waitForFinished(10000)) << "shutdown ran the cancel action";
    EXPECT_FALSE(jobs.startWaiting(nullptr, [](core::JobEnd) {}, [] {}));
}

// A job stuck in a call that does not return keeps shutdown waiting only for its limit; when
// it returns later it touches only the state it shares.
TEST(JobListTest, ShutdownWaitsABoundedTimeForAStuckJob)
{
    GuiInbox* inbox = GuiInbox::createLasting();  // never deleted, like the program's: the stuck thread holds it
    // What the stuck job shares with the test outlives both.
    auto stuck = std::make_shared<Gate>();
    auto returned = std::make_shared<std::atomic<bool>>(false);
    auto jobs = std::make_unique<JobList>(inbox);
    std::atomic<bool> quick{false};
    jobs->start(nullptr, [&](JobContext&) { quick = true; }, [] {});
    auto job = jobs->start(nullptr, [stuck, returned](JobContext& context) {
        stuck->wait();  // deaf to cancel, like a read on a dead mount
        context.progress("after shutdown");
        *returned = true;
        return 0;
    }, [](int) {});
    ASSERT_TRUE(RunEventsUntil([&] { return quick.load(); }));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(jobs->shutdown(200ms));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_GE(clock.elapsed(), 150);
    jobs.reset();
    stuck->open();
    while (!*returned) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);  // let it run to its end, past the freed list
    QCoreApplication::processEvents();
    EXPECT_TRUE(job->cancelled());
}

// A job as a service request runs in the service's order and reaches the GUI thread through
// the service's hand-over.
TEST_F(JobTest, ServiceJobRunsInTheServiceOrder)
{
    core::ServiceThread service;
    std::vector<int> order;
    std::mutex orderMutex;
    Gate release;
    // Occupies the service until the gate opens, so the job below is queued behind it and the
    // order 1, 2 is not a matter of luck.
    service.post(vdl::SM_LISTDIR, nullptr, [&](core::ServiceContext&) {
        release.wait();
        std::lock_guard lock(orderMutex);
        order.push_back(1);
    });
    int result = 0;
    bool progressOnGui = false;
    auto job = jobs.startOnService(
        service, vdl::SM_COMPARE, nullptr,
        [&](JobContext& context) -> std::function<void()> {
            {
                std::lock_guard lock(orderMutex);
                order.push_back(2);
            }
            context.progress("comparing", 0.5);
            const int answer = context.ask<int>([] { return 7; }, 2);
            // The returned closure is the job's result step. It copies the answer, since that
            // local is gone when the closure runs, and refers to the test's own variable for the
            // output.
            return [&result, answer] { result = answer; };
        },
        [&](const JobProgress&) { progressOnGui = OnGuiThread(); });
    ASSERT_TRUE(job);
    // The job counts as running while it is still queued, as the first request has not been
    // released yet.
    EXPECT_EQ(jobs.running(), 1u);
    release.open();
    ASSERT_TRUE(RunEventsUntil([&] { return job->ended(); }));
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(progressOnGui);
    EXPECT_EQ(jobs.running(), 0u);
    std::lock_guard lock(orderMutex);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // The service is declared first and would be destroyed last, after the gate, mutex and vector
    // its requests refer to. Stopping it here ends its work while they still exist.
    service.shutdown();
}
