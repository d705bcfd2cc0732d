#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/GuiInbox.h"

using core::GuiInbox;
using namespace std::chrono_literals;

namespace {

void RunEventsUntil(const std::atomic<bool>& flag, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!flag.load() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

// A delivered closure that opens a nested event loop (a modal box) lets drain() run again
// while closures posted before and after it wait. Every waiter must be told exactly about
// its own closure: not before it ran, and not only when the nested loop ends.
TEST(GuiInboxTest, WaitDoneFollowsItsOwnClosureWhenDrainReentersFromANestedLoop)
{
    GuiInbox inbox;
    std::atomic<bool> modalOpen{false}, modalEnds{false};
    std::atomic<bool> laterRan{false}, insideRan{false}, moreRan{false};
    std::atomic<bool> laterWaitReturned{false}, laterRanWhenReleased{false};
    std::atomic<bool> insideReleasedWhileModal{false}, insideWaitReturned{false};

    // Two threads post: the modal closure, and one queued right behind it in the same batch.
    uint64_t modalTicket = 0, laterTicket = 0;
    std::thread first([&] {
        modalTicket = inbox.post([&] {
            modalOpen = true;
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                if (modalEnds) loop.quit();
            });
            poll.start(5);
            loop.exec();
        });
    });
    first.join();
    std::thread second([&] { laterTicket = inbox.post([&] { laterRan = true; }); });
    second.join();

    std::thread laterWaiter([&] {
        inbox.waitDone(laterTicket);
        laterRanWhenReleased = laterRan.load();
        laterWaitReturned = true;
    });
    // While the box is open a third thread posts two more closures and waits for the first.
    std::thread third([&] {
        while (!modalOpen) std::this_thread::sleep_for(1ms);
        const uint64_t inside = inbox.post([&] { insideRan = true; });
        inbox.post([&] { moreRan = true; });
        inbox.waitDone(inside);
        insideReleasedWhileModal = !modalEnds.load();
        insideWaitReturned = true;
    });
    // The box stays open until both waiters are back, or long enough for a wrong release.
    std::thread closer([&] {
        QElapsedTimer clock;
        clock.start();
        while (!(laterWaitReturned && insideWaitReturned) && clock.elapsed() < 1500)
            std::this_thread::sleep_for(2ms);
        modalEnds = true;
    });

    RunEventsUntil(laterWaitReturned);
    RunEventsUntil(insideWaitReturned);
    closer.join();
    third.join();
    laterWaiter.join();

    EXPECT_TRUE(laterRanWhenReleased) << "waitDone returned before its closure ran";
    EXPECT_TRUE(insideReleasedWhileModal) << "a closure that ran inside the box was reported late";
    EXPECT_TRUE(moreRan);
    EXPECT_GT(laterTicket, modalTicket);
}

TEST(GuiInboxTest, CloseDropsWhatHasNotRunAndReleasesItsWaiter)
{
    GuiInbox inbox;
    std::atomic<bool> posted{false}, ran{false};
    bool result = true;
    std::thread waiter([&] {
        const uint64_t ticket = inbox.post([&] { ran = true; });
        posted = true;
        result = inbox.waitDone(ticket);
    });
    while (!posted) std::this_thread::sleep_for(1ms);
    inbox.close();  // the GUI thread never drained
    waiter.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
    EXPECT_EQ(inbox.post([] {}), 0u);
}
