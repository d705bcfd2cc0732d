// Work ahead of a walker in pieces of a directory's entries on a pool's workers: each piece is
// marked done when its task has run (or at once when it cannot run), so that the walker waits
// only for the piece that holds the entry it comes to.
#pragma once
#include "core/WorkerPool.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ops {

// The workers of copies ahead: four, as creates in different directories go on in parallel on
// ext4 while more threads mostly wait for the journal.
inline constexpr size_t kCopyAheadWorkers = 4;
// The workers of removals ahead: eight, as removes in one directory overlap outside its lock
// (freeing inodes and blocks) and gained up to eight in measurements.
inline constexpr size_t kDeleteAheadWorkers = 8;

class AheadPieces {
public:
    static constexpr size_t kPiece = 256;

    // Runs `run(first, end)` on at most `maxWorkers` workers of the program's pool at a time for
    // each piece [first, end) of `entries` entries for which `wanted(first, end)` holds. A piece not wanted, or one the pool refuses (it
    // stopping, or it has no threads to run it while the walker waits), is done at once without
    // running. `run` must stay valid until wait() has returned.
    AheadPieces(size_t maxWorkers, size_t entries, const std::function<bool(size_t, size_t)>& wanted,
                std::function<void(size_t, size_t)> run);
    // Waits for what runs: cancel() first to drop what has not started.
    ~AheadPieces();
    AheadPieces(const AheadPieces&) = delete;
    AheadPieces& operator=(const AheadPieces&) = delete;

    // Until the piece that holds `entry` is done; what its task wrote is then visible.
    void waitFor(size_t entry);
    // Pieces not started yet are dropped: never done, so waitFor is not to be called after it.
    void cancel();
    // Until every task that started has finished.
    void wait();

private:
    void markDone(size_t piece);

    std::function<void(size_t, size_t)> run_;
    std::mutex mutex_;
    std::condition_variable pieceDone_;
    std::vector<bool> done_;  // under mutex_
    std::unique_ptr<core::WorkerPool::Group> group_;
};

}  // namespace ops
