#include "core/Job.h"

#include "core/GuiInbox.h"
#include "core/ServiceThread.h"

#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace core {

// How a job's closures reach the GUI thread: the job list's inbox, or the service's
// hand-over for a job that runs as a service request.
struct JobHandOver {
    std::function<bool(std::function<void()>)> post;  // false when refused
    std::function<bool(std::function<void()>)> call;  // runs and waits; false when it did not
};

struct JobState {
    std::atomic<bool> cancel{false};
    std::atomic<bool> ended{false};

    // Read and written on the GUI thread only, once the job has started.
    QPointer<QObject> owner;
    bool hasOwner = false;
    JobList::ProgressHandler onProgress;
    bool ownerAlive() const { return !hasOwner || owner; }

    std::mutex progressMutex;
    JobProgress latestProgress;  // under progressMutex
    bool progressOnItsWay = false;  // under progressMutex

    // Job thread: runs the body and hands its result over, or notes the end if it cannot.
    static void run(const std::shared_ptr<JobState>& state, const JobList::Body& body,
                    const JobHandOver& handOver)
    {
        JobContext context(state, handOver);
        std::function<void()> finished;
        try {
            finished = body(context);
        } catch (...) {
            // The work reports its own errors; a failed job ends without a result.
        }
        const bool posted = handOver.post([state, finished = std::move(finished)]() mutable {
            if (finished && state->ownerAlive()) finished();
            finished = nullptr;  // what the result captured dies on the GUI thread
            state->onProgress = nullptr;
            state->ended = true;
        });
        if (!posted) state->ended = true;
    }
};

bool JobContext::cancelled() const
{
    return state_->cancel.load();
}

void JobContext::progress(const QString& text, double fraction)
{
    {
        std::lock_guard lock(state_->progressMutex);
        state_->latestProgress = JobProgress{text, fraction};
        if (state_->progressOnItsWay) return;  // the delivery on its way takes the new value
        state_->progressOnItsWay = true;
    }
    handOver_.post([state = state_] {
        JobProgress latest;
        {
            std::lock_guard lock(state->progressMutex);
            latest = state->latestProgress;
            state->progressOnItsWay = false;
        }
        if (state->onProgress && state->ownerAlive()) state->onProgress(latest);
    });
}

void JobContext::deliver(std::function<void()> apply)
{
    handOver_.post([state = state_, apply = std::move(apply)] {
        if (state->ownerAlive()) apply();
    });
}

bool JobContext::call(std::function<void()> apply)
{
    if (cancelled()) return false;
    auto ran = std::make_shared<std::atomic<bool>>(false);
    const bool answered = handOver_.call([state = state_, apply = std::move(apply), ran] {
        if (!state->ownerAlive() || state->cancel) return;
        apply();
        ran->store(true);
    });
    if (answered && ran->load()) return true;
    state_->cancel = true;  // a question nobody answers stops the work
    return false;
}

void Job::cancel()
{
    state_->cancel = true;
}

bool Job::cancelled() const
{
    return state_->cancel.load();
}

bool Job::ended() const
{
    return state_->ended.load();
}

// The job threads and service jobs of one list. The job threads share it, so a thread that
// outlives its list (stuck past the shutdown limit) still finds it.
struct JobList::Registry {
    struct Runner {
        std::shared_ptr<JobState> state;
        std::thread thread;
        bool threadDone = false;  // under mutex
    };

    std::mutex mutex;
    std::condition_variable threadEnded;
    // Job threads, joined on the GUI thread. A thread holds its own runner, which outlives
    // the list when shutdown gives up on the thread.
    std::list<std::shared_ptr<Runner>> runners;
    std::list<std::weak_ptr<JobState>> serviceJobs;
    bool accepting = true;

    // GUI thread: joins the threads that have returned (they are at their last instruction).
    void joinDone()
    {
        std::list<std::shared_ptr<Runner>> done;
        {
            std::lock_guard lock(mutex);
            for (auto it = runners.begin(); it != runners.end();) {
                auto next = std::next(it);
                if ((*it)->threadDone) done.splice(done.end(), runners, it);
                it = next;
            }
        }
        for (auto& runner : done) runner->thread.join();
    }
};

namespace {

// Threads of jobs stuck past the shutdown limit. Never destroyed, so the std::thread objects
// stay joinable and the threads end with the process.
std::vector<std::thread>& AbandonedThreads()
{
    static auto* threads = new std::vector<std::thread>;
    return *threads;
}

}  // namespace

JobList::JobList(GuiInbox* inbox) : inbox_(inbox), registry_(std::make_shared<Registry>()) {}

JobList::~JobList()
{
    shutdown();
}

std::shared_ptr<JobState> JobList::newState(QObject* owner, ProgressHandler progress)
{
    auto state = std::make_shared<JobState>();
    state->owner = owner;
    state->hasOwner = owner != nullptr;
    state->onProgress = std::move(progress);
    return state;
}

std::shared_ptr<Job> JobList::start(QObject* owner, Body body, ProgressHandler progress)
{
    registry_->joinDone();
    std::shared_ptr<JobState> state = newState(owner, std::move(progress));
    std::lock_guard lock(registry_->mutex);
    if (!registry_->accepting) return nullptr;
    auto runner = registry_->runners.emplace_back(std::make_shared<Registry::Runner>());
    runner->state = state;
    // The thread holds the registry, its runner, its state and the inbox (never deleted).
    runner->thread = std::thread([registry = registry_, state, body = std::move(body),
                                  inbox = inbox_, runner]() mutable {
        const JobHandOver handOver{
            [inbox](std::function<void()> closure) { return inbox->post(std::move(closure)) != 0; },
            [inbox](std::function<void()> closure) {
                const uint64_t ticket = inbox->post(std::move(closure));
                return ticket != 0 && inbox->waitDone(ticket);
            }};
        JobState::run(state, body, handOver);
        body = nullptr;
        state.reset();
        {
            std::lock_guard lock(registry->mutex);
            runner->threadDone = true;
        }
        registry->threadEnded.notify_all();
        // Joined on the GUI thread; at shutdown the inbox is closed and shutdown joins.
        inbox->post([weak = std::weak_ptr<Registry>(registry)] {
            if (auto live = weak.lock()) live->joinDone();
        });
    });
    return std::shared_ptr<Job>(new Job(state));
}

std::shared_ptr<Job> JobList::startOnService(ServiceThread& service, vdl::ServiceMessage kind,
                                             QObject* owner, Body body, ProgressHandler progress)
{
    std::shared_ptr<JobState> state = newState(owner, std::move(progress));
    {
        std::lock_guard lock(registry_->mutex);
        if (!registry_->accepting) return nullptr;
        registry_->serviceJobs.remove_if([](const auto& weak) { return weak.expired(); });
        registry_->serviceJobs.push_back(state);
    }
    // The request has no window of its own: the job drops its closures for a closed owner
    // and still notes its end.
    const bool queued = service.post(kind, nullptr, [state, body = std::move(body)](
                                                        ServiceContext& service) {
        const JobHandOver handOver{[&service](std::function<void()> closure) {
                                       service.deliver(std::move(closure));
                                       return true;
                                   },
                                   [&service](std::function<void()> closure) {
                                       return service.call(std::move(closure));
                                   }};
        if (service.stopping()) state->cancel = true;
        JobState::run(state, body, handOver);
    });
    if (!queued) return nullptr;
    return std::shared_ptr<Job>(new Job(state));
}

void JobList::cancelAll()
{
    std::lock_guard lock(registry_->mutex);
    for (const auto& runner : registry_->runners) runner->state->cancel = true;
    for (const auto& weak : registry_->serviceJobs)
        if (auto state = weak.lock()) state->cancel = true;
}

void JobList::cancelOwnedBy(const QObject* owner)
{
    std::lock_guard lock(registry_->mutex);
    const auto cancelIfOwned = [owner](JobState& state) {
        if (state.hasOwner && state.owner == owner) state.cancel = true;
    };
    for (const auto& runner : registry_->runners) cancelIfOwned(*runner->state);
    for (const auto& weak : registry_->serviceJobs)
        if (auto state = weak.lock()) cancelIfOwned(*state);
}

void JobList::joinEnded()
{
    registry_->joinDone();
}

size_t JobList::running() const
{
    std::lock_guard lock(registry_->mutex);
    size_t count = 0;
    for (const auto& runner : registry_->runners) count += !runner->threadDone;
    for (const auto& weak : registry_->serviceJobs)
        if (auto state = weak.lock()) count += !state->ended;
    return count;
}

bool JobList::shutdown(std::chrono::milliseconds limit)
{
    {
        std::lock_guard lock(registry_->mutex);
        registry_->accepting = false;
    }
    cancelAll();
    inbox_->close();  // releases a question still waiting; results are dropped
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::list<std::shared_ptr<Registry::Runner>> runners;
    {
        std::unique_lock lock(registry_->mutex);
        registry_->threadEnded.wait_until(lock, deadline, [&] {
            for (const auto& runner : registry_->runners)
                if (!runner->threadDone) return false;
            return true;
        });
        runners.swap(registry_->runners);
        for (auto& runner : runners)
            if (!runner->threadDone) AbandonedThreads().push_back(std::move(runner->thread));
    }
    bool allJoined = true;
    for (auto& runner : runners) {
        runner->state->ended = true;  // its result, if any, was dropped with the inbox
        if (runner->thread.joinable()) runner->thread.join();
        else allJoined = false;
    }
    return allJoined;
}

JobList& JobList::program()
{
    // Never destroyed: start-up shuts it down before the service thread.
    static JobList* list = new JobList(GuiInbox::program());
    return *list;
}

}  // namespace core
