#include "ops/CopyAhead.h"

#include "core/WorkerPool.h"
#include "ops/AheadPieces.h"
#include "ops/Walker.h"
#include "platform/FileService.h"
#include "platform/ReturnCodes.h"

#include <algorithm>

namespace ops {

// What the tasks write: each piece's results are touched only by its task until the piece is
// done or the pieces have been waited for. A directory's files go to the workers in pieces, so
// that the files of one large directory are copied on several workers at once and the walker
// takes the first results while later pieces are still being copied.
struct AheadCopies::Shared {
    std::string sourceDirectory;
    std::string targetDirectory;
    std::vector<std::string> names;
    std::vector<std::optional<platform::Result<void>>> results;  // none: not tried
    const std::atomic<bool>* cancel;
    std::unique_ptr<AheadPieces> pieces;

    bool aborted() const { return cancel && cancel->load(); }

    void copy(size_t first, size_t end)
    {
        const platform::CopyProgress goOn = [this](uint64_t, uint64_t) { return !aborted(); };
        for (size_t i = first; i < end && !aborted(); ++i) {
            if (names[i].empty()) continue;
            results[i] = platform::CopyFile(sourceDirectory + names[i], targetDirectory + names[i],
                                            platform::Replace::No, goOn);
        }
    }
};

bool AheadCopies::AnyToCopy(const std::vector<std::string>& names)
{
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return !name.empty(); });
}

AheadCopies::AheadCopies(CopyAheadScope& scope, std::string sourceDirectory, std::string targetDirectory,
                         std::vector<std::string> names, const std::atomic<bool>* cancel)
    : scope_(scope), shared_(std::make_shared<Shared>()), taken_(names.size(), false)
{
    Shared& s = *shared_;
    s.sourceDirectory = std::move(sourceDirectory);
    s.targetDirectory = std::move(targetDirectory);
    s.results.resize(names.size());
    s.names = std::move(names);
    s.cancel = cancel;
    // A piece with nothing to copy, or one that cannot run, leaves its files not tried: the
    // walker copies them.
    s.pieces = std::make_unique<AheadPieces>(
        kCopyAheadWorkers, s.names.size(),
        [&s](size_t first, size_t end) {
            return std::any_of(s.names.begin() + std::ptrdiff_t(first), s.names.begin() + std::ptrdiff_t(end),
                               [](const std::string& name) { return !name.empty(); });
        },
        [shared = shared_.get()](size_t first, size_t end) { shared->copy(first, end); });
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
    shared_->pieces.reset();  // waits for what runs
}

std::optional<platform::Result<void>> AheadCopies::take(size_t index)
{
    if (!finished_) shared_->pieces->waitFor(index);
    taken_[index] = true;
    return shared_->results[index];
}

void AheadCopies::withdraw()
{
    if (!finished_) shared_->pieces->cancel();  // what has not started is not needed any more
    finish();
    Shared& s = *shared_;
    for (size_t i = 0; i < s.results.size(); ++i) {
        if (taken_[i] || !s.results[i] || !s.results[i]->ok()) continue;
        platform::RemoveForGood(s.targetDirectory + s.names[i]);
        s.results[i].reset();
    }
}

void CopyAheadScope::withdrawAll()
{
    for (AheadCopies* copies : live_) copies->withdraw();
}

}  // namespace ops
