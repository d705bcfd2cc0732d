#include "core/GuiInbox.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <atomic>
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
        queue_.push_back(std::move(closure));
        ticket = ++posted_;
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
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return closed_ || finished_ >= ticket; });
    return finished_ >= ticket;
}

void GuiInbox::close()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(queue_);
    }
    done_.notify_all();
}

void GuiInbox::drain()
{
    // Reset the eventfd before taking the queue: a post after this point wakes us again.
    uint64_t count = 0;
    [[maybe_unused]] ssize_t got = ::read(eventFd_, &count, sizeof count);
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
        wakePending_ = false;
    }
    for (auto& closure : batch) closure();
    const size_t ran = batch.size();
    batch.clear();  // captured data dies here, on the GUI thread
    {
        std::lock_guard lock(mutex_);
        finished_ += ran;
    }
    done_.notify_all();
}

GuiInbox* GuiInbox::program()
{
    static std::atomic<GuiInbox*> inbox{nullptr};
    GuiInbox* current = inbox.load();
    QCoreApplication* app = QCoreApplication::instance();
    if (current == nullptr && app != nullptr && QThread::currentThread() == app->thread()) {
        current = new GuiInbox;  // never deleted: workers may post until the very end
        inbox.store(current);
    }
    return current;
}

}  // namespace core
