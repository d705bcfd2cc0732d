// Copies made ahead of the copy walker: the small plain files of a directory whose target
// directory exists are copied on worker threads while the walker is still elsewhere in the
// tree. The walker takes each file's result in its own order and reports it then; a file that
// was not simply copied ahead (its target existed, any error, not tried) is copied by the
// walker itself, through the usual questions. Ahead copies take their names without replacing
// anything; one the walker does not take (an Abort, a name the user edited) is removed
// again, so the result is the same as a copy one file after another.
#pragma once
#include "platform/Result.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ops {

class AheadCopies;

// The ahead copies of one walk that are not yet taken or removed. Walker thread only.
class CopyAheadScope {
public:
    CopyAheadScope() = default;
    CopyAheadScope(const CopyAheadScope&) = delete;
    CopyAheadScope& operator=(const CopyAheadScope&) = delete;

    // Removes every ahead copy not taken yet; those files are then copied by the walker. Called
    // before the walker writes under a name the user typed, which may be one of them.
    void withdrawAll();

private:
    friend class AheadCopies;
    std::vector<AheadCopies*> live_;
};

// One directory's files, copied in pieces on several workers. `names[i]` is the name of the search's i-th entry to copy ahead from
// `sourceDirectory` into `targetDirectory` (both ending with '/'), or empty for one the
// walker does alone. The copies stop before their next file once `cancel` is set.
class AheadCopies {
public:
    AheadCopies(CopyAheadScope& scope, std::string sourceDirectory, std::string targetDirectory,
                std::vector<std::string> names, const std::atomic<bool>* cancel);
    // Stops what has not started, waits for what runs and removes the copies not taken.
    ~AheadCopies();
    AheadCopies(const AheadCopies&) = delete;
    AheadCopies& operator=(const AheadCopies&) = delete;

    // The result of the i-th entry's copy ahead, or none when it was not tried; waits for the
    // copies of the piece of entries that holds it. The file counts as the walker's from then on.
    std::optional<platform::Result<void>> take(size_t index);
    // Removes the copies not taken; they count as not tried.
    void withdraw();

    // Whether any entry of `names` is to be copied ahead.
    static bool AnyToCopy(const std::vector<std::string>& names);

private:
    struct Shared;
    void finish();

    CopyAheadScope& scope_;
    std::shared_ptr<Shared> shared_;
    std::vector<bool> taken_;
    bool finished_ = false;
};

}  // namespace ops
