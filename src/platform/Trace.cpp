/*
 * Formats a message, runs it through a small terminal model and sends each finished line as one
 * message queue element. Trace opens the queue for every call and closes it again, while the line
 * under construction stays with the thread. Text without a line end therefore waits for a later
 * Trace call on the same thread to complete it.
 */
#include "platform/Trace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <forward_list>
#include <mqueue.h>
#include <mutex>
#include <exception>
#include <string>

namespace platform {

namespace {

std::atomic<const char*> queueName{kTraceQueueName};

struct QueueSink {
    mqd_t queue;
};

// The length counts the NUL, so length - 1 text bytes are copied. "abc" arrives with length 4 and
// makes a 12-byte element; its length field holds -4 if the bell rang. The longest line, 101
// characters, fills the element exactly.
int SendToQueue(void* context, const char* text, int32_t length, bool bell)
{
    char element[kTraceElementMax];
    const auto request = static_cast<int32_t>(std::time(nullptr));
    const int32_t signedLength = bell ? -length : length;
    std::memcpy(element, &request, 4);
    std::memcpy(element + 4, &signedLength, 4);
    std::memcpy(element + kTraceElementHeader, text, size_t(length - 1));
    element[kTraceElementHeader + size_t(length - 1)] = '\0';
    const mqd_t queue = static_cast<QueueSink*>(context)->queue;
    if (mq_send(queue, element, kTraceElementHeader + size_t(length), 0) != 0) return kTraceSendFailed;
    return 0;
}

// Each thread assembles its own lines, so threads never mix their partial lines.
thread_local TraceLine threadLine;

}  // namespace

int TraceLine::send(Sink sink, void* context)
{
    // last_ is an index, so 2 is added for the count and the NUL; an empty line has last_ = -1 and
    // length 1.
    const int32_t length = last_ + 2;
    const int result = sink(context, text_, length, bell_);
    // Reset even after a failed send: the line is dropped rather than grown past its end.
    column_ = 0;
    last_ = -1;
    bell_ = false;
    return result;
}

int TraceLine::feed(std::string_view text, Sink sink, void* context)
{
    for (const char c : text) {
        switch (c) {
        case '\a': bell_ = true; break;
        case '\b': column_ = std::max(column_ - 1, 1); break;
        case '\t': {
            // Tab stops lie 5 columns apart: column 7 moves to 10, and column 100 is held at 101,
            // which sends the line. Text already written there is kept, and last_ does not move,
            // so trailing tabs add nothing to the length.
            const int target = std::min(column_ - column_ % 5 + 5, kTraceLineColumns);
            for (; column_ < target; ++column_)
                if (column_ > last_) text_[column_] = ' ';
            break;
        }
        case '\n':
        case '\f':
            if (const int rc = send(sink, context); rc != 0) return rc;
            break;
        case '\v': break;
        // Later characters overwrite the line from its start, but last_ stays: "abc\rX" yields
        // "Xbc".
        case '\r': column_ = 0; break;
        default:
            // A column moved past the written text (BS from column 0) is filled with blanks
            // instead of sending whatever the buffer held.
            for (int gap = last_ + 1; gap < column_; ++gap) text_[gap] = ' ';
            text_[column_] = c;
            last_ = std::max(last_, column_);
            ++column_;
            break;
        }
        if (column_ >= kTraceLineColumns)
            if (const int rc = send(sink, context); rc != 0) return rc;
    }
    return 0;
}

void SetTraceQueueName(const char* name)
{
    if (!name) {
        queueName.store(kTraceQueueName);
        return;
    }
    // Every copy is kept: another thread may be opening the queue by an older name right now.
    static std::mutex mutex;
    // List nodes do not move when names are added, so pointers handed out earlier stay valid; the
    // mutex orders writers, while readers just load the pointer.
    static std::forward_list<std::string> names;
    std::lock_guard lock(mutex);
    names.emplace_front(name);
    queueName.store(names.front().c_str());
}

const char* TraceQueueName() { return queueName.load(); }

int Trace(const char* format, ...)
{
    // Non-blocking, so a full queue gives a send failure instead of stalling the traced program.
    const mqd_t queue = mq_open(queueName.load(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (queue == mqd_t(-1)) return errno == ENOENT ? kTraceOff : kTraceOpenFailed;

    char work[kTraceWorkArea + 1];
    va_list args;
    va_start(args, format);
    const int formatted = std::vsnprintf(work, sizeof work, format, args);
    va_end(args);
    if (formatted < 0) {
        mq_close(queue);
        return kTraceFormatErrorBase + formatted;
    }
    // vsnprintf returns the uncut length: a text of 450 bytes counts as 300 here.
    const int length = std::min(formatted, kTraceWorkArea);
    QueueSink sink{queue};
    const int rc = threadLine.feed(std::string_view(work, size_t(length)), SendToQueue, &sink);
    mq_close(queue);
    return rc != 0 ? rc : length;
}

void TraceCaughtException(const char* where)
{
    try {
        // Rethrowing recovers the exception's type; with none in flight this would end in
        // std::terminate.
        throw;
    } catch (const std::exception& e) {
        Trace("%s: %s\n", where, e.what());
    } catch (...) {
        Trace("%s: an exception that is no std::exception\n", where);
    }
}

}  // namespace platform
