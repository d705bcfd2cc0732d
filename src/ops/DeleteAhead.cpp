#include "ops/DeleteAhead.h"

#include "core/WorkerPool.h"
#include "ops/AheadPieces.h"
#include "ops/Walker.h"
#include "platform/FileService.h"

namespace ops {

// Each piece's results are touched only by its task until the piece is done.
struct AheadDeletes::Shared {
    std::string directory;
    std::vector<std::string> names;
    std::vector<std::optional<platform::Result<void>>> results;  // none: not tried
    const std::atomic<bool>* cancel;
    std::unique_ptr<AheadPieces> pieces;

    void remove(size_t first, size_t end)
    {
        for (size_t i = first; i < end; ++i) {
            // A fault armed meanwhile is meant for the walker's own calls.
            if ((cancel && cancel->load()) || platform::FileServiceFaultArmed()) break;
            if (!names[i].empty()) results[i] = platform::RemoveForGood(directory + names[i]);
        }
    }
};

AheadDeletes::AheadDeletes(std::string directory, std::vector<std::string> names, const std::atomic<bool>* cancel)
    : shared_(std::make_shared<Shared>())
{
    Shared& s = *shared_;
    s.directory = std::move(directory);
    s.results.resize(names.size());
    s.names = std::move(names);
    s.cancel = cancel;
    // A piece that cannot run leaves its files not tried: the walker deletes them.
    s.pieces = std::make_unique<AheadPieces>(
        kDeleteAheadWorkers, s.names.size(), [](size_t, size_t) { return true; },
        [shared = shared_.get()](size_t first, size_t end) { shared->remove(first, end); });
}

AheadDeletes::~AheadDeletes() { shared_->pieces->cancel(); }

std::optional<platform::Result<void>> AheadDeletes::take(size_t index)
{
    shared_->pieces->waitFor(index);
    return shared_->results[index];
}

}  // namespace ops
