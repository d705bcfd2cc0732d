#include "ui/RecordReaper.h"

#include <QCoreApplication>
#include <QPointer>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <malloc.h>
#include <mutex>

#include "core/WorkerPool.h"

namespace ui {

namespace {

// Fewer records free faster than a hand-over to the worker costs.
constexpr size_t kFreeLaterFrom = 4096;

using Records = std::vector<std::unique_ptr<ItemRecord>>;

// The records are freed by a job of the program's worker pool that runs while there are some
// to free.
class Reaper {
public:
    // Until what is queued is freed and the job has ended.
    void stop()
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return !running_; });
    }

    void take(Records&& records)
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(records));
        ++handedOver_;
        if (running_) return;
        running_ = core::WorkerPool::program().startJob([this] { run(); });
        if (!running_) freeAll();  // no job (the program ends): here and now
    }

    void wait()
    {
        std::unique_lock lock(mutex_);
        const uint64_t target = handedOver_;
        done_.wait(lock, [&] { return freed_ >= target; });
    }

private:
    // Under mutex_.
    void freeAll()
    {
        freed_ += queue_.size();
        queue_.clear();
        done_.notify_all();
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        while (!queue_.empty()) {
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
        running_ = false;
        done_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<Records> queue_;
    uint64_t handedOver_ = 0;
    uint64_t freed_ = 0;
    bool running_ = false;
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
// still safe; its job has ended at exit, before the statics its records may refer to go.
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
