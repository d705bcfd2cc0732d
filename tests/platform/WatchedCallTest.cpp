// Calls that may block in the file system, watched with the drive time limit: a stuck one is
// given up on, a slow one that keeps coming back from its system calls is not cut.
#include "fixtures/SlowDirectories.h"
#include "platform/AbandonableCall.h"
#include "platform/DirectorySearch.h"
#include "platform/FileAttributes.h"
#include "platform/ReturnCodes.h"
#include "platform/WatchedCall.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::WatchedCall;
using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(WatchedCall, StuckCallIsGivenUpOnAfterTheLimitWhileAProgressingOneRunsToItsEnd)
{
    constexpr auto kLimit = 150ms;
    const struct {
        const char* what;
        std::chrono::milliseconds step;  // one "system call"
        int steps;
        WatchedCall::Outcome outcome;
        long long atLeast, atMost;  // milliseconds until wait() returns
    } cases[] = {
        {"progressing for four limits", 40ms, 15, WatchedCall::Outcome::Done, 550, 1500},
        {"one call that never returns", 3000ms, 1, WatchedCall::Outcome::Stuck, 150, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto finished = std::make_shared<std::atomic<bool>>(false);
        const auto start = Clock::now();
        const auto call = WatchedCall::start([c, finished] {
            for (int i = 0; i < c.steps; ++i) {
                std::this_thread::sleep_for(c.step);
                platform::MarkProgress();
            }
            finished->store(true);
        });
        EXPECT_EQ(call->wait(kLimit), c.outcome);
        const long long took = MillisecondsSince(start);
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, c.atMost);
        EXPECT_EQ(finished->load(), c.outcome == WatchedCall::Outcome::Done);
    }
    EXPECT_EQ(platform::ThreadProgress(), nullptr) << "only watched threads count";
}

TEST(WatchedCall, WaiterThatIsToldToGoReturnsAtOnce)
{
    std::atomic<bool> go{false};
    const auto call = WatchedCall::start([] { std::this_thread::sleep_for(3s); });
    std::thread teller([&] {
        std::this_thread::sleep_for(100ms);
        go = true;
    });
    const auto start = Clock::now();
    EXPECT_EQ(call->wait(10s, [&] { return go.load(); }), WatchedCall::Outcome::Abandoned);
    EXPECT_LT(MillisecondsSince(start), 600);
    teller.join();
    EXPECT_FALSE(call->done());
}

// The stand-in reader makes a search of one directory block: watched, the search is stuck
// after the limit; the same search of a merely slow directory answers in full.
TEST(WatchedCall, DirectorySearchOfAStuckDirectoryAndOfASlowOne)
{
    QTemporaryDir dir;
    const std::string root = QFile::encodeName(dir.path()).toStdString();
    for (const char* name : {"stuck", "slow"}) {
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/" + name + "/a"));
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/" + name + "/b"));
    }
    fixtures::SlowDirectories standIn(200ms);
    standIn.stuck(root + "/stuck");
    standIn.slow(root + "/slow", 100ms);
    for (const bool stuck : {true, false}) {
        SCOPED_TRACE(stuck ? "stuck" : "slow");
        auto found = std::make_shared<std::atomic<int>>(0);
        const std::string spec = root + (stuck ? "/stuck/*" : "/slow/*");
        const auto call = WatchedCall::start([spec, found] {
            platform::SearchDirectory(spec, platform::FILE_DIRECTORY, [&](std::vector<platform::DirEntry>&& batch) {
                *found += int(batch.size());
            });
        });
        EXPECT_EQ(call->wait(platform::DriveTimeLimit()),
                  stuck ? WatchedCall::Outcome::Stuck : WatchedCall::Outcome::Done);
        EXPECT_EQ(found->load(), stuck ? 0 : 4);  // ".", "..", "a", "b"
        EXPECT_EQ(standIn.reads(root + (stuck ? "/stuck" : "/slow")), 1);
    }
}

// A dead mount asked again and again holds at most the bound of threads: the calls beyond it
// are not run and answer "stuck" at once; once the stuck ones return, calls run again.
TEST(WatchedCall, CallsStuckOnADeadMountAreBoundedInNumber)
{
    QTemporaryDir dir;
    const std::string stuck = QFile::encodeName(dir.path()).toStdString() + "/dead";
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(stuck.c_str())));
    const auto waitFor = [](const auto& done) {
        const auto until = Clock::now() + 20s;
        while (!done() && Clock::now() < until) std::this_thread::sleep_for(5ms);
        return done();
    };
    ASSERT_TRUE(waitFor([] { return platform::RunningAbandonableCalls() == 0; }));
    const auto list = [stuck] {
        return WatchedCall::start([stuck] {
            platform::SearchDirectory(stuck + "/*", platform::FILE_DIRECTORY, [](std::vector<platform::DirEntry>&&) {});
        });
    };
    {
        fixtures::SlowDirectories standIn(200ms);
        standIn.stuck(stuck);
        std::vector<std::shared_ptr<WatchedCall>> calls;
        for (int i = 0; i < platform::kMaxAbandonableCalls; ++i) calls.push_back(list());
        ASSERT_TRUE(waitFor([&] { return standIn.reads(stuck) == platform::kMaxAbandonableCalls; }));
        EXPECT_EQ(calls.front()->wait(platform::DriveTimeLimit()), WatchedCall::Outcome::Stuck);
        for (int i = 0; i < 3; ++i) {
            const auto beyond = list();
            EXPECT_EQ(beyond->poll(std::chrono::hours(1)), WatchedCall::Outcome::Stuck);
            EXPECT_EQ(beyond->wait(std::chrono::hours(1)), WatchedCall::Outcome::Stuck);
        }
        EXPECT_EQ(platform::RunningAbandonableCalls(), platform::kMaxAbandonableCalls);
        EXPECT_EQ(standIn.reads(stuck), platform::kMaxAbandonableCalls) << "the calls beyond the bound did not run";
    }  // the mount comes back
    ASSERT_TRUE(waitFor([] { return platform::RunningAbandonableCalls() == 0; }));
    EXPECT_EQ(list()->wait(platform::DriveTimeLimit()), WatchedCall::Outcome::Done);
}

// The exit code of a shell running `script`, started the way the program starts a process.
int ShellExitCode(const QString& script)
{
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    return shell.waitForFinished(10000) ? shell.exitCode() : -1;
}

// A process started while a watched call runs (the desktop opener during a listing) leaves the
// calls started and answered after it sound. Under ThreadSanitizer a start that the sanitizer
// took for a fork of this process made the next thread start end the program.
TEST(WatchedCall, CallsAcrossAProcessStartAnswerInFull)
{
    const auto answering = [](std::chrono::milliseconds after, std::string text) {
        auto answer = std::make_shared<std::string>();
        auto call = WatchedCall::start([answer, after, text] {
            std::this_thread::sleep_for(after);
            *answer = text;
        });
        return std::make_pair(call, answer);
    };
    const auto [before, beforeAnswer] = answering(300ms, "before");
    EXPECT_EQ(ShellExitCode(QStringLiteral("exit 3")), 3);
    const auto [after, afterAnswer] = answering(50ms, "after");
    ASSERT_EQ(before->wait(10s), WatchedCall::Outcome::Done);
    ASSERT_EQ(after->wait(10s), WatchedCall::Outcome::Done);
    EXPECT_EQ(*beforeAnswer, "before");
    EXPECT_EQ(*afterAnswer, "after");
}

}  // namespace
