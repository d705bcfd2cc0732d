/*
 * Checks that the application's override cursor follows a request on the service thread: the
 * request is held open by an atomic flag until the wait cursor has been seen, then let go, and the
 * cursor must vanish again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/OperationState.h"
#include "core/ServiceThread.h"
#include "ui/BusyPointer.h"

using namespace std::chrono_literals;

namespace {

TEST(BusyPointer, FollowsTheFlagAsTheServiceThreadSetsAndClearsIt)
{
    core::ServiceThread service;
    QSignalSpy finished{&service, &core::ServiceThread::requestFinished};
    ui::BusyPointer pointer;  // nothing polls: the service's own updates must do it
    std::atomic<bool> release{false};
    service.post(vdl::SM_DROP, nullptr, [&](core::ServiceContext&) {
        while (!release.load()) std::this_thread::sleep_for(1ms);
    });
    // The QTRY macros run the event loop while they wait, so signals queued from another thread
    // can arrive.
    QTRY_VERIFY(QApplication::overrideCursor() != nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(pointer.isShowing());
    release = true;
    QTRY_COMPARE(finished.count(), 1);
    QTRY_VERIFY(QApplication::overrideCursor() == nullptr);
    EXPECT_FALSE(pointer.isShowing());
}

}  // namespace
