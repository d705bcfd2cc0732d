// Files removed ahead of a forced delete's walker: the plain files of a directory are unlinked
// on worker threads, in pieces of the directory's order, so that several workers remove at
// once (the unlink of a file does most of its work, freeing the inode and its blocks, outside
// its directory's lock). The walker takes each file's result in its own order and reports it
// then; a file not removed ahead (any error, not tried) is deleted by the walker itself, and its
// error reported in its turn. The workers stop before their next file once the request is
// aborted; the files they removed by then stay removed, though not reported.
#pragma once
#include "platform/Result.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ops {

class AheadDeletes {
public:
    // `names[i]` is the name of the search's i-th entry to remove from `directory` (ending
    // with '/'), or empty for one the walker does alone.
    AheadDeletes(std::string directory, std::vector<std::string> names, const std::atomic<bool>* cancel);
    // Stops what has not started and waits for what runs.
    ~AheadDeletes();
    AheadDeletes(const AheadDeletes&) = delete;
    AheadDeletes& operator=(const AheadDeletes&) = delete;

    // The result of the i-th entry's removal ahead, or none when it was not tried; waits for the
    // piece of entries that holds it.
    std::optional<platform::Result<void>> take(size_t index);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace ops
