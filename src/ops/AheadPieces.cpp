/*
 * Splits a directory's entries into pieces of 256 and submits them to the pool from the
 * constructor, so tasks may finish before it returns. Workers report to the walker through done_,
 * guarded by mutex_ and announced by pieceDone_.
 */
#include "ops/AheadPieces.h"

#include <algorithm>

namespace ops {

AheadPieces::AheadPieces(size_t maxWorkers, size_t entries, const std::function<bool(size_t, size_t)>& wanted,
                         std::function<void(size_t, size_t)> run)
    : run_(std::move(run)), done_((entries + kPiece - 1) / kPiece, false),
      group_(std::make_unique<core::WorkerPool::Group>(core::WorkerPool::program(), maxWorkers))
{
    core::WorkerPool& pool = core::WorkerPool::program();
    const bool workers = pool.threadCount() > 0;
    for (size_t piece = 0; piece < done_.size(); ++piece) {
        // With 600 entries there are three pieces, the last being [512, 600).
        const size_t first = piece * kPiece, end = std::min(entries, first + kPiece);
        const bool submitted = workers && wanted(first, end) && group_->submit([this, piece, first, end] {
            run_(first, end);
            markDone(piece);
        });
        // Without this, waitFor on an entry of a piece that no task runs would block forever.
        if (!submitted) markDone(piece);
    }
}

AheadPieces::~AheadPieces() { wait(); }

void AheadPieces::markDone(size_t piece)
{
    const std::lock_guard lock(mutex_);
    done_[piece] = true;
    pieceDone_.notify_all();
}

void AheadPieces::waitFor(size_t entry)
{
    std::unique_lock lock(mutex_);
    pieceDone_.wait(lock, [&] { return bool(done_[entry / kPiece]); });
}

void AheadPieces::cancel() { group_->cancel(); }

void AheadPieces::wait()
{
    if (group_) group_->wait();
}

}  // namespace ops
