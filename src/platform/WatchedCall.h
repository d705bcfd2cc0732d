// A call that may block in the file system (a dead network mount never answers), run on a
// thread of its own so that the caller can give up on it. The thread holds only what the
// call captures, so it may run on for ever without harm; the caller waits with a limit.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// System calls a watched call has come back from. A call whose count stands still for longer
// than the limit is stuck; a long one that keeps counting is not cut.
class CallProgress {
public:
    void mark() { ticks_.fetch_add(1, std::memory_order_relaxed); }
    uint64_t ticks() const { return ticks_.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> ticks_{0};
};

// The progress of the watched call running on this thread; nullptr on any other thread.
CallProgress* ThreadProgress();
// Marks the progress of this thread's watched call, if any.
inline void MarkProgress()
{
    if (CallProgress* p = ThreadProgress()) p->mark();
}

// Marks `progress` (may be null) at most once a clock tick (a few milliseconds) per thread: a
// call that took longer always marks, and the many quick calls of threads reading together
// do not contend for the counter.
void MarkProgressSampled(CallProgress* progress);

// How long a caller that must not block (the GUI thread) waits for a watched call's answer
// here and now before it goes on without it: a few milliseconds, set longer by tests that
// want the answer of a fast disk on a loaded machine.
inline constexpr std::chrono::milliseconds kAnswerAtOnce{30};
std::chrono::milliseconds AnswerAtOnce();
void SetAnswerAtOnce(std::chrono::milliseconds wait);

class WatchedCall {
public:
    enum class Outcome { Done, Running, Stuck, Abandoned };

    // Starts `work` on an abandonable thread with ThreadProgress() set. When none can be
    // started (too many calls are stuck already) `work` does not run and the call answers
    // Stuck at once.
    static std::shared_ptr<WatchedCall> start(std::function<void()> work);

    bool done() const;
    // Waits at most `wait` for the end (never longer): true when it has ended.
    bool waitFor(std::chrono::milliseconds wait) const;
    // Waits for the end; Stuck once no progress was marked for `limit`; Abandoned as soon as
    // `abandon` (polled a few times a second) returns true.
    Outcome wait(std::chrono::milliseconds limit, const std::function<bool()>& abandon = {}) const;
    // For a caller that cannot block (a timer on the GUI thread; one caller only): Done,
    // Running, or Stuck once no progress was seen between polls for `limit`.
    Outcome poll(std::chrono::milliseconds limit);

    // `ended` runs once the call has ended: on its thread, or here when it has ended already.
    // Set once, before the end matters.
    void whenEnded(std::function<void()> ended);

    CallProgress& progress() { return progress_; }

private:
    WatchedCall() = default;
    void finish();

    mutable std::mutex mutex_;
    mutable std::condition_variable ended_;
    bool done_ = false;
    bool refused_ = false;  // set before the call is handed out
    std::function<void()> ended_hook_;  // under mutex_
    CallProgress progress_;
    uint64_t seenTicks_ = 0;
    std::chrono::steady_clock::time_point seenAt_ = std::chrono::steady_clock::now();
};

}  // namespace platform
