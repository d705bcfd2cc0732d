#include "core/GuiInbox.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <atomic>
#include <vector>
#include <sys/eventfd.h>
#include <unistd.h>

namespace core {

GuiInbox::GuiInbox(QObject* parent) : QObject(parent)
{
    eventFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    notifier_ = new QSocketNotifier(eventFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &GuiInbox::drain);
}

GuiInbox::~GuiInbox()
{
    close();
    delete notifier_;
    ::close(eventFd_);
}

uint64_t GuiInbox::post(std::function<void()> closure)
{
    uint64_t ticket = 0;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return 0;
        ticket = ++posted_;
        queue_.push_back({ticket, std::move(closure)});
        unfinished_.insert(ticket);
        wake = !wakePending_;
        wakePending_ = true;
    }
    if (wake) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(eventFd_, &one, sizeof one);
    }
    return ticket;
}

bool GuiInbox::waitDone(uint64_t ticket)
{
    return waitDone(ticket, {});
}

bool GuiInbox::waitDone(uint64_t ticket, const std::function<bool()>& released)
{
    std::unique_lock lock(mutex_);
    const auto finished = [&] { return ticket != 0 && !unfinished_.contains(ticket); };
    done_.wait(lock, [&] { return closed_ || finished() || (released && released()); });
    return finished();
}

void GuiInbox::wakeWaiters()
{
    {
        std::lock_guard lock(mutex_);  // a waiter between its check and its wait sees the change
    }
    done_.notify_all();
}

void GuiInbox::close()
{
    std::deque<Posted> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(queue_);
    }
    done_.notify_all();
}

void GuiInbox::drain()
{
    // Reset the eventfd before taking closures: a post after this point wakes us again.
    uint64_t count = 0;
    [[maybe_unused]] ssize_t got = ::read(eventFd_, &count, sizeof count);
    // One closure at a time off the shared queue: a modal loop inside a closure drains the
    // ones behind it in their order, and each ticket is finished right after its own closure.
    for (;;) {
        Posted next;
        {
            std::lock_guard lock(mutex_);
            // A post from now on wakes again, also while this closure holds a modal loop.
            wakePending_ = false;
            if (queue_.empty()) return;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        next.closure();
        next.closure = nullptr;  // captured data dies here, on the GUI thread
        {
            std::lock_guard lock(mutex_);
            unfinished_.erase(next.ticket);
        }
        done_.notify_all();
    }
}

namespace {
std::atomic<GuiInbox*> g_programInbox{nullptr};

void CreateProgramInbox()
{
    if (g_programInbox.load() == nullptr) g_programInbox.store(GuiInbox::createLasting());
}
}  // namespace

// The program inbox exists before any worker can ask for it.
Q_COREAPP_STARTUP_FUNCTION(CreateProgramInbox)

GuiInbox* GuiInbox::program()
{
    GuiInbox* current = g_programInbox.load();
    QCoreApplication* app = QCoreApplication::instance();
    if (current == nullptr && app != nullptr && QThread::currentThread() == app->thread()) {
        CreateProgramInbox();
        current = g_programInbox.load();
    }
    return current;
}

GuiInbox* GuiInbox::reopenProgram()
{
    g_programInbox.store(createLasting());  // the former one is never deleted
    return g_programInbox.load();
}

GuiInbox* GuiInbox::createLasting()
{
    struct Lasting {
        std::mutex mutex;
        std::vector<GuiInbox*> inboxes;
    };
    static Lasting* const lasting = new Lasting;  // never destroyed: a late worker may still post
    auto* inbox = new GuiInbox;
    std::lock_guard lock(lasting->mutex);
    lasting->inboxes.push_back(inbox);
    return inbox;
}

}  // namespace core
