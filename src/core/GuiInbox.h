// The hand-over from worker threads to the GUI thread.
#pragma once
#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>

class QSocketNotifier;

namespace core {

// Hands closures from any thread to the GUI thread, run there in posting order, one wake-up
// per batch. The closures travel under a std::mutex and the wake-up is an eventfd, so the
// hand-over is visible to ThreadSanitizer (a posted Qt event synchronises inside Qt).
// A closure may open a modal loop; drain() then runs again inside it and goes on with the
// closures queued behind, so each ticket is tracked on its own rather than by a count.
class GuiInbox : public QObject {
public:
    explicit GuiInbox(QObject* parent = nullptr);  // on the GUI thread
    ~GuiInbox() override;

    // Any thread. Returns a ticket for waitDone, 0 once closed (the closure is dropped).
    uint64_t post(std::function<void()> closure);
    // Not on the GUI thread: waits until the closure of `ticket` has run. False when the
    // inbox was closed first (the closure was dropped, or is still running, for example a
    // modal box that shutdown leaves behind), and for ticket 0 (nothing was posted).
    bool waitDone(uint64_t ticket);
    // The same, and also false once `released` holds; it is checked again on each
    // wakeWaiters(), for a poster that stops while its closure runs (a box left open).
    bool waitDone(uint64_t ticket, const std::function<bool()>& released);
    void wakeWaiters();
    // Drops what has not run yet, refuses further posts and wakes every waiter.
    void close();
    // GUI thread: runs everything posted so far (also done on each wake-up).
    void drain();

    // The program-wide inbox for texts, questions and jobs without an inbox of their own;
    // created on the GUI thread with the application (or by the first call there), nullptr
    // before that. Never deleted: workers may post until the very end. Shutdown closes it.
    static GuiInbox* program();
    // Test seam, GUI thread: a fresh program inbox after a test closed the current one. The
    // former one stays allocated for a worker that still holds it.
    static GuiInbox* reopenProgram();
    // GUI thread: an inbox that is never deleted, for workers that may outlive everything else
    // (a thread stuck past the shutdown). It stays held to the end of the process, so that a
    // leak checker sees it kept rather than lost.
    static GuiInbox* createLasting();

private:
    int eventFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::mutex mutex_;
    std::condition_variable done_;
    struct Posted {
        uint64_t ticket;
        std::function<void()> closure;
    };
    std::deque<Posted> queue_;
    uint64_t posted_ = 0;
    std::set<uint64_t> unfinished_;  // posted and not yet run to the end (dropped ones stay)
    bool wakePending_ = false;
    bool closed_ = false;
};

}  // namespace core
