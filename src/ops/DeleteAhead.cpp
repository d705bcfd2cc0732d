#include "ops/DeleteAhead.h"

#include "core/WorkerPool.h"
#include "ops/Walker.h"
#include "platform/FileService.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace ops {
namespace {

// Removes in one directory overlap on four workers; more mostly wait for the journal. Never
// destroyed, as the copy-ahead's pool: a removal stuck on a dead file system must not hold up
// the program's end by a join.
core::WorkerPool& DeletePool()
{
    static auto* pool = new core::WorkerPool(4);
    return *pool;
}

constexpr size_t kPiece = 256;

}  // namespace

// Each piece's results are touched only by its task until the piece is marked done (under
// `mutex`).
struct AheadDeletes::Shared {
    std::string directory;
    std::vector<std::string> names;
    std::vector<int> results;
    const std::atomic<int>* operationCode;
    std::unique_ptr<core::WorkerPool::Group> group;
    std::mutex mutex;
    std::condition_variable pieceDone;
    std::vector<bool> done;

    void removePiece(size_t piece)
    {
        const size_t end = std::min(names.size(), (piece + 1) * kPiece);
        for (size_t i = piece * kPiece; i < end; ++i) {
            // A fault armed meanwhile is meant for the walker's own calls.
            if ((operationCode && operationCode->load() == OP_ABORT) || platform::FileServiceFaultArmed()) break;
            if (!names[i].empty()) results[i] = platform::RemoveForGood(directory + names[i]);
        }
        markDone(piece);
    }
    void markDone(size_t piece)
    {
        const std::lock_guard lock(mutex);
        done[piece] = true;
        pieceDone.notify_all();
    }
};

AheadDeletes::AheadDeletes(std::string directory, std::vector<std::string> names, const std::atomic<int>* operationCode)
    : shared_(std::make_shared<Shared>())
{
    Shared& s = *shared_;
    s.directory = std::move(directory);
    s.results.assign(names.size(), kNotTried);
    s.names = std::move(names);
    s.operationCode = operationCode;
    s.group = std::make_unique<core::WorkerPool::Group>(DeletePool());
    const size_t pieces = (s.names.size() + kPiece - 1) / kPiece;
    s.done.assign(pieces, false);
    // A piece the pool refuses (it stopping, or it has no threads to run it while the walker
    // waits) is done at once: the walker deletes its files.
    const bool workers = DeletePool().threadCount() > 0;
    for (size_t piece = 0; piece < pieces; ++piece)
        if (!workers || !s.group->submit([shared = shared_.get(), piece] { shared->removePiece(piece); })) s.markDone(piece);
}

AheadDeletes::~AheadDeletes()
{
    shared_->group->cancel();
    shared_->group->wait();
}

int AheadDeletes::take(size_t index)
{
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    s.pieceDone.wait(lock, [&] { return s.done[index / kPiece]; });
    return s.results[index];
}

}  // namespace ops
