#include "ops/CopyAhead.h"

#include "core/WorkerPool.h"
#include "ops/Walker.h"
#include "platform/FileService.h"
#include "platform/ReturnCodes.h"

#include <algorithm>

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

// What the task writes: only the task touches `results` until the group has been waited for.
struct AheadCopies::Shared {
    std::string sourceDirectory;
    std::string targetDirectory;
    std::vector<std::string> names;
    std::vector<int> results;
    const std::atomic<int>* operationCode;
    std::unique_ptr<core::WorkerPool::Group> group;

    bool aborted() const { return operationCode && operationCode->load() == OP_ABORT; }

    void copyAll()
    {
        const platform::CopyProgress goOn = [this](uint64_t, uint64_t) { return !aborted(); };
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i].empty()) continue;
            if (aborted()) return;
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
    // A dropped task (the pool stopping) leaves every result kNotTried: the walker copies all.
    s.group->submit([shared = shared_.get()] { shared->copyAll(); });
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
    finish();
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
