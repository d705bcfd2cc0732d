// Diagnostic trace lines for an external monitor (vandrel-trace) through the POSIX message
// queue "/PRINTF32". Without the queue tracing is off and a call costs one failed open.
//
// One queue element: int32 request (time in seconds), int32 length (text bytes including the
// terminating NUL, negated when the line rang the bell), then the text with its NUL.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

inline constexpr char kTraceQueueName[] = "/PRINTF32";
inline constexpr int kTraceLineColumns = 101;  // a line is sent when it reaches this column
inline constexpr int kTraceWorkArea = 300;     // longer formatted texts are cut here
inline constexpr size_t kTraceElementHeader = 8;
inline constexpr size_t kTraceElementMax = kTraceElementHeader + kTraceLineColumns + 1;

// Trace results besides the formatted length.
inline constexpr int kTraceOff = 0;
inline constexpr int kTraceOpenFailed = -1;
inline constexpr int kTraceSendFailed = -4;
inline constexpr int kTraceFormatErrorBase = -1000;  // plus the formatter's error

// One thread's line under construction: the monitor's little terminal model.
class TraceLine {
public:
    // Called with the text (not terminated), its length with the terminator, and the bell flag;
    // returns 0 or a negative failure.
    using Sink = int (*)(void* context, const char* text, int32_t length, bool bell);

    // Feeds characters; stops at the first failed send and returns its result, else 0.
    int feed(std::string_view text, Sink sink, void* context);

    int column() const { return column_; }
    int lastColumn() const { return last_; }
    bool bell() const { return bell_; }

private:
    int send(Sink sink, void* context);

    char text_[kTraceLineColumns + 1] = {};
    int column_ = 0;
    int last_ = -1;
    bool bell_ = false;
};

// printf-style; returns the formatted length (at most kTraceWorkArea), kTraceOff when no queue
// exists, kTraceOpenFailed, kTraceSendFailed (the line is dropped), or kTraceFormatErrorBase
// plus the formatter's error.
int Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// For a catch block that goes on: traces "where: " and what the exception in flight says
// (its what(), or that it was no std::exception). Call it only inside a catch block.
void TraceCaughtException(const char* where);

// Redirects Trace to another queue (tests, a second monitor); nullptr restores "/PRINTF32".
// The name is copied; it may be changed while other threads trace.
void SetTraceQueueName(const char* name);
const char* TraceQueueName();

}  // namespace platform
