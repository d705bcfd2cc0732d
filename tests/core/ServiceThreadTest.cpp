/*
 * Checks the service thread from the GUI side: posted work runs on the service thread, while
 * batches, questions and the done step come back to the GUI thread through its event loop. The
 * fixture supplies a temporary directory, a service and a spy on requestFinished. A test posts
 * lambdas, keeps the event loop turning until the expected requests have finished, then reads what
 * the GUI-side steps stored. Atomic flags cross between the threads and fix the order of events
 * where timing matters. While the GUI thread is blocked, no delivery or question is served.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QEventLoop>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/OperationState.h"
#include "core/ServiceThread.h"

using core::ServiceContext;
using core::ServiceThread;
using namespace std::chrono_literals;

namespace {

// Stands in for a file window's container.
class Receiver : public QObject {
public:
    void add(const std::vector<std::string>& batch)
    {
        // Sticky: one batch applied on a wrong thread leaves the flag false whatever follows.
        onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
        names.insert(names.end(), batch.begin(), batch.end());
        ++batches;
    }
    std::vector<std::string> names;
    int batches = 0;
    bool onGuiThread = true;
};

// Waits (running the GUI event loop) until `count` requests have finished.
bool WaitFinished(QSignalSpy& finished, int count, int timeoutMs = 20000)
{
    // wait(50) runs an event loop, so deliveries are applied while this waits; it returns early on
    // a signal, and the loop repeats until the count or the time limit is reached.
    QElapsedTimer timer;
    timer.start();
    while (finished.count() < count && timer.elapsed() < timeoutMs) finished.wait(50);
    return finished.count() >= count;
}

// Polls without running an event loop. On the GUI thread it suits only a flag that the work sets
// by itself, since no delivery or call would be served meanwhile.
void WaitFor(const std::atomic<bool>& flag)
{
    while (!flag.load()) std::this_thread::sleep_for(1ms);
}

// A directory listing as later work routines do it: readdir, records in batches.
void ListTree(ServiceContext& context, const std::string& root, Receiver* receiver,
              size_t batchSize)
{
    std::vector<std::string> batch;
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
        const std::string dir = pending.back();
        pending.pop_back();
        DIR* stream = opendir(dir.c_str());
        if (stream == nullptr) continue;
        while (dirent* entry = readdir(stream)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (entry->d_type == DT_DIR) pending.push_back(dir + "/" + name);
            // Names are relative to root with a leading slash: for root /tmp/t, file3.txt in
            // /tmp/t/dir0 becomes /dir0/file3.txt, the form MakeTree returns.
            batch.push_back(dir.substr(root.size()) + "/" + name);
            if (batch.size() == batchSize) {
                // The closure takes its own copy of batch, because the work clears and refills the
                // vector while the GUI thread may not have applied it yet.
                context.deliver([receiver, batch] { receiver->add(batch); });
                batch.clear();
            }
        }
        closedir(stream);
    }
    // The batch carries over from one directory to the next, so at the end at most one short batch
    // is left; an empty tree delivers nothing.
    if (!batch.empty()) context.deliver([receiver, batch] { receiver->add(batch); });
}

class ServiceThreadTest : public ::testing::Test {
protected:
    // dirs x files entries below one temporary directory; returns the expected names.
    std::set<std::string> MakeTree(int dirs, int files)
    {
        std::set<std::string> names;
        for (int d = 0; d < dirs; ++d) {
            const QString sub = QString("dir%1").arg(d);
            EXPECT_TRUE(QDir(tree.path()).mkdir(sub));
            names.insert("/" + sub.toStdString());
            for (int f = 0; f < files; ++f) {
                const std::string name = "/" + sub.toStdString() + "/file" + std::to_string(f) + ".txt";
                std::ofstream(tree.path().toStdString() + name) << f;
                names.insert(name);
            }
        }
        return names;
    }

    // Declared in this order so that destruction runs backwards: the spy goes before the service
    // it watches, and the directory is removed after the service is gone.
    QTemporaryDir tree;
    ServiceThread service;
    QSignalSpy finished{&service, &ServiceThread::requestFinished};
};

TEST_F(ServiceThreadTest, ListingArrivesInBatchesOnTheGuiThread)
{
    // 4 directories and 4 x 1000 files give 4004 names. In batches of 256 that is 15 full ones
    // (3840 names) and a last one of 164, so 16 in all, above the 15 asked for below.
    const std::set<std::string> expected = MakeTree(4, 1000);
    Receiver receiver;
    const std::string root = tree.path().toStdString();
    ASSERT_TRUE(service.post(vdl::SM_LISTDIR, &receiver, [&receiver, root](ServiceContext& c) {
        ListTree(c, root, &receiver, 256);
    }));
    ASSERT_TRUE(WaitFinished(finished, 1));
    EXPECT_EQ(finished.at(0).at(0).toInt(), vdl::SM_LISTDIR);
    // The size check finds a name delivered twice, which the set comparison would hide.
    EXPECT_EQ(receiver.names.size(), expected.size());
    EXPECT_EQ(std::set<std::string>(receiver.names.begin(), receiver.names.end()), expected);
    EXPECT_GE(receiver.batches, 15);
    EXPECT_TRUE(receiver.onGuiThread);
}

TEST_F(ServiceThreadTest, RequestsRunOneAfterTheOtherInPostingOrder)
{
    MakeTree(2, 500);
    Receiver first, second;
    // note is called from the work on the service thread and from the done steps on the GUI
    // thread, so the log needs a lock.
    std::mutex logMutex;
    std::vector<std::string> log;
    auto note = [&](const std::string& event) {
        std::lock_guard lock(logMutex);
        log.push_back(event);
    };
    const std::string root = tree.path().toStdString();
    bool secondEmptyWhenFirstDone = false;
    service.post(
        vdl::SM_LISTDIR, &first,
        [&, root](ServiceContext& c) {
            note("first work");
            ListTree(c, root, &first, 100);
            std::this_thread::sleep_for(50ms);
            return first.objectName().size();  // a typed result
        },
        [&](qsizetype) {
            note("first done");
            secondEmptyWhenFirstDone = second.names.empty();
        });
    service.post(
        vdl::SM_LISTDIR, &second,
        [&, root](ServiceContext& c) {
            note("second work");
            ListTree(c, root, &second, 100);
        },
        [&] { note("second done"); });
    ASSERT_TRUE(WaitFinished(finished, 2));
    EXPECT_EQ(log, (std::vector<std::string>{"first work", "first done", "second work", "second done"}));
    EXPECT_TRUE(secondEmptyWhenFirstDone);
    // 2 directories plus 2 x 500 files.
    EXPECT_EQ(first.names.size(), 1002u);
    EXPECT_EQ(second.names.size(), 1002u);
}

std::atomic<int> g_busyNotices{0};
std::atomic<bool> g_noticeOffGuiThread{false};

TEST_F(ServiceThreadTest, BusyWhileWorkRunsAndTheListenerHearsOnTheGuiThread)
{
    g_busyNotices = 0;
    core::SetOperationBusyListener([] {
        if (QThread::currentThread() != qApp->thread()) g_noticeOffGuiThread = true;
        ++g_busyNotices;
    });
    std::atomic<bool> release{false};
    std::atomic<bool> busyInside{false};
    // Starts as true, so the false expected below can only come from the request having run.
    std::atomic<bool> busyInMessageRequest{true};
    service.post(vdl::SM_DROP, nullptr, [&](ServiceContext&) {
        busyInside = core::OperationBusy.load();
        // Holds the request open until the GUI thread has heard a notice, so the busy state is
        // still set when idle() and the first notice are checked.
        WaitFor(release);
    });
    service.post(vdl::SM_ARCHIVERERROR, nullptr,
                 [&](ServiceContext&) { busyInMessageRequest = core::OperationBusy.load(); });
    EXPECT_FALSE(service.idle());  // from the moment of posting, not from the start of the work
    QTRY_VERIFY(g_busyNotices.load() >= 1);
    release = true;
    ASSERT_TRUE(WaitFinished(finished, 2));
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(busyInMessageRequest);
    EXPECT_TRUE(service.idle());
    EXPECT_FALSE(core::OperationBusy.load());
    QTRY_VERIFY(g_busyNotices.load() >= 2);  // set and cleared
    EXPECT_FALSE(g_noticeOffGuiThread.load());
    core::SetOperationBusyListener(nullptr);
}

TEST_F(ServiceThreadTest, GuiKeepsRunningDuringLongRequest)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // 400 ms of work leaves room for about 40 ticks; the test asks for 10 to tolerate a slow
    // machine. A GUI thread blocked by the work would have counted next to none.
    timer.start(10);
    std::atomic<int> ticksSeenByWork{-1};
    service.post(vdl::SM_BUILDTREE, nullptr, [&](ServiceContext& c) {
        std::this_thread::sleep_for(400ms);
        // Ask the GUI thread for its tick count the way a routine asks a question.
        int seen = -1;
        // call blocks the work until the GUI thread has run the lambda, so ticks is touched by one
        // thread only and seen is set before it is copied.
        EXPECT_TRUE(c.call([&] { seen = ticks; }));
        ticksSeenByWork = seen;
    });
    ASSERT_TRUE(WaitFinished(finished, 1));
    EXPECT_GE(ticksSeenByWork.load(), 10);
}

TEST_F(ServiceThreadTest, ClosedWindowReceivesNothing)
{
    MakeTree(1, 300);
    auto* doomed = new Receiver;
    std::atomic<bool> closed{false};
    // Starts as true, so only a call that reports failure turns it false.
    std::atomic<bool> callRan{true};
    int deliveries = 0;
    const std::string root = tree.path().toStdString();
    service.post(
        vdl::SM_LISTDIR, doomed,
        [&, doomed, root](ServiceContext& c) {
            // The listing begins only after the receiver is deleted, so its batches, the call and
            // the done step all meet a closed window.
            WaitFor(closed);
            ListTree(c, root, doomed, 50);  // the pointer is only used inside apply
            callRan = c.call([&] { ++deliveries; });
            return 1;
        },
        [&](int) { ++deliveries; });
    delete doomed;
    closed = true;
    // The service goes on with the next request.
    Receiver alive;
    service.post(vdl::SM_LISTDIR, &alive,
                 [&, root](ServiceContext& c) { ListTree(c, root, &alive, 50); });
    ASSERT_TRUE(WaitFinished(finished, 2));
    EXPECT_EQ(deliveries, 0);
    EXPECT_FALSE(callRan);
    EXPECT_EQ(alive.names.size(), 301u);
}

TEST_F(ServiceThreadTest, ShutdownDropsQueueAndStopsRunningWork)
{
    std::atomic<bool> started{false};
    std::atomic<bool> sawStop{false};
    std::atomic<int> laterRuns{0};
    service.post(vdl::SM_BUILDTREE, nullptr, [&](ServiceContext& c) {
        started = true;
        while (!c.stopping()) std::this_thread::sleep_for(1ms);
        sawStop = true;
        c.deliver([&] { ++laterRuns; });  // too late: dropped
    });
    for (int i = 0; i < 3; ++i)
        service.post(vdl::SM_LISTDIR, nullptr, [&](ServiceContext&) { ++laterRuns; });
    // Without this wait the shutdown could drop the first request from the queue too, and its work
    // would never see stopping().
    WaitFor(started);
    service.shutdown();
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(service.post(vdl::SM_LISTDIR, nullptr, [&](ServiceContext&) { ++laterRuns; }));
    // Gives a wrongly queued closure the chance to run before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(laterRuns.load(), 0);
    EXPECT_FALSE(core::OperationBusy.load());
    EXPECT_TRUE(service.idle());  // the dropped requests do not count as pending
    service.shutdown();  // twice is harmless
}

// The service hands over through the program inbox: its shutdown releases a routine whose
// question is still open (a box that the quitting program leaves) and drops its batches, and
// leaves the inbox open for the rest of the program.
TEST_F(ServiceThreadTest, ShutdownReleasesAnOpenQuestionAndLeavesTheProgramInboxOpen)
{
    std::atomic<int> answered{-1};
    std::atomic<int> lateBatches{0};
    bool shutdownReturned = false;
    service.post(vdl::SM_COMPARE, nullptr, [&](ServiceContext& c) {
        answered = c.call([&] {
            QEventLoop modal;  // stands for the box's own loop
            // shutdown runs on the GUI thread inside the very question that the work waits for. If
            // it waited for the work without first releasing the call, the two threads would block
            // each other.
            QTimer::singleShot(20, &modal, [&] {
                service.shutdown();
                shutdownReturned = true;
                modal.quit();
            });
            modal.exec();
        });
        c.deliver([&] { ++lateBatches; });
    });
    QElapsedTimer clock;
    clock.start();
    while (answered.load() == -1 && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(answered.load(), 0) << "the routine was released with no answer";
    EXPECT_TRUE(shutdownReturned);
    bool othersRun = false;
    ASSERT_NE(core::GuiInbox::program()->post([&] { othersRun = true; }), 0u);
    while (!othersRun && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(othersRun);
    EXPECT_EQ(lateBatches.load(), 0);
}

}  // namespace
