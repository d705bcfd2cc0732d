// A fixed set of worker threads for fan-outs: a routine splits its work into tasks of one
// group, waits for the group and helps while it waits. The threads are joined when the pool
// is destroyed; none is ever detached.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace core {

class WorkerPool {
public:
    // hardware_concurrency, at least 1 and at most 8.
    static size_t DefaultThreadCount();

    // Starts `threads` workers (fewer when the system refuses some; with none at all every
    // task runs on the thread that waits for its group).
    explicit WorkerPool(size_t threads = DefaultThreadCount());
    // stop(), then joins the workers. Every group must be gone by then.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    size_t threadCount() const { return threads_.size(); }

    // Cancels every group and refuses new tasks; running tasks finish. Any thread.
    void stop();
    bool stopped() const;

    // Tasks that belong together. Tasks may submit further tasks to their own group.
    class Group {
    public:
        explicit Group(WorkerPool& pool);
        // Cancels what has not started and waits for what runs.
        ~Group();
        Group(const Group&) = delete;
        Group& operator=(const Group&) = delete;

        // Queues a task; false (the task is dropped) once the group is cancelled or the pool
        // stopped.
        bool submit(std::function<void()> task);
        // Runs the group's queued tasks on this thread while others run on the workers, until
        // every submitted task has finished or was dropped. True when none was dropped. The
        // first exception a task threw is thrown here.
        bool wait();
        // The stop flag: tasks not yet started are dropped, new ones refused. Any thread.
        void cancel();
        bool cancelled() const;

    private:
        friend class WorkerPool;
        // Runs the first queued task with `lock` (the pool's mutex) released meanwhile.
        void runNext(std::unique_lock<std::mutex>& lock);
        void finished(std::exception_ptr error);  // under the pool's mutex

        WorkerPool& pool_;
        std::deque<std::function<void()>> queued_;
        size_t unfinished_ = 0;  // queued or running
        bool cancelled_ = false;
        bool dropped_ = false;
        std::exception_ptr error_;
    };

private:
    void run();
    // Takes the group's queued tasks out (under mutex_); the caller destroys them unlocked.
    std::deque<std::function<void()>> takeQueued(Group& group);

    mutable std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable groupChanged_;  // a task of some group finished or was queued
    std::vector<Group*> groups_;
    size_t queued_ = 0;   // tasks queued over all groups
    size_t nextGroup_ = 0;  // round robin over the groups
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace core
