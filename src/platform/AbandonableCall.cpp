#include "platform/AbandonableCall.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

std::atomic<int> running{0};

// Every abandonable thread passes through this lock as it ends, and so does the process's exit
// before the static objects are destroyed: whatever an ended call read is done with by then.
// (One still blocked in the kernel is ended with the process.) Never destroyed.
std::mutex& EndedCalls()
{
    static std::mutex* ended = new std::mutex;
    return *ended;
}

void OrderExitAfterEndedCalls()
{
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit([] { std::lock_guard lock(EndedCalls()); }); });
}

}  // namespace

bool StartAbandonableCall(std::function<void()> work)
{
    if (running.fetch_add(1) >= kMaxAbandonableCalls) {
        running.fetch_sub(1);
        return false;
    }
    OrderExitAfterEndedCalls();
    try {
        // Detached: a call stuck in the kernel cannot be joined, and nothing waits for it.
        std::thread([work = std::move(work)]() mutable {
            try {
                work();
            } catch (...) {
                // The work reports through what it captured; an escape only ends it.
            }
            work = nullptr;
            running.fetch_sub(1);
            std::lock_guard lock(EndedCalls());
        }).detach();
    } catch (const std::system_error&) {
        running.fetch_sub(1);
        return false;
    }
    return true;
}

int RunningAbandonableCalls()
{
    return running.load();
}

}  // namespace platform
