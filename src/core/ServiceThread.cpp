/*
 * Runs queued requests one after another on a worker pool job and passes their results to the GUI
 * thread through the inbox. post() appends under mutex_ and wakes run(), which calls the request's
 * work with a ServiceContext and then waits for the last ticket delivered before it takes the next
 * request. The closures sent to the inbox share open_, so shutdown() turns those still waiting
 * there into no-ops by clearing it, then waits until the lane has ended.
 */
#include "core/ServiceThread.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <memory>

#include "core/OperationState.h"
#include "core/WorkerPool.h"
#include "platform/Trace.h"

namespace core {


bool ServiceContext::stopping() const
{
    return service_.stopping();
}

void ServiceContext::deliver(std::function<void()> apply)
{
    service_.deliver(request_, std::move(apply));
}

bool ServiceContext::call(std::function<void()> apply)
{
    // Shared, not a plain local: when shutdown ends the wait early, the closure may still lie in
    // the inbox after call() has returned.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    const uint64_t ticket = service_.deliver(request_, [apply = std::move(apply), ran] {
        apply();
        ran->store(true);
    });
    // A finished ticket does not prove that apply ran, since the wrapper in deliver() skips it for
    // a destroyed window; ran tells the two apart.
    return ticket != 0 && service_.inbox_->waitDone(ticket, [open = service_.open_] { return !*open; }) && ran->load();
}

ServiceThread::ServiceThread(QObject* parent) : QObject(parent), inbox_(GuiInbox::program()), self_(this)
{
    // The job needs this mutex too, so it cannot clear laneRunning_ before startJob's result has
    // been assigned to it.
    std::lock_guard lock(mutex_);
    laneRunning_ = inbox_ != nullptr && WorkerPool::program().startJob([this] {
        run();
        // Under the lock: shutdown returns, and the service may go, only once it is released.
        std::lock_guard lock(mutex_);
        laneRunning_ = false;
        laneEnded_.notify_all();
    });
    accepting_ = laneRunning_;
}

ServiceThread::~ServiceThread()
{
    shutdown();
}

bool ServiceThread::SetsBusy(vdl::ServiceMessage kind)
{
    // Listings and the tree window's reads hold only their own window (it is not ready meanwhile).
    switch (kind) {
    case vdl::SM_COMPARE:
    case vdl::SM_OPENARCHIVEVIEW:
    case vdl::SM_DROP:
    case vdl::SM_REFRESHBRANCH:
    case vdl::SM_BUILDDIALOGTREE:
    case vdl::SM_APPLYATTRIBUTES: return true;
    default: return false;
    }
}

bool ServiceThread::post(ServiceRequest request)
{
    {
        std::lock_guard lock(mutex_);
        if (!accepting_) return false;
        queue_.push_back(std::move(request));
        ++unfinished_;
    }
    requestReady_.notify_one();
    return true;
}

bool ServiceThread::idle() const
{
    std::lock_guard lock(mutex_);
    return unfinished_ == 0;
}

bool ServiceThread::post(vdl::ServiceMessage kind, QObject* window,
                         std::function<void(ServiceContext&)> work)
{
    return post(ServiceRequest{kind, window, window != nullptr, std::move(work)});
}

void ServiceThread::shutdown()
{
    // Outlives the locked block so that the dropped closures are destroyed without mutex_ held.
    std::deque<ServiceRequest> dropped;
    {
        std::lock_guard lock(mutex_);
        accepting_ = false;
        stopping_ = true;
        unfinished_ -= queue_.size();  // dropped: they never run
        dropped.swap(queue_);
    }
    requestReady_.notify_all();
    // Cleared before the waiters wake: their wait conditions read it, and the GUI thread, blocked
    // below, could not apply the batches they wait for.
    open_->store(false);
    if (inbox_) inbox_->wakeWaiters();  // releases a routine waiting in call()
    std::unique_lock lock(mutex_);
    laneEnded_.wait(lock, [this] { return !laneRunning_; });
    lock.unlock();
    NotifyOperationBusyListener();  // the pointer follows the flag as the stopped request left it
}

bool ServiceThread::stopping() const
{
    std::lock_guard lock(mutex_);
    return stopping_;
}

uint64_t ServiceThread::deliver(const ServiceRequest& request, std::function<void()> apply)
{
    const uint64_t ticket =
        inbox_->post([open = open_, window = request.window, hasWindow = request.hasWindow,
                      apply = std::move(apply)] {
            if (*open && (!hasWindow || window)) apply();
        });
    // A ticket of 0 keeps the earlier one, so run() still waits for the batches queued before.
    if (ticket != 0) lastDelivery_ = ticket;
    return ticket;
}

void ServiceThread::run()
{
    for (;;) {
        ServiceRequest request;
        {
            std::unique_lock lock(mutex_);
            requestReady_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        const bool busy = SetsBusy(request.kind);
        if (busy) SetOperationBusy(true);
        ServiceContext context(*this, request);
        try {
            if (request.work) request.work(context);
        } catch (...) {
            // A failing routine reports its own errors; the service goes on with the next.
            platform::TraceCaughtException(("service request " + std::to_string(request.kind)).c_str());
        }
        // Everything the routine delivered is applied before the next request starts.
        if (lastDelivery_ != 0) inbox_->waitDone(lastDelivery_, [this] { return !open_->load(); });
        if (busy) SetOperationBusy(false);
        {
            std::lock_guard lock(mutex_);
            --unfinished_;
        }
        const int kind = request.kind;
        // Destroys the routine and its captures before the finished signal is queued; context
        // still refers to request but is not used again.
        request = ServiceRequest{};
        inbox_->post([self = self_, open = open_, kind] {
            if (*open && self) emit self->requestFinished(kind);
        });
    }
}

}  // namespace core
