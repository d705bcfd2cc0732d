/*
 * Writes the complete new contents to a temporary beside the old file and renames it over the old
 * name, so whoever opens that name gets either the old bytes or the new ones. Links are resolved
 * first, because renaming onto a link would replace the link itself. The order then matters: mode,
 * data, fsync, close, rename; a failure up to and including the rename removes the temporary.
 */
#include "platform/ReplaceFile.h"

#include "platform/DataPaths.h"
#include "platform/PathText.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::atomic<WriteCall> g_write{nullptr};

constexpr int kMaxLinks = 40;  // as the kernel allows in a path

// A write may take fewer bytes than asked: if the first call takes 4 of 10, the next gets the last
// 6. Empty data makes no call and succeeds.
bool WriteAll(int fd, std::string_view data)
{
    const WriteCall call = g_write.load() ? g_write.load() : &::write;
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = call(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;  // no progress and no reason: not to be retried for ever
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool FinalLinkTarget(const std::string& path, std::string& target, int& err)
{
    target = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        // The spare byte exposes a cut read, since readlink truncates silently: for a size of 5
        // the buffer holds 6, and n = 6 means the link has grown. Some file systems report size 0,
        // hence PATH_MAX.
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(target.c_str(), buffer.data(), buffer.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return true;  // changed meanwhile: write the name
        const std::string next(buffer.data(), static_cast<std::size_t>(n));
        const std::string parent = ParentDirectory(target);
        // A relative link counts from the directory holding it: /etc/x pointing to y becomes
        // /etc/y.
        target = next.front() == '/' ? next : (parent == "/" ? parent : parent + "/") + next;
    }
    err = ELOOP;
    return false;
}

bool ReplaceFile(const std::string& path, std::string_view data, Error* error)
{
    const auto fail = [&](int err, ErrnoContext context = ErrnoContext::File) {
        if (error) *error = Error::FromErrno(err, path, context);
        return false;
    };
    std::string target;
    int loop = 0;
    if (!FinalLinkTarget(path, target, loop)) return fail(loop, ErrnoContext::Path);

    std::string temp;
    const int fd = CreateTemporaryBeside(target, temp);
    if (fd < 0) return fail(errno, ErrnoContext::Path);
    // The new file keeps the mode of the one it replaces.
    struct stat old {};
    bool ok = ::stat(target.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, data) && ::fsync(fd) == 0;
    // Saved here because close and unlink can overwrite errno; a close error counts only if
    // nothing failed earlier.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(err);
    }
    // Make the rename itself durable.
    if (const int dirFd = ::open(ParentDirectory(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void SetReplaceFileWriteCall(WriteCall call) { g_write = call; }

}  // namespace platform
