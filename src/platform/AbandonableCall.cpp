#include "platform/AbandonableCall.h"

#include <atomic>
#include <cstdlib>
#include <list>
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

struct Runner {
    std::mutex mutex;
    AbandonableCallRunner run;
};

Runner& TheRunner()
{
    static auto* runner = new Runner;
    return *runner;
}

// Without a runner (a program without the worker pool): threads of this file, kept joinable in a
// list that is never destroyed. One that returned is joined by the next start; one stuck in the
// kernel ends with the process.
struct OwnThread {
    std::thread thread;
    std::atomic<bool> returned{false};
};

bool StartOwnThread(std::function<void()> work)
{
    static auto* mutex = new std::mutex;
    static auto* threads = new std::list<OwnThread>;
    std::list<OwnThread> joinable;
    {
        std::lock_guard lock(*mutex);
        for (auto it = threads->begin(); it != threads->end();) {
            auto next = std::next(it);
            if (it->returned.load()) joinable.splice(joinable.end(), *threads, it);
            it = next;
        }
    }
    for (OwnThread& t : joinable) t.thread.join();  // past their last step
    std::lock_guard lock(*mutex);
    OwnThread& own = threads->emplace_back();
    try {
        own.thread = std::thread([work = std::move(work), returned = &own.returned]() mutable {
            work();
            returned->store(true);
        });
    } catch (const std::system_error&) {
        threads->pop_back();
        return false;
    }
    return true;
}

}  // namespace

void SetAbandonableCallRunner(AbandonableCallRunner runner)
{
    std::lock_guard lock(TheRunner().mutex);
    TheRunner().run = std::move(runner);
}

bool StartAbandonableCall(std::function<void()> work)
{
    if (running.fetch_add(1) >= kMaxAbandonableCalls) {
        running.fetch_sub(1);
        return false;
    }
    OrderExitAfterEndedCalls();
    std::function<void()> call = [work = std::move(work)]() mutable {
        try {
            work();
        } catch (...) {
            // The work reports through what it captured; an escape only ends it.
        }
        work = nullptr;
        running.fetch_sub(1);
        std::lock_guard lock(EndedCalls());
    };
    AbandonableCallRunner run;
    {
        std::lock_guard lock(TheRunner().mutex);
        run = TheRunner().run;
    }
    // Nothing waits for the call: one stuck in the kernel keeps its thread to the end.
    if (run ? run(std::move(call)) : StartOwnThread(std::move(call))) return true;
    running.fetch_sub(1);
    return false;
}

int RunningAbandonableCalls()
{
    return running.load();
}

}  // namespace platform
