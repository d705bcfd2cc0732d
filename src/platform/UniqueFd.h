// A file descriptor that closes when its owner goes.
#pragma once
#include "platform/Result.h"

#include <string>
#include <unistd.h>
#include <utility>

namespace platform {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // The descriptor, which the caller now owns.
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// The descriptor an open call returned, or the Error of the errno it left (`fd` < 0).
inline Result<UniqueFd> Opened(int fd, std::string path, ErrnoContext context, const char* call)
{
    if (fd < 0) return Error::Last(std::move(path), context, call);
    return UniqueFd(fd);
}

// The descriptor, which the caller now owns; or -1 with errno set to the error's.
inline int ReleaseOrErrno(Result<UniqueFd>&& result)
{
    return ToErrno(result) == 0 ? result->release() : -1;
}

}  // namespace platform
