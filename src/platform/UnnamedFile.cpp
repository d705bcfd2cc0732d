#include "platform/UnnamedFile.h"
#include "platform/PathAt.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH on older kernels (ENOENT without it); /proc/self/fd
// works for anyone where /proc is mounted. Set once the first is found refused.
std::atomic<bool> g_throughProc{false};

}  // namespace

Result<UniqueFd> OpenUnnamedFile(const std::string& directory, int flags, mode_t mode)
{
    const PathAt at(directory);
    const int fd = at([&](int dir, const char* name) { return ::openat(dir, name, O_TMPFILE | flags | O_CLOEXEC, mode); });
    return Opened(fd, directory, ErrnoContext::Path, "OpenUnnamedFile");
}

bool UnnamedFilesRefused(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS; }

Result<void> LinkUnnamedFile(int fd, const std::string& target)
{
    const PathAt to(target);
    const int linked = to([&](int dir, const char* name) {
        const bool throughProc = g_throughProc.load(std::memory_order_relaxed);
        if (!throughProc) {
            if (::linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return 0;
            if (errno != ENOENT) return -1;  // ENOENT: no such directory, or not allowed
        }
        char proc[40];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
        const int rc = ::linkat(AT_FDCWD, proc, dir, name, AT_SYMLINK_FOLLOW);
        if (rc == 0 && !throughProc) g_throughProc.store(true, std::memory_order_relaxed);
        return rc;
    });
    if (linked != 0) return Error::Last(target, ErrnoContext::File, "LinkUnnamedFile");
    return {};
}

}  // namespace platform
