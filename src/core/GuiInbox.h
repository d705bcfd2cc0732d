// The hand-over from worker threads to the GUI thread.
#pragma once
#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

class QSocketNotifier;

namespace core {

// Hands closures from any thread to the GUI thread, run there in posting order, one wake-up
// per batch. The closures travel under a std::mutex and the wake-up is an eventfd, so the
// hand-over is visible to ThreadSanitizer (a posted Qt event synchronises inside Qt).
class GuiInbox : public QObject {
public:
    explicit GuiInbox(QObject* parent = nullptr);  // on the GUI thread
    ~GuiInbox() override;

    // Any thread. Returns a ticket for waitDone, 0 once closed (the closure is dropped).
    uint64_t post(std::function<void()> closure);
    // Not on the GUI thread: waits until the closure of `ticket` has run. False when the
    // inbox was closed first.
    bool waitDone(uint64_t ticket);
    // Drops what has not run yet, refuses further posts and wakes every waiter.
    void close();
    // GUI thread: runs everything posted so far (also done on each wake-up).
    void drain();

    // The program-wide inbox for texts and calls without an owner of their own; created by
    // the first call on the GUI thread, nullptr before that. Lives until the process ends.
    static GuiInbox* program();

private:
    int eventFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<std::function<void()>> queue_;
    uint64_t posted_ = 0;
    uint64_t finished_ = 0;
    bool wakePending_ = false;
    bool closed_ = false;
};

}  // namespace core
