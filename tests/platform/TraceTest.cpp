/*
 * Tests the trace output from the assembly of single lines up to the monitor program that prints
 * them. TraceLine collects characters in a line buffer and hands finished lines to a send
 * callback, which the first tests replace by a collector. Trace formats its arguments, feeds such
 * a line and sends the results to a POSIX message queue, which the fixture creates and reads back.
 * SetTraceQueueName has to select the queue before Trace is called, and nullptr returns to the
 * default name. The last test starts the monitor as a process and checks its output and its
 * clean-up on a signal.
 */
#include "platform/Trace.h"

#include <QProcess>
#include <QRegularExpression>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mqueue.h>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::TraceLine;

namespace {

// The defaulted comparison lets whole vectors of lines be checked at once, text and bell together.
struct Sent {
    std::string text;
    bool bell;
    bool operator==(const Sent&) const = default;
};

struct Collector {
    std::vector<Sent> lines;
    int result = 0;  // what each send answers
};

// The context is the Collector given to feed, passed through as a plain pointer. The length
// includes the terminating NUL, hence the length - 1. A result other than 0 tells feed that the
// send failed.
int Collect(void* context, const char* text, int32_t length, bool bell)
{
    auto* collector = static_cast<Collector*>(context);
    collector->lines.push_back({std::string(text, size_t(length - 1)), bell});
    return collector->result;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

TEST(PlatformTraceLineTest, LineAssembly)
{
    // Tab stops lie five columns apart: in "a\tb" the tab moves from column 1 to 5, which gives
    // four blanks. A line is sent as soon as it has 101 characters, so 250 of them make two lines
    // and leave 250 - 202 = 48 waiting. VT is ignored, while FF sends the line as LF does.
    struct Case {
        std::string input;
        std::vector<Sent> sent;
        // column is the position of the next character, counted from 0; last is the highest
        // position written so far, or -1 for none. After "ab\t" they are 5 and 1, since a tab
        // moves on without writing.
        int column, last;  // state left for the next call
    } cases[] = {
        {"a\tb\n", {{"a    b", false}}, 0, -1},
        {Repeat('x', 250), {{Repeat('x', 101), false}, {Repeat('x', 101), false}}, 48, 47},
        {Repeat('x', 101) + "\n", {{Repeat('x', 101), false}, {"", false}}, 0, -1},
        {"abc\rX\n", {{"Xbc", false}}, 0, -1},
        {"abcdefg\r\tX\n", {{"abcdeXg", false}}, 0, -1},  // TAB keeps written text
        {"ab\b\bX\n", {{"aX", false}}, 0, -1},              // BS stops at column 1
        {"\bX\n", {{" X", false}}, 0, -1},                  // the skipped column is a blank
        {"\aring\nplain\n", {{"ring", true}, {"plain", false}}, 0, -1},
        {"a\vb\fc", {{"ab", false}}, 1, 0},
        {"\n", {{"", false}}, 0, -1},
        // TAB at column 100 reaches the end: the line goes out without the trailing blank.
        {Repeat('x', 100) + "\tY\n", {{Repeat('x', 100), false}, {"Y", false}}, 0, -1},
        {"ab\t", {}, 5, 1},
    };
    for (const Case& c : cases) {
        TraceLine line;
        Collector collector;
        EXPECT_EQ(line.feed(c.input, Collect, &collector), 0);
        EXPECT_EQ(collector.lines, c.sent) << c.input;
        EXPECT_EQ(line.column(), c.column) << c.input;
        EXPECT_EQ(line.lastColumn(), c.last) << c.input;
    }
}

TEST(PlatformTraceLineTest, FailedSendStopsAndDropsTheLine)
{
    TraceLine line;
    Collector collector;
    collector.result = platform::kTraceSendFailed;
    // The send of "ab" fails, and feed returns at once without looking at "cd", so the collector
    // sees one line. The failed line and its bell are dropped, not kept for another try.
    EXPECT_EQ(line.feed("\aab\ncd\n", Collect, &collector), platform::kTraceSendFailed);
    ASSERT_EQ(collector.lines.size(), 1u);
    EXPECT_EQ(line.column(), 0);
    EXPECT_FALSE(line.bell());
    // A long line whose sends fail never grows past its buffer.
    EXPECT_EQ(line.feed(Repeat('y', 300), Collect, &collector), platform::kTraceSendFailed);
    collector.result = 0;
    collector.lines.clear();
    // With sends working again "z" arrives alone, so nothing of the 300 characters stayed in the
    // buffer.
    EXPECT_EQ(line.feed("z\n", Collect, &collector), 0);
    EXPECT_EQ(collector.lines, (std::vector<Sent>{{"z", false}}));
}

// One message taken apart: two 32-bit integers, then the text with its terminating NUL. The length
// counts that NUL and is negative when the line carries a bell.
struct Element {
    int32_t request;
    int32_t length;
    std::string text;  // without the terminator
};

// The process id separates test programs running at the same time, and the counter separates the
// queues within one program. Queue names have to begin with a slash.
std::string UniqueQueueName(const char* tag)
{
    static std::atomic<int> counter{0};
    return "/vdltest-" + std::string(tag) + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

class PlatformTraceQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        name = UniqueQueueName("q");
        mq_attr attributes{};
        attributes.mq_maxmsg = 10;
        attributes.mq_msgsize = 256;
        // O_NONBLOCK lets receive() report an empty queue at once instead of waiting for a
        // message. O_EXCL makes the call fail if a queue of this name is already there.
        queue = mq_open(name.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NONBLOCK, 0600, &attributes);
        ASSERT_NE(queue, mqd_t(-1)) << std::strerror(errno);
        platform::SetTraceQueueName(name.c_str());
    }
    void TearDown() override
    {
        platform::SetTraceQueueName(nullptr);
        mq_close(queue);
        // Closing does not remove a queue: the name and its messages would outlive the process
        // without the unlink.
        mq_unlink(name.c_str());
    }
    std::optional<Element> receive()
    {
        // As large as mq_msgsize in SetUp; with a smaller buffer mq_receive fails whatever the
        // size of the message.
        char buffer[256];
        const ssize_t n = mq_receive(queue, buffer, sizeof buffer, nullptr);
        if (n < 0) return std::nullopt;
        EXPECT_GE(n, 8);
        Element element{};
        std::memcpy(&element.request, buffer, 4);
        std::memcpy(&element.length, buffer + 4, 4);
        // For "ring" with a bell the length is -5, so five bytes of text follow the 8-byte head
        // and the message has 13 bytes.
        const size_t textBytes = size_t(std::abs(element.length));
        EXPECT_EQ(size_t(n), 8 + textBytes);
        EXPECT_EQ(buffer[8 + textBytes - 1], '\0');
        element.text.assign(buffer + 8, textBytes - 1);
        return element;
    }
    std::string name;
    mqd_t queue = mqd_t(-1);
};

TEST_F(PlatformTraceQueueTest, ElementsCarryTimeLengthAndBell)
{
    const auto before = int32_t(std::time(nullptr));
    // The result is the number of characters formatted, 27 and the LF. The element's length is
    // also 28, but there it is 27 and the NUL. The second call gives 6 for BEL, four letters and
    // LF, while its element has -5.
    EXPECT_EQ(platform::Trace("Main Window = %d %d %d %d\n", 10, 10, 640, 474), 28);
    EXPECT_EQ(platform::Trace("\a%s\n", "ring"), 6);
    const auto after = int32_t(std::time(nullptr));

    auto first = receive();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "Main Window = 10 10 640 474");
    EXPECT_EQ(first->length, 28);
    EXPECT_GE(first->request, before);
    EXPECT_LE(first->request, after);
    auto second = receive();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, "ring");
    EXPECT_EQ(second->length, -5);
    EXPECT_FALSE(receive());
}

TEST_F(PlatformTraceQueueTest, LongTextIsCutAndPartialLineWaitsForTheNextCall)
{
    const std::string big = Repeat('x', 400);
    EXPECT_EQ(platform::Trace("%s\n", big.c_str()), platform::kTraceWorkArea);  // LF cut off
    // The formatted text is cut to the work area: two full lines of 101 are sent and 98 characters
    // wait, 300 in all. The single LF below then sends those 98.
    EXPECT_EQ(receive()->text, Repeat('x', 101));
    EXPECT_EQ(receive()->text, Repeat('x', 101));
    EXPECT_FALSE(receive());
    EXPECT_EQ(platform::Trace("\n"), 1);
    EXPECT_EQ(receive()->text, Repeat('x', 98));
}

TEST_F(PlatformTraceQueueTest, CaughtExceptionsAreTraced)
{
    try {
        throw std::runtime_error("no space");
    } catch (...) {
        // Gets no exception as an argument, so it has to be called while the handler is active.
        platform::TraceCaughtException("listing /tmp");
    }
    try {
        throw 7;
    } catch (...) {
        platform::TraceCaughtException("service request 3");
    }
    EXPECT_EQ(receive()->text, "listing /tmp: no space");
    EXPECT_EQ(receive()->text, "service request 3: an exception that is no std::exception");
    EXPECT_FALSE(receive());
}

TEST_F(PlatformTraceQueueTest, FullQueueReportsSendFailure)
{
    // These lines fill the queue, which SetUp limits to 10 messages. The next one must return an
    // error instead of blocking, and it must not disturb the ten already queued.
    for (int i = 0; i < 10; ++i) ASSERT_GT(platform::Trace("line %d\n", i), 0);
    EXPECT_EQ(platform::Trace("one too many\n"), platform::kTraceSendFailed);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(receive()->text, "line " + std::to_string(i));
}

TEST_F(PlatformTraceQueueTest, ThreadsDoNotMixPartialLines)
{
    constexpr int kThreads = 2, kLines = 5;  // the queue holds 10
    // Turn counter shared by the threads: with two of them, thread 0 runs on even values and
    // thread 1 on odd ones.
    std::atomic<int> step{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &step] {
            for (int i = 0; i < kLines; ++i) {
                // Take turns piece by piece, so the pieces of both threads interleave.
                for (int piece = 0; piece < 3; ++piece) {
                    while (step.load() % kThreads != t) std::this_thread::yield();
                    const int rc = piece == 0   ? platform::Trace("thread %d ", t)
                                   : piece == 1 ? platform::Trace("line %d", i)
                                                : platform::Trace("\n");
                    // Must not be an ASSERT: that would leave the lambda before the increment, and
                    // the other thread would wait for its turn forever.
                    EXPECT_GT(rc, 0);
                    ++step;
                }
            }
        });
    for (auto& thread : threads) thread.join();
    // Compared as multisets, so the order of arrival does not matter but a lost, doubled or mixed
    // line does.
    std::multiset<std::string> got, expected;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i) expected.insert("thread " + std::to_string(t) + " line " + std::to_string(i));
    while (auto element = receive()) got.insert(element->text);
    EXPECT_EQ(got, expected);
}

TEST(PlatformTraceTest, OffWithoutQueueAndErrorsReported)
{
    // A well-formed name without a queue means that nobody is listening, which is an ordinary
    // state with its own code. A name that cannot be opened at all is an error.
    platform::SetTraceQueueName(UniqueQueueName("absent").c_str());
    EXPECT_EQ(platform::Trace("nobody listens %d\n", 1), platform::kTraceOff);
    platform::SetTraceQueueName("no-leading-slash");
    EXPECT_EQ(platform::Trace("x\n"), platform::kTraceOpenFailed);
    platform::SetTraceQueueName(nullptr);
    EXPECT_STREQ(platform::TraceQueueName(), "/PRINTF32");
}

TEST_F(PlatformTraceQueueTest, FormattingErrorIsReported)
{
    // A field width beyond int: the formatter refuses it (EOVERFLOW) and returns -1.
    const std::string tooWide = "%" + Repeat('9', 11) + "d\n";
    // The formatter's negative result is added to the base, so -1 arrives as the base minus 1, and
    // nothing is sent.
    EXPECT_EQ(platform::Trace(tooWide.c_str(), 1), platform::kTraceFormatErrorBase - 1);
    EXPECT_FALSE(receive());
}

// The monitor creates the queue, prints what arrives and removes the queue when stopped.
TEST(PlatformTraceMonitorTest, PrintsLinesAndRemovesQueueOnSignal)
{
    for (const int stopSignal : {SIGTERM, SIGINT}) {
        const std::string name = UniqueQueueName("mon");
        QProcess monitor;
        monitor.start(QStringLiteral(VDL_BUILD_DIR "/vandrel-trace"), {QString::fromStdString(name)});
        ASSERT_TRUE(monitor.waitForStarted(5000));

        mqd_t probe = mqd_t(-1);
        // A started process may not have created its queue yet, so this tries up to 500 times with
        // 10 ms between attempts, about five seconds.
        for (int i = 0; i < 500 && probe == mqd_t(-1); ++i) {
            probe = mq_open(name.c_str(), O_WRONLY);
            if (probe == mqd_t(-1)) usleep(10000);
        }
        ASSERT_NE(probe, mqd_t(-1)) << "the monitor did not create " << name;
        mq_close(probe);

        platform::SetTraceQueueName(name.c_str());
        EXPECT_EQ(platform::Trace("hello %d\n", 42), 9);
        EXPECT_EQ(platform::Trace("\abell\n"), 6);
        platform::SetTraceQueueName(nullptr);

        QByteArray output;
        // Output may come in pieces. Reading goes on until two line ends have arrived or 100 waits
        // of up to 100 ms have passed.
        for (int i = 0; i < 100 && output.count('\n') < 2; ++i) {
            monitor.waitForReadyRead(100);
            output += monitor.readAllStandardOutput();
        }
        // Each line starts with a time of day. The bell is printed after the text, although Trace
        // received it in front.
        const QRegularExpression expected(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d hello 42\n\\d\\d:\\d\\d:\\d\\d bell\a\n$"));
        EXPECT_TRUE(expected.match(QString::fromLatin1(output)).hasMatch()) << output.toStdString();

        ASSERT_EQ(kill(pid_t(monitor.processId()), stopSignal), 0);
        ASSERT_TRUE(monitor.waitForFinished(5000));
        // Without a handler either signal would kill the process and Qt would report a crash, so a
        // normal exit with code 0 shows that the monitor ended by itself.
        EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(monitor.exitCode(), 0);
        errno = 0;
        // ENOENT proves that the name is gone, not merely that the queue cannot be opened.
        EXPECT_EQ(mq_open(name.c_str(), O_WRONLY), mqd_t(-1));
        EXPECT_EQ(errno, ENOENT);
    }
}

}  // namespace
