#include "ui/RecordReaper.h"

#include <QCoreApplication>
#include <QPointer>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <thread>

namespace ui {

namespace {

// Fewer records free faster than a hand-over to the worker costs.
constexpr size_t kFreeLaterFrom = 4096;

using Records = std::vector<std::unique_ptr<ItemRecord>>;

class Reaper {
public:
    // Frees what is queued and ends the worker; a later hand-over starts it again.
    void stop()
    {
        std::thread worker;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            worker = std::move(worker_);
        }
        wake_.notify_all();
        if (worker.joinable()) worker.join();
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }

    void take(Records&& records)
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(records));
            ++handedOver_;
            if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
        }
        wake_.notify_all();
    }

    void wait()
    {
        std::unique_lock lock(mutex_);
        const uint64_t target = handedOver_;
        done_.wait(lock, [&] { return freed_ >= target; });
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and nothing left to free
            Records doomed = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            doomed.clear();
            lock.lock();
            if (queue_.empty()) {
                // What the records held lies between blocks still in use, where malloc does
                // not give it back by itself: a closed big listing kept its hundreds of
                // megabytes, and the next one, read on other threads, took as many again.
                lock.unlock();
                malloc_trim(0);
                lock.lock();
            }
            ++freed_;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Records> queue_;
    uint64_t handedOver_ = 0;
    uint64_t freed_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

// malloc raises its thresholds to the largest block freed so far: after a million-entry listing
// each thread's heap keeps tens of megabytes free at its top, which it never gives back.
// Fixed thresholds (which also end that raising) keep what a heap holds unused small, and
// without fast bins (small blocks kept aside unmerged) each free merges, so a heap's free top
// goes back at once. Set while the program loads, before any thread exists: mallopt is not safe against
// allocations running on other threads.
[[maybe_unused]] const bool retainedMemoryLimited = [] {
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    mallopt(M_MXFAST, 0);
    return true;
}();

// Never destroyed, so that a drain from an application object that outlives the statics is
// still safe; its worker is ended at exit, before the statics its records may refer to go.
Reaper& TheReaper()
{
    static Reaper* const reaper = [] {
        auto* r = new Reaper;
        std::atexit([] { TheReaper().stop(); });
        return r;
    }();
    return *reaper;
}

}  // namespace

void FreeRecordsLater(Records&& records)
{
    if (records.size() < kFreeLaterFrom) {
        Records doomed = std::move(records);
        return;
    }
    // The records hold Qt values (icons, pointers to windows): they go before the application
    // object does. Its post routines run once, so each application registers anew.
    static QPointer<QCoreApplication> registered;
    if (QCoreApplication* app = QCoreApplication::instance(); app && registered != app) {
        qAddPostRoutine(WaitForFreedRecords);
        registered = app;
    }
    TheReaper().take(std::move(records));
}

void WaitForFreedRecords() { TheReaper().wait(); }

}  // namespace ui
