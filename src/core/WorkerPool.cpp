/*
 * Runs the tasks of several groups on shared threads, with one pool mutex guarding all counts and
 * queues. submit() queues a task and counts it in the group's unfinished_ and the pool's queued_;
 * a worker in run() or the thread in wait() takes it through runNext(), which releases the mutex
 * while the task runs. finished() counts it off and wakes the waiters at zero. Cancelled tasks are
 * moved out under the mutex and destroyed after it is released.
 */
#include "core/WorkerPool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace core {

size_t WorkerPool::DefaultThreadCount()
{
    // hardware_concurrency may answer 0 when the number is unknown; the clamp turns that into 1.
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
}

void WorkerPool::stop()
{
    std::vector<std::deque<std::function<void()>>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (Group* g : groups_) {
            g->cancelled_ = true;
            dropped.push_back(takeQueued(*g));
        }
    }
    workReady_.notify_all();
    groupChanged_.notify_all();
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
    // Dropped tasks leave unfinished_ as well, or wait() would sleep for tasks that can never run;
    // dropped_ is what still tells it that the work is incomplete.
    if (!out.empty()) group.dropped_ = true;
    queued_ -= out.size();
    group.unfinished_ -= out.size();
    return out;
}

void WorkerPool::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [this] { return stopping_ || queued_ > 0; });
        if (queued_ == 0) return;  // stopping, nothing left
        // The next group with queued work, in turn, so that no group starves another.
        Group* group = nullptr;
        for (size_t i = 0; i < groups_.size() && !group; ++i) {
            Group* g = groups_[(nextGroup_ + i) % groups_.size()];
            if (!g->queued_.empty()) {
                group = g;
                nextGroup_ = (nextGroup_ + i + 1) % groups_.size();
            }
        }
        // queued_ is the sum over the groups' queues and the mutex is held since it was tested, so
        // the search has found a group.
        group->runNext(lock);
    }
}

WorkerPool::Group::Group(WorkerPool& pool) : pool_(pool)
{
    std::lock_guard lock(pool_.mutex_);
    cancelled_ = pool_.stopping_;
    pool_.groups_.push_back(this);
}

WorkerPool::Group::~Group()
{
    // The order matters: queued tasks go first, then wait() lets the running ones end, and only
    // then does the group leave the pool. A worker uses the group until finished() has returned.
    cancel();
    try {
        wait();
    } catch (...) {
        // A task's exception that nobody asked for.
    }
    std::lock_guard lock(pool_.mutex_);
    auto& groups = pool_.groups_;
    groups.erase(std::find(groups.begin(), groups.end(), this));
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

void WorkerPool::Group::runNext(std::unique_lock<std::mutex>& lock)
{
    std::function<void()> task = std::move(queued_.front());
    queued_.pop_front();
    --pool_.queued_;
    lock.unlock();
    std::exception_ptr error;
    try {
        task();
    } catch (...) {
        error = std::current_exception();
    }
    task = nullptr;  // its captures go before the group may
    lock.lock();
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
        // The remaining tasks run on other threads. The signal is shared by all groups, so the
        // loop looks again after each wake, also for tasks that a running one has submitted.
        if (queued_.empty()) {
            pool_.groupChanged_.wait(lock);
            continue;
        }
        runNext(lock);
    }
    if (error_) {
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
