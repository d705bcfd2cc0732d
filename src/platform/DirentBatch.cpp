/*
 * Refills the caller's buffer through getdents64, asking again when a signal interrupts the call.
 */
#include "platform/DirentBatch.h"

#include <cerrno>
#include <sys/types.h>

namespace platform {

Result<bool> DirentBatch::fill()
{
    // Reset first, so next() yields null after an error or the end.
    offset_ = filled_ = 0;
    for (;;) {
        const ssize_t got = getdents64(fd_, buffer_, bytes_);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Error::Last({}, ErrnoContext::Path, "getdents64");
        if (got == 0) return false;
        filled_ = size_t(got);
        return true;
    }
}

}  // namespace platform
