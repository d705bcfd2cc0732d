/*
 * Splits a path into a directory descriptor and a name that one *at call can take. PathAt first
 * asks this thread's PathAnchors for a directory above the path, then uses a short path in place,
 * and otherwise opens the parent, through OpenInPieces when that is too long as well. The
 * thread-local t_anchors links the two classes. OpenDirectoryAt and StatAt build on PathAt, and
 * errno is carried across the closing calls so that they report the real cause.
 */
#include "platform/PathAt.h"

#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// Opens `directory` (longer than PATH_MAX) from "/" or "." in pieces of whole components, each
// shorter than PATH_MAX; only the descriptor of the piece reached so far is kept open.
int OpenInPieces(const std::string& directory, int flags)
{
    const bool absolute = !directory.empty() && directory.front() == '/';
    int fd = ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t at = absolute ? 1 : 0;
    while (fd >= 0 && at < directory.size()) {
        size_t end = directory.size();
        // With PATH_MAX at 4096 and `at` at 1, the search for '/' runs back from index 4096, so a
        // piece has at most 4095 bytes and leaves room for the ending zero.
        if (end - at >= PATH_MAX) {
            end = directory.rfind('/', at + PATH_MAX - 1);
            if (end == std::string::npos || end <= at) {  // a component longer than any name
                ::close(fd);
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        const std::string piece = directory.substr(at, end - at);
        // Pieces on the way are opened with O_PATH; `flags` apply to the last one, which may have
        // nothing but slashes after it.
        const bool last = end >= directory.size() || directory.find_first_not_of('/', end) == std::string::npos;
        const int next = ::openat(fd, piece.empty() ? "." : piece.c_str(),
                                  (last ? flags : O_PATH) | O_DIRECTORY | O_CLOEXEC);
        const int err = errno;
        ::close(fd);
        fd = next;
        errno = err;
        at = end + 1;
        if (last) return fd;
    }
    if (fd < 0) return -1;
    // The path ended at a piece boundary: reopen the last piece with the flags asked for.
    const int dir = ::openat(fd, ".", flags | O_DIRECTORY | O_CLOEXEC);
    const int err = errno;
    ::close(fd);
    errno = err;
    return dir;
}

thread_local PathAnchors* t_anchors = nullptr;

}  // namespace

PathAnchors::PathAnchors()
{
    for (int& fd : fds_) fd = -1;
    // The first object on a thread registers; a later one beside it keeps its descriptors, but the
    // lookups do not consult it.
    if (!t_anchors) t_anchors = this;
}

PathAnchors::~PathAnchors()
{
    for (int slot = 0; slot < kSlots; ++slot) set(slot, {}, -1);
    if (t_anchors == this) t_anchors = nullptr;
}

void PathAnchors::set(int slot, std::string path, int fd)
{
    // The old descriptor is closed first, so `fd` must not be the one this slot already holds.
    if (fds_[slot] >= 0) ::close(fds_[slot]);
    fds_[slot] = fd;
    paths_[slot] = fd >= 0 ? std::move(path) : std::string();
}

int PathAnchors::Find(const std::string& path, const char** rest)
{
    const PathAnchors* anchors = t_anchors;
    if (!anchors) return -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        const std::string& a = anchors->paths_[slot];
        // "/a/b" matches "/a/b/c" with the rest "c", but neither "/a/bc" (no '/' at index 4) nor
        // "/a/b/" (nothing below it).
        if (anchors->fds_[slot] < 0 || a.empty() || path.size() <= a.size() + 1 || path[a.size()] != '/' ||
            path.compare(0, a.size(), a) != 0)
            continue;
        const char* below = path.c_str() + a.size() + 1;
        // A rest starting with '/' would be absolute, and the *at call would then ignore the
        // descriptor.
        if (path.size() - a.size() - 1 >= PATH_MAX || *below == '/') continue;
        *rest = below;
        return anchors->fds_[slot];
    }
    return -1;
}

int PathAnchors::FindExactly(const std::string& path)
{
    const PathAnchors* anchors = t_anchors;
    if (!anchors) return -1;
    for (int slot = 0; slot < kSlots; ++slot)
        if (anchors->fds_[slot] >= 0 && anchors->paths_[slot] == path) return anchors->fds_[slot];
    return -1;
}

PathAt::PathAt(const std::string& path) : dir_(AT_FDCWD), name_(path.c_str())
{
    if (t_anchors) {
        const char* rest = nullptr;
        const int anchor = PathAnchors::Find(path, &rest);
        if (anchor >= 0) {
            dir_ = anchor;
            name_ = rest;
            borrowed_ = true;
            return;
        }
    }
    if (path.size() < PATH_MAX) return;
    // Trailing slashes are left out of the split, or the name would be empty: "d/y//" gives "d"
    // and "y".
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const size_t slash = path.rfind('/', end - 1);
    owned_ = path.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash == std::string::npos ? 0 : slash + 1));
    name_ = owned_.c_str();
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // The constructor leaves the caller's errno alone; a failed open is kept in error_ and
    // reported when the call is made.
    const int saved = errno;
    dir_ = directory.size() < PATH_MAX ? ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                                       : OpenInPieces(directory, O_PATH);
    if (dir_ < 0) {
        error_ = errno;
        dir_ = AT_FDCWD;
    }
    errno = saved;
}

PathAt::~PathAt()
{
    if (dir_ >= 0 && !borrowed_) {
        // StatAt reads errno after its temporary PathAt is gone, so closing must not change it.
        const int saved = errno;
        ::close(dir_);
        errno = saved;
    }
}

std::string PathAt::plainPath() const
{
    if (error_ != 0) return {};
    if (dir_ == AT_FDCWD) return name_;
    // Such a path, e.g. "/proc/self/fd/7/c", holds only while the descriptor stays open, so the
    // PathAt must outlive its use.
    return "/proc/self/fd/" + std::to_string(dir_) + "/" + name_;
}

namespace {

int OpenDirectoryFd(const std::string& path, int flags)
{
    // Reopening "." gives the caller a descriptor of its own with the flags asked for, while the
    // anchor keeps its O_PATH one.
    if (const int exact = PathAnchors::FindExactly(path); exact >= 0)
        return ::openat(exact, ".", flags | O_DIRECTORY | O_CLOEXEC);
    if (const PathAt at(path); at.dir() != AT_FDCWD && at.name()[0] != '\0')
        return at([&](int dir, const char* name) { return ::openat(dir, name, flags | O_DIRECTORY | O_CLOEXEC); });
    if (path.size() < PATH_MAX) return ::open(path.empty() ? "." : path.c_str(), flags | O_DIRECTORY | O_CLOEXEC);
    return OpenInPieces(path, flags);
}

}  // namespace

Result<UniqueFd> OpenDirectoryAt(const std::string& path, int flags)
{
    return Opened(OpenDirectoryFd(path, flags), path, ErrnoContext::Path, "OpenDirectoryAt");
}

Result<struct stat> StatAt(const std::string& path, bool follow)
{
    struct stat st {};
    if (PathAt(path)([&](int dir, const char* name) { return ::fstatat(dir, name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW); }) != 0)
        return Error::Last(path, ErrnoContext::File, "StatAt");
    return st;
}

}  // namespace platform
