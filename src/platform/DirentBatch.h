// Reading a directory straight with getdents64, a buffer of entries at a time (readdir's
// stream would add an fstat and an fcntl per directory).
#pragma once
#include "platform/Result.h"

#include <cstddef>
#include <dirent.h>

namespace platform {

class DirentBatch {
public:
    // Reads the directory open as `fd` (not taken over) into `buffer` of `bytes` bytes.
    DirentBatch(int fd, char* buffer, size_t bytes) : fd_(fd), buffer_(buffer), bytes_(bytes) {}

    // Reads the next batch of entries: true for a batch, false at the end. Errors are a path's.
    Result<bool> fill();
    // The next entry of the batch read last; null once it is used up. Entries live in the
    // buffer until the next fill.
    const dirent64* next()
    {
        if (offset_ >= filled_) return nullptr;
        const auto* e = reinterpret_cast<const dirent64*>(buffer_ + offset_);
        offset_ += e->d_reclen;
        return e;
    }

private:
    int fd_;
    char* buffer_;
    size_t bytes_;
    size_t filled_ = 0;
    size_t offset_ = 0;
};

}  // namespace platform
