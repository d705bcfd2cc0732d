/*
 * Runs work on a separate thread that its starter can stop waiting for, and tells a slow call from
 * a stuck one by whether its progress counter moves. The thread publishes that counter through a
 * thread-local pointer, runs the work and then marks the end; callers sleep on a condition
 * variable or poll. The end flag and the hook are guarded by the mutex, the counter is atomic and
 * read without it.
 */
#include "platform/WatchedCall.h"

#include "platform/AbandonableCall.h"

#include <ctime>

namespace platform {

namespace {

thread_local CallProgress* threadProgress = nullptr;
std::atomic<int64_t> answerAtOnceMs{kAnswerAtOnce.count()};

constexpr std::chrono::milliseconds kAbandonPoll{50};

}  // namespace

CallProgress* ThreadProgress() { return threadProgress; }

void MarkProgressSampled(CallProgress* progress)
{
    if (!progress) return;
    thread_local int64_t lastTick = -1;
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const int64_t tick = int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    // The coarse clock advances in steps, so an equal reading means this thread has already marked
    // in this step.
    if (tick == lastTick) return;
    lastTick = tick;
    progress->mark();
}

std::chrono::milliseconds AnswerAtOnce() { return std::chrono::milliseconds(answerAtOnceMs.load(std::memory_order_relaxed)); }

void SetAnswerAtOnce(std::chrono::milliseconds wait) { answerAtOnceMs.store(wait.count(), std::memory_order_relaxed); }

std::shared_ptr<WatchedCall> WatchedCall::start(std::function<void()> work)
{
    std::shared_ptr<WatchedCall> call(new WatchedCall);
    // The closure holds its own reference, so the call object outlives a caller that gives up and
    // drops its pointer.
    const bool started = StartAbandonableCall([call, work = std::move(work)]() mutable {
        threadProgress = &call->progress_;
        try {
            work();
        } catch (...) {
            // The work reports through what it captured; an escape only ends it.
        }
        work = nullptr;  // what it held goes before its end is marked
        threadProgress = nullptr;
        call->finish();
    });
    if (!started) call->refused_ = true;  // set before anyone else sees the call
    return call;
}

void WatchedCall::finish()
{
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        done_ = true;
        // Moved out under the lock but run after it, so that the hook can call done() without
        // deadlocking on mutex_.
        hook = std::move(ended_hook_);
    }
    ended_.notify_all();
    if (hook) hook();
}

void WatchedCall::whenEnded(std::function<void()> ended)
{
    {
        std::lock_guard lock(mutex_);
        // Testing and storing under one lock leaves no gap: either finish() finds the hook, or
        // done_ is already set and it runs here.
        if (!done_) {
            ended_hook_ = std::move(ended);
            return;
        }
    }
    ended();
}

bool WatchedCall::done() const
{
    std::lock_guard lock(mutex_);
    return done_;
}

bool WatchedCall::waitFor(std::chrono::milliseconds wait) const
{
    if (refused_) return false;
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, wait, [&] { return done_; });
}

WatchedCall::Outcome WatchedCall::wait(std::chrono::milliseconds limit, const std::function<bool()>& abandon) const
{
    if (refused_) return Outcome::Stuck;
    uint64_t ticks = progress_.ticks();
    auto movedAt = std::chrono::steady_clock::now();
    // With `abandon` given, a limit of 2000 ms is slept in slices of 50 ms.
    const auto slice = abandon ? std::min(limit, kAbandonPoll) : limit;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (ended_.wait_for(lock, slice, [&] { return done_; })) return Outcome::Done;
        if (abandon) {
            // Unlocked so that a slow `abandon` does not hold up finish(); the call may end
            // meanwhile, hence done_ is read again.
            lock.unlock();
            const bool give = abandon();
            lock.lock();
            if (give) return done_ ? Outcome::Done : Outcome::Abandoned;
        }
        const auto now = std::chrono::steady_clock::now();
        if (const uint64_t t = progress_.ticks(); t != ticks) {
            ticks = t;
            // The limit counts from the last change seen here, not from the start of the wait.
            movedAt = now;
        } else if (now - movedAt >= limit) {
            return Outcome::Stuck;
        }
    }
}

WatchedCall::Outcome WatchedCall::poll(std::chrono::milliseconds limit)
{
    if (done()) return Outcome::Done;
    if (refused_) return Outcome::Stuck;
    const auto now = std::chrono::steady_clock::now();
    if (const uint64_t t = progress_.ticks(); t != seenTicks_) {
        seenTicks_ = t;
        seenAt_ = now;
        return Outcome::Running;
    }
    return now - seenAt_ >= limit ? Outcome::Stuck : Outcome::Running;
}

}  // namespace platform
