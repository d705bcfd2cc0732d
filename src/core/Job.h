// Background work: a copy, move or delete request, a search, an archiver run, a drop, a
// compare. A job runs on the program's worker pool (or as a service request where order
// matters, or as a wait for an event such as a child process ending), can be cancelled,
// reports progress, asks questions on the GUI thread and hands its result to the GUI thread,
// where it is dropped if the owning window is gone.
#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "resources/VDL.h"

namespace core {

class GuiInbox;
class ServiceContext;
class ServiceThread;

struct JobProgress {
    QString text;
    double fraction = -1;  // 0..1, or negative when the work cannot tell
};

struct JobState;
struct JobHandOver;

// What the work of a job sees on its thread.
class JobContext {
public:
    // Set by cancel() (Esc, Abort), by an unanswered question and at shutdown: long loops
    // poll it and return early.
    bool cancelled() const;
    // The job's cancel flag itself, for a loop that reads it directly (and for the work's own
    // Cancel, which stops the job like Esc does).
    std::atomic<bool>& cancelFlag();

    // The newest text and fraction reach the GUI thread; values set while one delivery is on
    // its way replace each other, so a fast worker does not flood the GUI.
    void progress(const QString& text, double fraction = -1);

    // Runs `question` (a dialog, a message box) on the GUI thread and waits for its answer.
    // When it cannot be answered (the job is cancelled, the owner window is gone, the program
    // shuts down) the job is cancelled and `cancelAnswer` returned.
    template <class T>
    T ask(std::function<T()> question, T cancelAnswer);

    // A batch for the GUI thread (records for a window), dropped there if the owner is gone.
    void deliver(std::function<void()> apply);

private:
    friend struct JobState;
    JobContext(std::shared_ptr<JobState> state, const JobHandOver& handOver)
        : state_(std::move(state)), handOver_(handOver)
    {
    }
    // Runs `apply` on the GUI thread and waits; false when it did not run to the end.
    bool call(std::function<void()> apply);
    std::shared_ptr<JobState> state_;
    const JobHandOver& handOver_;
};

// How a job that waits for an event ends: called once, from any thread, with what its result
// does on the GUI thread (nothing: an empty function). Copyable; later calls do nothing.
class JobEnd {
public:
    void operator()(std::function<void()> finished = {}) const;

private:
    friend class JobList;
    JobEnd(std::shared_ptr<JobState> state, GuiInbox* inbox) : state_(std::move(state)), inbox_(inbox) {}
    std::shared_ptr<JobState> state_;
    GuiInbox* inbox_;
};

// The handle a window keeps to cancel its job or to see that it ended.
class Job {
public:
    // Any thread. A job waiting for an event has its cancel action run on the GUI thread.
    void cancel();
    bool cancelled() const;
    // The result was applied or dropped on the GUI thread (or will never be: shutdown).
    bool ended() const;

    // The list's registry, opaque here.
    struct Registry;

private:
    friend class JobList;
    Job(std::shared_ptr<JobState> state, std::weak_ptr<Registry> registry)
        : state_(std::move(state)), registry_(std::move(registry))
    {
    }
    std::shared_ptr<JobState> state_;
    std::weak_ptr<Registry> registry_;
};

// The program-wide set of running jobs.
class JobList {
public:
    using ProgressHandler = std::function<void(const JobProgress&)>;
    // The work returns what its result does on the GUI thread.
    using Body = std::function<std::function<void()>(JobContext&)>;

    // `inbox` carries every hand-over of these jobs to the GUI thread; it must never be
    // deleted while a job may still run (the program inbox never is). The jobs run on the
    // program's worker pool.
    explicit JobList(GuiInbox* inbox);
    // Shuts down with the default limit.
    ~JobList();
    JobList(const JobList&) = delete;
    JobList& operator=(const JobList&) = delete;

    // GUI thread. Starts `body` on a job thread of the pool. `owner` (nullptr: none) is the window
    // whose progress, batches and result these are; `progress` runs on the GUI thread. An
    // empty handle once shutdown has begun.
    std::shared_ptr<Job> start(QObject* owner, Body body, ProgressHandler progress = {});
    // work(JobContext&) -> Result on the job's thread; finished(Result) (or finished() for
    // void) on the GUI thread unless the owner is gone.
    template <class Work, class Finished>
    std::shared_ptr<Job> start(QObject* owner, Work work, Finished finished,
                               ProgressHandler progress = {});

    // The same job as a request of the service thread, in its order with listings and drops;
    // the service's own hand-over carries progress, questions and the result.
    std::shared_ptr<Job> startOnService(ServiceThread& service, vdl::ServiceMessage kind,
                                        QObject* owner, Body body, ProgressHandler progress = {});

    // GUI thread. A job that ends on an event instead of a thread's return (a child process
    // ending): `begin` starts the work here and keeps the JobEnd, which the event calls. Cancel
    // (Esc, Abort, shutdown) runs `cancel` here once (it ends the child); the job still ends
    // through its JobEnd, or at shutdown. An empty handle once shutdown has begun.
    std::shared_ptr<Job> startWaiting(QObject* owner, const std::function<void(JobEnd)>& begin,
                                      std::function<void()> cancel);

    void cancelAll();
    // GUI thread: Esc or Abort in `owner` stops the jobs working for it.
    void cancelOwnedBy(const QObject* owner);
    // Jobs not yet at their end: working on the pool, queued on the service or waiting.
    size_t running() const;

    // GUI thread. Refuses new jobs, cancels every job, closes the inbox (a question still
    // waiting is answered "cancelled", undelivered results are dropped) and waits at most
    // `limit` in all for the work of the pool's jobs to return. A job stuck past it (in a
    // system call on a dead network mount) keeps its pool thread, which dies with the process:
    // it holds only shared_ptrs to its state and the never-deleted inbox, so it touches no
    // freed memory. True when every job's work returned.
    bool shutdown(std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

    // The program's list, on the program inbox (GUI thread first).
    static JobList& program();

private:
    using Registry = Job::Registry;
    void cancelOwnedBy(const QObject* owner, bool all);
    std::shared_ptr<JobState> newState(QObject* owner, ProgressHandler progress);

    GuiInbox* inbox_;
    std::shared_ptr<Registry> registry_;  // shared with the job threads
};

template <class T>
T JobContext::ask(std::function<T()> question, T cancelAnswer)
{
    auto answer = std::make_shared<std::optional<T>>();
    if (!call([question = std::move(question), answer] { *answer = question(); }) || !*answer)
        return cancelAnswer;
    return std::move(**answer);
}

template <class Work, class Finished>
std::shared_ptr<Job> JobList::start(QObject* owner, Work work, Finished finished,
                                    ProgressHandler progress)
{
    Body body = [work = std::move(work), finished = std::move(finished)](
                    JobContext& context) mutable -> std::function<void()> {
        using Result = std::invoke_result_t<Work&, JobContext&>;
        if constexpr (std::is_void_v<Result>) {
            work(context);
            return finished;
        } else {
            auto result = std::make_shared<Result>(work(context));
            return [finished, result]() mutable { finished(std::move(*result)); };
        }
    };
    return start(owner, std::move(body), std::move(progress));
}

}  // namespace core
