/*
 * Asks a file system for its size and free space on a worker, so that the caller waits for a
 * limited time while statvfs may hang. QueryDriveSpace registers a Query by mount point in the
 * shared Workers table and starts RunQuery, which probes, fulfils the promise and then removes its
 * entry. The caller waits on the matching future and gives up with ERROR_NOT_READY at the limit or
 * on abandon. Worker and caller share the Query, so a late answer still has somewhere to go.
 */
#include "platform/DriveSpace.h"

#include "platform/Trace.h"

#include "platform/AbandonableCall.h"
#include "platform/ReturnCodes.h"

#include <atomic>
#include <cerrno>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <sys/statvfs.h>

namespace platform {

namespace {

std::atomic<int64_t> driveTimeLimitMs{kDriveSpaceLimit.count()};

// The worker's answer; the caller waits on the future with its limit, the worker holds the
// promise for as long as the probe hangs.
struct Query {
    std::promise<DriveSpace> promise;
    std::shared_future<DriveSpace> future = promise.get_future().share();
};

// The mutex guards both the probe and the table; the wait for an answer happens outside it.
struct Workers {
    std::mutex mutex;
    DriveSpaceProbe probe;
    std::map<std::string, std::shared_ptr<Query>> running;  // by mount point
};

// Never destroyed: an abandoned probe may still finish after main returns.
Workers& TheWorkers()
{
    static Workers* workers = new Workers;
    return *workers;
}

DriveSpace NotReady()
{
    DriveSpace space;
    space.rc = ERROR_NOT_READY;
    return space;
}

bool IsDone(const Query& query)
{
    return query.future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Caller holds workers.mutex.
int CountRunning(Workers& workers)
{
    int count = 0;
    for (const auto& entry : workers.running)
        if (!IsDone(*entry.second)) ++count;
    return count;
}

void RunQuery(std::shared_ptr<Query> query, DriveSpaceProbe probe, std::string mountPoint)
{
    DriveSpace result;
    // A throwing probe still produces an answer, ERROR_GEN_FAILURE, so the caller need not sit out
    // its limit.
    try {
        result = probe(mountPoint);
    } catch (...) {
        TraceCaughtException(("drive space of " + mountPoint).c_str());
        result.rc = ERROR_GEN_FAILURE;
    }
    query->promise.set_value(result);
    Workers& workers = TheWorkers();
    std::lock_guard lock(workers.mutex);
    const auto it = workers.running.find(mountPoint);
    // Compares the query as well as the key: once the promise is set, a new query for this mount
    // point may have replaced the entry, and that one must stay.
    if (it != workers.running.end() && it->second == query) workers.running.erase(it);
}

}  // namespace

std::chrono::milliseconds DriveTimeLimit()
{
    return std::chrono::milliseconds(driveTimeLimitMs.load(std::memory_order_relaxed));
}

void SetDriveTimeLimit(std::chrono::milliseconds limit)
{
    driveTimeLimitMs.store(limit.count(), std::memory_order_relaxed);
}

DriveSpace StatDriveSpace(const std::string& path)
{
    struct statvfs vfs {};
    int status;
    do status = statvfs(path.c_str(), &vfs);
    while (status != 0 && errno == EINTR);
    DriveSpace space;
    if (status != 0) {
        space.rc = ReturnCodeFromErrno(errno, ErrnoContext::Path);
        return space;
    }
    // Block counts are in units of f_frsize; f_bsize stands in when that is 0. For example, 1000
    // blocks of 4096 give 4,096,000 bytes.
    const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    space.total = static_cast<uint64_t>(vfs.f_blocks) * unit;
    space.free = static_cast<uint64_t>(vfs.f_bavail) * unit;
    space.answered = true;
    return space;
}

DriveSpace QueryDriveSpace(const std::string& mountPoint, std::chrono::milliseconds limit,
                           const std::function<bool()>& abandon)
{
    Workers& workers = TheWorkers();
    auto query = std::make_shared<Query>();
    const std::shared_future<DriveSpace> answer = query->future;
    {
        std::lock_guard lock(workers.mutex);
        const auto it = workers.running.find(mountPoint);
        // A worker that has answered but not yet removed itself no longer counts.
        if (it != workers.running.end()) {
            if (!IsDone(*it->second)) return NotReady();
            workers.running.erase(it);
        }
        if (CountRunning(workers) >= kMaxRunningDriveSpaceQueries) return NotReady();
        DriveSpaceProbe probe = workers.probe ? workers.probe : DriveSpaceProbe(StatDriveSpace);
        if (!StartAbandonableCall([query, probe = std::move(probe), mountPoint] { RunQuery(query, probe, mountPoint); }))
            return NotReady();
        // The lock is held since before the start, so even a fast worker looks for its entry only
        // after it is here.
        workers.running.emplace(mountPoint, query);
    }
    const auto until = std::chrono::steady_clock::now() + limit;
    constexpr std::chrono::milliseconds kAbandonPoll{50};
    for (;;) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= left.zero()) break;
        // With `abandon`, a 2000 ms limit is waited out in slices of at most 50 ms, with a poll
        // after each; without it, one wait covers all the time left.
        const auto slice = abandon ? std::min<std::chrono::steady_clock::duration>(left, kAbandonPoll) : left;
        if (answer.wait_for(slice) == std::future_status::ready) return answer.get();
        if (abandon && abandon()) break;
    }
    // Takes an answer that came in during the last poll or just as time ran out; a limit of 0 gets
    // only this check.
    if (answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return answer.get();
    return NotReady();
}

void SetDriveSpaceProbe(DriveSpaceProbe probe)
{
    Workers& workers = TheWorkers();
    std::lock_guard lock(workers.mutex);
    workers.probe = std::move(probe);
}

int RunningDriveSpaceQueries()
{
    Workers& workers = TheWorkers();
    std::lock_guard lock(workers.mutex);
    return CountRunning(workers);
}

}  // namespace platform
