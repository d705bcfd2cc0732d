#include "core/Job.h"

#include "core/GuiInbox.h"
#include "core/ServiceThread.h"
#include "core/WorkerPool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <utility>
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
    // The work of a job on the pool has returned; under the registry's mutex.
    bool workDone = false;
    // On the pool: shutdown waits (for a limited time) for the work to return.
    bool onPool = false;
    std::atomic<bool> endTaken{false};  // a waiting job's JobEnd was called

    // Read and written on the GUI thread only, once the job has started.
    QPointer<QObject> owner;
    bool hasOwner = false;
    JobList::ProgressHandler onProgress;
    bool ownerAlive() const { return !hasOwner || owner; }
    // A waiting job's cancel action; taken by the first cancel on the GUI thread.
    std::function<void()> onCancel;

    std::mutex progressMutex;
    JobProgress latestProgress;  // under progressMutex
    bool progressOnItsWay = false;  // under progressMutex

    // Hands `finished` over for the GUI thread and notes the end there, or here if it cannot.
    static void end(const std::shared_ptr<JobState>& state, std::function<void()> finished,
                    const JobHandOver& handOver)
    {
        const bool posted = handOver.post([state, finished = std::move(finished)]() mutable {
            if (finished && state->ownerAlive()) finished();
            finished = nullptr;  // what the result captured dies on the GUI thread
            state->onProgress = nullptr;
            state->onCancel = nullptr;
            state->ended = true;
        });
        if (!posted) state->ended = true;
    }

    // Job thread: runs the body and hands its result over.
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
        end(state, std::move(finished), handOver);
    }
};

bool JobContext::cancelled() const
{
    return state_->cancel.load();
}

std::atomic<bool>& JobContext::cancelFlag()
{
    return state_->cancel;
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

namespace {

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

JobHandOver InboxHandOver(GuiInbox* inbox)
{
    return {[inbox](std::function<void()> closure) { return inbox->post(std::move(closure)) != 0; },
            [inbox](std::function<void()> closure) {
                const uint64_t ticket = inbox->post(std::move(closure));
                return ticket != 0 && inbox->waitDone(ticket);
            }};
}

// GUI thread: the cancel action of a waiting job, once.
void RunCancelAction(JobState& state)
{
    if (std::function<void()> action = std::exchange(state.onCancel, nullptr)) action();
}

}  // namespace

// The jobs of one list. The pool's jobs share it, so a job that outlives its list (stuck past
// the shutdown limit) still finds it.
struct Job::Registry {
    GuiInbox* inbox;
    std::mutex mutex;
    std::condition_variable workEnded;
    std::list<std::shared_ptr<JobState>> jobs;  // not yet ended, pruned on each start
    bool accepting = true;

    void add(const std::shared_ptr<JobState>& state)
    {
        jobs.remove_if([](const auto& job) { return job->ended.load(); });
        jobs.push_back(state);
    }
    void workReturned(JobState& state)
    {
        {
            std::lock_guard lock(mutex);
            state.workDone = true;
        }
        workEnded.notify_all();
    }
    // Any thread; a waiting job's cancel action runs on the GUI thread.
    void cancel(const std::shared_ptr<JobState>& state)
    {
        state->cancel = true;
        if (OnGuiThread()) RunCancelAction(*state);
        else inbox->post([state] { RunCancelAction(*state); });
    }
};

void JobEnd::operator()(std::function<void()> finished) const
{
    if (state_->endTaken.exchange(true)) return;
    JobState::end(state_, std::move(finished), InboxHandOver(inbox_));
}

void Job::cancel()
{
    if (auto registry = registry_.lock()) registry->cancel(state_);
    else state_->cancel = true;
}

bool Job::cancelled() const
{
    return state_->cancel.load();
}

bool Job::ended() const
{
    return state_->ended.load();
}

JobList::JobList(GuiInbox* inbox) : inbox_(inbox), registry_(std::make_shared<Registry>())
{
    registry_->inbox = inbox;
}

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
    std::shared_ptr<JobState> state = newState(owner, std::move(progress));
    state->onPool = true;
    {
        std::lock_guard lock(registry_->mutex);
        if (!registry_->accepting) return nullptr;
        registry_->add(state);
    }
    // The job holds the registry, its state and the inbox (never deleted).
    const bool started = WorkerPool::program().startJob([registry = registry_, state, body = std::move(body), inbox = inbox_]() mutable {
        JobState::run(state, body, InboxHandOver(inbox));
        body = nullptr;
        registry->workReturned(*state);
    });
    if (!started) {
        std::lock_guard lock(registry_->mutex);
        registry_->jobs.remove(state);
        return nullptr;
    }
    return std::shared_ptr<Job>(new Job(state, registry_));
}

std::shared_ptr<Job> JobList::startWaiting(QObject* owner, const std::function<void(JobEnd)>& begin,
                                           std::function<void()> cancel)
{
    std::shared_ptr<JobState> state = newState(owner, {});
    state->onCancel = std::move(cancel);
    {
        std::lock_guard lock(registry_->mutex);
        if (!registry_->accepting) return nullptr;
        registry_->add(state);
    }
    begin(JobEnd(state, inbox_));
    return std::shared_ptr<Job>(new Job(state, registry_));
}

std::shared_ptr<Job> JobList::startOnService(ServiceThread& service, vdl::ServiceMessage kind,
                                             QObject* owner, Body body, ProgressHandler progress)
{
    std::shared_ptr<JobState> state = newState(owner, std::move(progress));
    {
        std::lock_guard lock(registry_->mutex);
        if (!registry_->accepting) return nullptr;
        registry_->add(state);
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
    if (!queued) {
        std::lock_guard lock(registry_->mutex);
        registry_->jobs.remove(state);
        return nullptr;
    }
    return std::shared_ptr<Job>(new Job(state, registry_));
}

void JobList::cancelAll()
{
    cancelOwnedBy(nullptr, true);
}

void JobList::cancelOwnedBy(const QObject* owner)
{
    cancelOwnedBy(owner, false);
}

void JobList::cancelOwnedBy(const QObject* owner, bool all)
{
    std::vector<std::shared_ptr<JobState>> chosen;
    {
        std::lock_guard lock(registry_->mutex);
        for (const auto& state : registry_->jobs)
            if (all || (state->hasOwner && state->owner == owner)) chosen.push_back(state);
    }
    for (const auto& state : chosen) registry_->cancel(state);
}

size_t JobList::running() const
{
    std::lock_guard lock(registry_->mutex);
    size_t count = 0;
    for (const auto& state : registry_->jobs) count += state->onPool ? !state->workDone && !state->ended : !state->ended;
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
    std::unique_lock lock(registry_->mutex);
    const auto poolWorkReturned = [&] {
        for (const auto& state : registry_->jobs)
            if (state->onPool && !state->workDone && !state->ended) return false;
        return true;
    };
    const bool allReturned = registry_->workEnded.wait_until(lock, deadline, poolWorkReturned);
    for (const auto& state : registry_->jobs) state->ended = true;  // results were dropped with the inbox
    registry_->jobs.clear();
    return allReturned;
}

JobList& JobList::program()
{
    // Never destroyed: start-up shuts it down before the service thread.
    static JobList* list = new JobList(GuiInbox::program());
    return *list;
}

}  // namespace core
