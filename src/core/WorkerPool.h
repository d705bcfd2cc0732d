// The workers of the program: a fixed set of threads for fan-outs (a routine splits its work
// into tasks of one group, waits for the group and helps while it waits), and threads for jobs
// that grow with the jobs running. The threads are joined when the pool is destroyed; none is
// ever detached.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <list>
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

    // The program's pool: eight fan-out workers, as removes and copies in one directory
    // overlap on the disk beyond the number of cores. Never destroyed, so that a job stuck on a
    // dead file system cannot hold up the end of the process.
    static WorkerPool& program();

    size_t threadCount() const { return threads_.size(); }

    // Cancels every group and refuses new tasks and jobs; running ones finish. Any thread.
    void stop();
    bool stopped() const;
    // Cancels the groups that exist now; the pool takes new ones. Any thread.
    void cancelGroups();

    // Runs `job` on a thread that does nothing else until it returns: an idle job thread or a
    // new one. A job may wait for minutes (a question, a slow disk); it never waits for another
    // job nor takes a fan-out worker. Job threads idle for `kJobThreadIdle` end and a fan-out
    // worker joins them. False (the job is dropped) once the pool is stopped or when no thread
    // can be started.
    bool startJob(std::function<void()> job);
    static constexpr std::chrono::milliseconds kJobThreadIdle{1000};
    // Job threads now alive (running a job or idle). Any thread.
    size_t jobThreadCount() const;
    // Of them, those waiting for a job.
    size_t idleJobThreadCount() const;
    // The end of the process: refuses new jobs, ends the idle job threads and joins every job
    // thread that has ended, so none is left unjoined. A thread still in its job (stuck on a
    // dead mount) is left to end with the process.
    void retireJobThreads();

    // Tasks that belong together. Tasks may submit further tasks to their own group.
    class Group {
    public:
        // At most `maxRunning` of its tasks run on the workers at a time (the waiter helps
        // beside them).
        explicit Group(WorkerPool& pool, size_t maxRunning = std::numeric_limits<size_t>::max());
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
        // `onWorker`: counted against maxRunning.
        void runNext(std::unique_lock<std::mutex>& lock, bool onWorker);
        void finished(std::exception_ptr error);  // under the pool's mutex

        WorkerPool& pool_;
        std::deque<std::function<void()>> queued_;
        const size_t maxRunning_;
        size_t runningOnWorkers_ = 0;
        size_t unfinished_ = 0;  // queued or running
        bool cancelled_ = false;
        bool dropped_ = false;
        std::exception_ptr error_;
    };

private:
    struct JobThread {
        std::thread thread;
        bool ended = false;  // under mutex_
    };

    void run();
    void runJobs(JobThread* self);
    // The next group whose tasks may run on a worker, in turn (under mutex_).
    Group* nextRunnable();
    // Joins the job threads that have ended (not under mutex_).
    void joinEndedJobThreads();
    // Takes the ended job threads out of the list (under mutex_); the caller joins them unlocked.
    std::list<JobThread> takeEndedJobThreads();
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
    std::deque<std::function<void()>> jobs_;  // not yet taken by a job thread
    std::list<JobThread> jobThreads_;
    size_t idleJobThreads_ = 0;
    size_t endedJobThreads_ = 0;  // ended, not yet joined
    size_t joiningJobThreads_ = 0;  // taken out by a worker that joins them
    bool retiring_ = false;
    std::condition_variable jobReady_;
    std::condition_variable jobThreadsJoined_;
};

}  // namespace core
