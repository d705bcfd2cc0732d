#include "ops/CopyAhead.h"

#include "core/WorkerPool.h"
#include "ops/Walker.h"
#include "platform/FileService.h"
#include "platform/ReturnCodes.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace ops {
namespace {

// Four workers: creates in different directories go on in parallel on ext4, while more
// threads mostly wait for the journal. Never destroyed: a copy stuck on a dead file system,
// whose job the program leaves behind at its end, must not hold up the end by a join.
core::WorkerPool& AheadPool()
{
    static auto* pool = new core::WorkerPool(4);
    return *pool;
}

}  // namespace

// A directory's files go to the workers in pieces of this many entries, so that the files of
// one large directory are copied on several workers at once and the walker can take the first
// results while later pieces are still being copied.
constexpr size_t kPiece = 256;

// What the tasks write: each piece's results are touched only by its task until the piece is
// marked done (under `mutex`) or the group has been waited for.
struct AheadCopies::Shared {
    std::string sourceDirectory;
    std::string targetDirectory;
    std::vector<std::string> names;
    std::vector<int> results;
    const std::atomic<int>* operationCode;
    std::unique_ptr<core::WorkerPool::Group> group;
    std::mutex mutex;
    std::condition_variable pieceDone;
    std::vector<bool> done;  // per piece, under `mutex`

    bool aborted() const { return operationCode && operationCode->load() == OP_ABORT; }

    void copyPiece(size_t piece)
    {
        const platform::CopyProgress goOn = [this](uint64_t, uint64_t) { return !aborted(); };
        const size_t end = std::min(names.size(), (piece + 1) * kPiece);
        for (size_t i = piece * kPiece; i < end && !aborted(); ++i) {
            if (names[i].empty()) continue;
            results[i] = platform::CopyFile(sourceDirectory + names[i], targetDirectory + names[i],
                                            platform::Replace::No, goOn);
        }
        markDone(piece);
    }
    void markDone(size_t piece)
    {
        const std::lock_guard lock(mutex);
        done[piece] = true;
        pieceDone.notify_all();
    }
    void waitFor(size_t piece)
    {
        std::unique_lock lock(mutex);
        pieceDone.wait(lock, [&] { return done[piece]; });
    }
};

bool AheadCopies::AnyToCopy(const std::vector<std::string>& names)
{
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return !name.empty(); });
}

AheadCopies::AheadCopies(CopyAheadScope& scope, std::string sourceDirectory, std::string targetDirectory,
                         std::vector<std::string> names, const std::atomic<int>* operationCode)
    : scope_(scope), shared_(std::make_shared<Shared>()), taken_(names.size(), false)
{
    Shared& s = *shared_;
    s.sourceDirectory = std::move(sourceDirectory);
    s.targetDirectory = std::move(targetDirectory);
    s.results.assign(names.size(), kNotTried);
    s.names = std::move(names);
    s.operationCode = operationCode;
    s.group = std::make_unique<core::WorkerPool::Group>(AheadPool());
    const size_t pieces = (s.names.size() + kPiece - 1) / kPiece;
    s.done.assign(pieces, false);
    // A piece with nothing to copy, or one the pool refuses (it stopping, or it has no threads
    // to run it while the walker waits), is done at once with its results kNotTried: the
    // walker copies those files.
    const bool workers = AheadPool().threadCount() > 0;
    for (size_t piece = 0; piece < pieces; ++piece) {
        const auto first = s.names.begin() + std::ptrdiff_t(piece * kPiece);
        const auto last = s.names.begin() + std::ptrdiff_t(std::min(s.names.size(), (piece + 1) * kPiece));
        const bool any = std::any_of(first, last, [](const std::string& name) { return !name.empty(); });
        if (!any || !workers || !s.group->submit([shared = shared_.get(), piece] { shared->copyPiece(piece); })) s.markDone(piece);
    }
    scope_.live_.push_back(this);
}

AheadCopies::~AheadCopies()
{
    withdraw();
    auto& live = scope_.live_;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void AheadCopies::finish()
{
    if (finished_) return;
    finished_ = true;
    shared_->group->wait();
    shared_->group.reset();
}

int AheadCopies::take(size_t index)
{
    if (!finished_) shared_->waitFor(index / kPiece);
    taken_[index] = true;
    return shared_->results[index];
}

void AheadCopies::withdraw()
{
    if (!finished_) shared_->group->cancel();  // what has not started is not needed any more
    finish();
    Shared& s = *shared_;
    for (size_t i = 0; i < s.results.size(); ++i) {
        if (taken_[i] || s.results[i] != platform::NO_ERROR) continue;
        platform::RemoveForGood(s.targetDirectory + s.names[i]);
        s.results[i] = kNotTried;
    }
}

void CopyAheadScope::withdrawAll()
{
    for (AheadCopies* copies : live_) copies->withdraw();
}

}  // namespace ops
