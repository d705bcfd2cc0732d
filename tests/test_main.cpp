// Test entry point shared by every test program. The application is created only when tests
// run: CTest lists the tests by starting the program with --gtest_list_tests, possibly without
// a display platform. The tests of the layers below the widgets get a QCoreApplication and no
// Qt Gui or Widgets (VDL_TEST_WIDGETS=0).
#if VDL_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <QtGlobal>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#if defined(__SANITIZE_THREAD__)
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

// Qt's own worker threads (image conversion and scaling while painting) synchronise through
// primitives inside the uninstrumented Qt libraries, which ThreadSanitizer cannot see; their
// reports name only Qt frames. Races between two accesses in our own code are still reported.
//
// QProcess starts a child with clone(CLONE_VM | CLONE_VFORK): until it execs, the child runs in
// the parent's memory on the parent thread's thread-local storage. The sanitizer's clone
// wrapper does its after-fork bookkeeping for the child there, that is, on the parent's own
// state: the parent is then taken for the child of a fork (its next thread start ends it, with
// die_after_fork=0 it goes on) and the calling thread's locks and atomics go partly unseen, so
// hand-overs between it and other threads (a watched call's answer, a service request) are
// reported as races by whichever test comes after the first process start. Such a clone is made
// a fork with its own copy of the memory here, which the sanitizer handles; the child only
// execs, so it does the same work.
extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list more;
    va_start(more, arg);
    pid_t* parentTid = va_arg(more, pid_t*);
    void* tls = va_arg(more, void*);
    pid_t* childTid = va_arg(more, pid_t*);
    va_end(more);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto sanitizerClone = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    constexpr int kBorrowsParent = CLONE_VM | CLONE_VFORK;
    if ((flags & kBorrowsParent) == kBorrowsParent && !(flags & CLONE_THREAD)) flags &= ~kBorrowsParent;
    return sanitizerClone(fn, stack, flags, arg, parentTid, tls, childTid);
}

extern "C" const char* __tsan_default_suppressions()
{
    // The bounded-shutdown test leaves its stuck job thread to end with the process, as
    // shutdown does with a job stuck in a system call.
    // On a display (the tests of tests/x11 and the programs they start) the X connection has a
    // reading thread of its own in the uninstrumented platform plugin, and the session bus a
    // thread of Qt's that shares the GLib event loop's descriptors.
    return "race:libQt6Core.so.6\n"
           "race:libQt6Gui.so.6\n"
           "race:libQt6XcbQpa.so.6\n"
           "race:libQt6DBus.so.6\n"
           "race:libxcb.so.1\n"
           "race:libglib-2.0.so.0\n"
           "race:libdbus-1.so.3\n"
           "thread:JobListTest_ShutdownWaitsABoundedTimeForAStuckJob_Test::TestBody\n";
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// The session bus library keeps a buffer of its own to the end of the process; Qt opens the bus
// on a display (the tests of tests/x11 and the programs they start).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so.3\n"; }
#endif

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<TestApplication> app;
    if (!listing) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<TestApplication>(argc, argv);
    }
    return RUN_ALL_TESTS();
}
