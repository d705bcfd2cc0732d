// Test entry point shared by every test program. The QApplication is created only when tests
// run: CTest lists the tests by starting the program with --gtest_list_tests, possibly without
// a display platform.
#include <QApplication>
#include <QtGlobal>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#if defined(__SANITIZE_THREAD__)
// Qt's own worker threads (image conversion and scaling while painting) synchronise through
// primitives inside the uninstrumented Qt libraries, which ThreadSanitizer cannot see; their
// reports name only Qt frames. Races between two accesses in our own code are still reported.
// A process the tests start (the desktop opener's stand-in script) is forked while threads
// run; the child only execs, but the sanitizer's runtime in it may start a thread of its own
// before the exec and would kill the child for that.
extern "C" const char* __tsan_default_options() { return "die_after_fork=0"; }

extern "C" const char* __tsan_default_suppressions()
{
    // The bounded-shutdown test leaves its stuck job thread to end with the process, as
    // shutdown does with a job stuck in a system call.
    return "race:libQt6Core.so.6\n"
           "race:libQt6Gui.so.6\n"
           "thread:JobListTest_ShutdownWaitsABoundedTimeForAStuckJob_Test::TestBody\n";
}
#endif

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> app;
    if (!listing) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    }
    return RUN_ALL_TESTS();
}
