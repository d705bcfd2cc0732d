/*
 * Runs the tasks of groups on a fixed set of workers and jobs on threads started as they are
 * needed, with one mutex over all queues, counters and flags. A task goes from Group::submit
 * through nextRunnable to Group::runNext, on a worker or on the thread inside Group::wait; a job
 * goes from startJob to runJobs. Tasks, jobs and joins run with the mutex released. A job thread
 * cannot join itself, so it only marks itself as ended and leaves the join to another thread.
 */
#include "core/WorkerPool.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace core {

size_t WorkerPool::DefaultThreadCount()
{
    // hardware_concurrency may give 0 when the number is unknown, which becomes 1 here; 24 becomes
    // 8.
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
}

WorkerPool::WorkerPool(size_t threads)
{
    threads_.reserve(threads);
    for (size_t i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            break;  // fewer workers; waiting threads run what is left
        }
    }
}

WorkerPool::~WorkerPool()
{
    stop();
    for (std::thread& t : threads_) t.join();
    // Swapped out because the joins must not hold the mutex: a job thread needs it to leave
    // runJobs. The swap keeps the list nodes at their addresses, so `self` in runJobs stays valid.
    std::list<JobThread> jobThreads;
    {
        std::lock_guard lock(mutex_);
        jobThreads.swap(jobThreads_);
    }
    for (JobThread& t : jobThreads) t.thread.join();
}

WorkerPool& WorkerPool::program()
{
    static auto* pool = [] {
        auto* made = new WorkerPool(8);
        std::atexit([] { program().retireJobThreads(); });
        return made;
    }();
    return *pool;
}

void WorkerPool::retireJobThreads()
{
    std::list<JobThread> ended;
    {
        std::unique_lock lock(mutex_);
        retiring_ = true;
        jobReady_.notify_all();
        // An idle thread leaves its wait and marks itself ended under the same lock.
        jobThreadsJoined_.wait(lock, [this] { return idleJobThreads_ == 0 && joiningJobThreads_ == 0; });
        ended = takeEndedJobThreads();
    }
    for (JobThread& t : ended) t.thread.join();
}

void WorkerPool::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // stopping_ is already set, so a group made after this call starts out cancelled. The lock is
    // released first because cancelGroups takes the same mutex.
    cancelGroups();
    workReady_.notify_all();
    jobReady_.notify_all();
}

void WorkerPool::cancelGroups()
{
    // Destroyed after the lock is released, as the destructors of the captures may call into the
    // pool.
    std::vector<std::deque<std::function<void()>>> dropped;
    {
        std::lock_guard lock(mutex_);
        for (Group* g : groups_) {
            g->cancelled_ = true;
            dropped.push_back(takeQueued(*g));
        }
    }
    workReady_.notify_all();
    groupChanged_.notify_all();
}

bool WorkerPool::startJob(std::function<void()> job)
{
    joinEndedJobThreads();
    std::lock_guard lock(mutex_);
    if (stopping_ || retiring_) return false;
    jobs_.push_back(std::move(job));
    // Counts the job just queued: with one idle thread and one job already waiting for it, 1 >= 2
    // fails and a new thread starts.
    if (idleJobThreads_ >= jobs_.size()) {
        jobReady_.notify_one();
        return true;
    }
    // A list, since the thread keeps a pointer to its entry. It blocks on the mutex held here, so
    // `thread` is assigned before the entry can be marked as ended.
    JobThread& added = jobThreads_.emplace_back();
    try {
        added.thread = std::thread([this, self = &added] { runJobs(self); });
    } catch (const std::system_error&) {
        jobThreads_.pop_back();
        // The lock has been held since the push, so the last entry is still this job.
        std::function<void()> refused = std::move(jobs_.back());
        jobs_.pop_back();
        return false;
    }
    return true;
}

void WorkerPool::runJobs(JobThread* self)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idleJobThreads_;
        jobReady_.wait_for(lock, kJobThreadIdle, [this] { return stopping_ || retiring_ || !jobs_.empty(); });
        --idleJobThreads_;
        // After stop() the queued jobs still run, as only an empty queue ends the loop then;
        // retiring_ ends it with jobs left.
        if (jobs_.empty() || retiring_) break;  // idle for long, or the pool stops
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        try {
            job();
        } catch (...) {
            // A job reports its own errors; its thread goes on with the next.
        }
        // The captures are destroyed before the mutex is taken again.
        job = nullptr;
        lock.lock();
    }
    self->ended = true;
    ++endedJobThreads_;
    workReady_.notify_one();
    jobThreadsJoined_.notify_all();
}

std::list<WorkerPool::JobThread> WorkerPool::takeEndedJobThreads()
{
    std::list<JobThread> ended;
    for (auto it = jobThreads_.begin(); it != jobThreads_.end();) {
        auto next = std::next(it);
        if (it->ended) ended.splice(ended.end(), jobThreads_, it);
        it = next;
    }
    endedJobThreads_ = 0;
    return ended;
}

void WorkerPool::joinEndedJobThreads()
{
    std::list<JobThread> ended;
    {
        std::lock_guard lock(mutex_);
        ended = takeEndedJobThreads();
        // Tells retireJobThreads that these threads, no longer in the list, are still being
        // joined.
        joiningJobThreads_ += ended.size();
    }
    for (JobThread& t : ended) t.thread.join();  // each is past its last lock
    std::lock_guard lock(mutex_);
    joiningJobThreads_ -= ended.size();
    jobThreadsJoined_.notify_all();
}

size_t WorkerPool::jobThreadCount() const
{
    std::lock_guard lock(mutex_);
    size_t count = 0;
    for (const JobThread& t : jobThreads_) count += !t.ended;
    return count;
}

size_t WorkerPool::idleJobThreadCount() const
{
    std::lock_guard lock(mutex_);
    return idleJobThreads_;
}

bool WorkerPool::stopped() const
{
    std::lock_guard lock(mutex_);
    return stopping_;
}

std::deque<std::function<void()>> WorkerPool::takeQueued(Group& group)
{
    std::deque<std::function<void()>> out;
    out.swap(group.queued_);
    if (!out.empty()) group.dropped_ = true;
    queued_ -= out.size();
    group.unfinished_ -= out.size();
    return out;
}

WorkerPool::Group* WorkerPool::nextRunnable()
{
    // In turn, so that no group starves another.
    for (size_t i = 0; i < groups_.size(); ++i) {
        // With three groups and nextGroup_ 2 the order is 2, 0, 1; when group 0 is taken,
        // nextGroup_ becomes 1.
        Group* g = groups_[(nextGroup_ + i) % groups_.size()];
        if (!g->queued_.empty() && g->runningOnWorkers_ < g->maxRunning_) {
            nextGroup_ = (nextGroup_ + i + 1) % groups_.size();
            return g;
        }
    }
    return nullptr;
}

void WorkerPool::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        Group* group = nullptr;
        workReady_.wait(lock, [&] {
            group = nextRunnable();
            return group || endedJobThreads_ > 0 || (stopping_ && queued_ == 0);
        });
        if (endedJobThreads_ > 0) {
            // A job thread that ended for want of work is joined here, not left to the next job.
            std::list<JobThread> ended = takeEndedJobThreads();
            joiningJobThreads_ += ended.size();
            lock.unlock();
            for (JobThread& t : ended) t.thread.join();
            lock.lock();
            joiningJobThreads_ -= ended.size();
            jobThreadsJoined_.notify_all();
            // The mutex was released meanwhile, so `group` may be gone and has to be chosen again.
            continue;
        }
        if (!group) return;  // stopping, nothing left
        group->runNext(lock, true);
    }
}

WorkerPool::Group::Group(WorkerPool& pool, size_t maxRunning) : pool_(pool), maxRunning_(maxRunning)
{
    std::lock_guard lock(pool_.mutex_);
    cancelled_ = pool_.stopping_;
    pool_.groups_.push_back(this);
}

WorkerPool::Group::~Group()
{
    cancel();
    try {
        wait();
    } catch (...) {
        // A task's exception that nobody asked for.
    }
    std::lock_guard lock(pool_.mutex_);
    auto& groups = pool_.groups_;
    groups.erase(std::find(groups.begin(), groups.end(), this));
    // The erase shifted the positions, so the turn starts again at the front.
    pool_.nextGroup_ = 0;
}

bool WorkerPool::Group::submit(std::function<void()> task)
{
    {
        std::lock_guard lock(pool_.mutex_);
        if (cancelled_) {
            dropped_ = true;
            return false;
        }
        queued_.push_back(std::move(task));
        ++unfinished_;
        ++pool_.queued_;
    }
    pool_.workReady_.notify_one();
    pool_.groupChanged_.notify_all();  // a waiter of this group may take it
    return true;
}

void WorkerPool::Group::runNext(std::unique_lock<std::mutex>& lock, bool onWorker)
{
    std::function<void()> task = std::move(queued_.front());
    queued_.pop_front();
    --pool_.queued_;
    if (onWorker) ++runningOnWorkers_;
    lock.unlock();
    std::exception_ptr error;
    try {
        task();
    } catch (...) {
        error = std::current_exception();
    }
    task = nullptr;  // its captures go before the group may
    lock.lock();
    // Workers pass over a group at its limit and may be asleep. With a limit of 2, the step from 2
    // to 1 running opens a place, and one worker is woken for a queued task.
    if (onWorker && runningOnWorkers_-- == maxRunning_ && !queued_.empty()) pool_.workReady_.notify_one();
    finished(error);
}

void WorkerPool::Group::finished(std::exception_ptr error)
{
    if (error && !error_) error_ = error;
    if (--unfinished_ == 0) pool_.groupChanged_.notify_all();
}

bool WorkerPool::Group::wait()
{
    std::unique_lock lock(pool_.mutex_);
    while (unfinished_ > 0) {
        // What is unfinished runs on other threads. Such a task may still submit more, so both
        // submit and the last finish wake this wait.
        if (queued_.empty()) {
            pool_.groupChanged_.wait(lock);
            continue;
        }
        runNext(lock, false);
    }
    if (error_) {
        // Taken out, so that a later wait, such as the destructor's, does not throw it again.
        std::exception_ptr error = std::exchange(error_, nullptr);
        std::rethrow_exception(error);
    }
    return !dropped_;
}

void WorkerPool::Group::cancel()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(pool_.mutex_);
        cancelled_ = true;
        dropped = pool_.takeQueued(*this);
    }
    pool_.groupChanged_.notify_all();
}

bool WorkerPool::Group::cancelled() const
{
    std::lock_guard lock(pool_.mutex_);
    return cancelled_;
}

}  // namespace core
