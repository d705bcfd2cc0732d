// vandrel-trace: owns the trace queue and prints each line that arrives as "HH:MM:SS text".
// Usage: vandrel-trace [queue-name]   (default /PRINTF32). Ends on SIGINT, SIGTERM or SIGHUP
// and removes the queue.
#include "platform/Trace.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mqueue.h>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace {

// Room for one element with some spare; the depth stays within the usual msg_max of 10.
constexpr long kMessageSize = 256;
constexpr long kQueueDepth = 10;

void PrintElement(const char* data, size_t size)
{
    if (size < platform::kTraceElementHeader) return;
    int32_t request = 0, length = 0;
    std::memcpy(&request, data, 4);
    std::memcpy(&length, data + 4, 4);
    const int64_t textBytes = length < 0 ? -int64_t(length) : int64_t(length);
    const size_t available = size - platform::kTraceElementHeader;
    const char* text = data + platform::kTraceElementHeader;
    size_t shown = textBytes > 0 ? size_t(std::min<int64_t>(textBytes - 1, int64_t(available))) : 0;
    if (const void* nul = std::memchr(text, '\0', shown)) shown = size_t(static_cast<const char*>(nul) - text);

    const time_t when = request;
    tm local{};
    localtime_r(&when, &local);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    std::fputs(stamp, stdout);
    std::fputc(' ', stdout);
    std::fwrite(text, 1, shown, stdout);
    if (length < 0) std::fputc('\a', stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string name = argc > 1 ? argv[1] : platform::kTraceQueueName;
    if (name.empty() || name[0] != '/') name = "/" + name;

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Signals arrive through a descriptor, so a signal between two waits is never missed.
    if (sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0) return 1;
    const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::perror("vandrel-trace: signalfd");
        return 1;
    }

    mq_attr attributes{};
    attributes.mq_maxmsg = kQueueDepth;
    attributes.mq_msgsize = kMessageSize;
    const mqd_t queue = mq_open(name.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600, &attributes);
    if (queue == mqd_t(-1)) {
        std::fprintf(stderr, "vandrel-trace: cannot create queue %s: %s\n", name.c_str(), std::strerror(errno));
        return 1;
    }
    // A queue left by an earlier monitor keeps its own message size.
    mq_getattr(queue, &attributes);
    std::vector<char> buffer(size_t(std::max<long>(attributes.mq_msgsize, 1)));

    int status = 0;
    for (bool running = true; running;) {
        pollfd fds[2] = {{queue, POLLIN, 0}, {signalFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            status = 1;
            break;
        }
        if (fds[1].revents & POLLIN) running = false;
        for (;;) {
            const ssize_t n = mq_receive(queue, buffer.data(), buffer.size(), nullptr);
            if (n < 0) {
                if (errno != EAGAIN && errno != EINTR) {
                    std::perror("vandrel-trace: mq_receive");
                    status = 1;
                    running = false;
                }
                break;
            }
            PrintElement(buffer.data(), size_t(n));
        }
    }
    mq_close(queue);
    mq_unlink(name.c_str());
    close(signalFd);
    return status;
}
