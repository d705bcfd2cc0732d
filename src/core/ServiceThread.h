// The service lane: carries out listing, tree, drop, compare and attribute requests one at a
// time, in the order they were posted, on a job thread of the program's worker pool, and hands
// their results to the GUI thread in batches through the program inbox.
#pragma once
#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

#include "resources/VDL.h"
#include "core/GuiInbox.h"

namespace core {

class ServiceContext;
class ServiceThread;

struct ServiceRequest {
    vdl::ServiceMessage kind = vdl::SM_SHOWLOGO;
    // The requesting window. Batches for a window that has been destroyed meanwhile are
    // dropped; a request without a window (hasWindow false) always delivers.
    QPointer<QObject> window;
    bool hasWindow = false;
    std::function<void(ServiceContext&)> work;  // runs on the service thread
};

// What a work routine gets on the service thread.
class ServiceContext {
public:
    vdl::ServiceMessage kind() const { return request_.kind; }
    // Set when the program shuts down: long routines should return early.
    bool stopping() const;

    // Hands one batch to the GUI thread: `apply` runs there in a single call, unless the
    // request's window is gone by then. Returns at once. The request is finished (and the next
    // one starts) only after all its batches have been applied or dropped.
    void deliver(std::function<void()> apply);

    // Runs `apply` on the GUI thread and waits for it (a question, a message box). False when
    // it did not run: the window was gone or the service is shutting down.
    bool call(std::function<void()> apply);

private:
    friend class ServiceThread;
    ServiceContext(ServiceThread& service, const ServiceRequest& request)
        : service_(service), request_(request)
    {
    }
    ServiceThread& service_;
    const ServiceRequest& request_;
};

class ServiceThread : public QObject {
    Q_OBJECT
public:
    // Create on the GUI thread; the lane starts at once.
    explicit ServiceThread(QObject* parent = nullptr);
    ~ServiceThread() override;

    // Queues a request; callable from any thread. False once shutdown has begun.
    bool post(ServiceRequest request);
    bool post(vdl::ServiceMessage kind, QObject* window,
              std::function<void(ServiceContext&)> work);

    // work(ServiceContext&) -> Result runs on the service thread; deliver(Result) (or
    // deliver() for void) runs on the GUI thread if the window still exists. Both must be
    // copyable; the result may be move-only.
    template <class Work, class Deliver>
    bool post(vdl::ServiceMessage kind, QObject* window, Work work, Deliver deliver);

    // Stops accepting requests, drops those not yet started and any undelivered batches, lets
    // the running routine finish (it sees stopping()) and waits for the lane to end. GUI
    // thread only.
    void shutdown();

    // Drops, compares, attribute passes, archive views and the destination dialog's reads keep
    // OperationBusy set while they run; listings, the tree window's reads, the logo and the
    // archiver's message requests do not (a listing makes its own window not ready).
    static bool SetsBusy(vdl::ServiceMessage kind);

    // True when every request posted so far has finished and its batches were applied or
    // dropped (the requestFinished signal may still be on its way). Any thread.
    bool idle() const;

signals:
    // GUI thread, after the request's batches were applied (or dropped).
    void requestFinished(int kind);

private:
    friend class ServiceContext;
    void run();
    // Queues apply for the GUI thread, dropped there if the request's window is gone.
    uint64_t deliver(const ServiceRequest& request, std::function<void()> apply);
    bool stopping() const;

    core::GuiInbox* inbox_;
    const QPointer<ServiceThread> self_;  // made on the GUI thread, copied by the lane
    // Cleared by shutdown: batches and signals still on their way are dropped. Shared with them.
    std::shared_ptr<std::atomic<bool>> open_ = std::make_shared<std::atomic<bool>>(true);
    mutable std::mutex mutex_;
    std::condition_variable requestReady_;
    std::deque<ServiceRequest> queue_;
    size_t unfinished_ = 0;  // posted and not yet finished, under mutex_
    uint64_t lastDelivery_ = 0;  // service thread only
    bool accepting_ = true;
    bool stopping_ = false;
    bool laneRunning_ = false;  // under mutex_
    std::condition_variable laneEnded_;
};

template <class Work, class Deliver>
bool ServiceThread::post(vdl::ServiceMessage kind, QObject* window, Work work, Deliver deliver)
{
    return post(kind, window, [work = std::move(work), deliver = std::move(deliver)](
                                  ServiceContext& context) mutable {
        using Result = std::invoke_result_t<Work&, ServiceContext&>;
        if constexpr (std::is_void_v<Result>) {
            work(context);
            context.deliver(deliver);
        } else {
            auto result = std::make_shared<Result>(work(context));
            context.deliver([deliver, result]() mutable { deliver(std::move(*result)); });
        }
    });
}

}  // namespace core
