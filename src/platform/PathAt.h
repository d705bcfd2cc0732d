// A path of any length as a directory descriptor and a name within it, for the *at system
// calls. A path shorter than PATH_MAX stays as it is (AT_FDCWD, no descriptor opened); a longer
// one has its directory opened in pieces that each fit PATH_MAX, so a tree may be as deep as
// the file system allows while at most one descriptor per PathAt is held.
#pragma once
#include "platform/UniqueFd.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace platform {

// `path` must outlive the PathAt (a short one is used in place).
class PathAt {
public:
    explicit PathAt(const std::string& path);
    ~PathAt();
    PathAt(const PathAt&) = delete;
    PathAt& operator=(const PathAt&) = delete;

    // The directory (AT_FDCWD or an O_PATH descriptor) and the name relative to it.
    int dir() const { return dir_; }
    const char* name() const { return name_; }

    // Runs `call(dir, name)`; when the directory could not be opened, -1 with that errno
    // instead.
    template <class Call>
    auto operator()(Call&& call) const -> decltype(call(0, ""))
    {
        if (error_ != 0) {
            errno = error_;
            return decltype(call(0, ""))(-1);
        }
        return call(dir_, name_);
    }

    // A path for calls that have no *at form (extended attributes by name): the path itself
    // when short, else the name under the directory's /proc/self/fd entry; empty when the
    // directory could not be opened.
    std::string plainPath() const;

private:
    int dir_;
    bool borrowed_ = false;  // an anchor's descriptor, not ours to close
    int error_ = 0;
    const char* name_;
    std::string owned_;
};

// Directories a tree walk holds open, by their paths, for the calls of its own thread: a path
// below one of them is resolved from its descriptor, so a call deep in a tree costs no walk of
// every component of its path. The walker keeps them on the directories it works in; other
// threads and paths elsewhere are not affected. At most one set per thread.
class PathAnchors {
public:
    static constexpr int kSlots = 2;
    PathAnchors();
    ~PathAnchors();  // clears the slots and closes their descriptors
    PathAnchors(const PathAnchors&) = delete;
    PathAnchors& operator=(const PathAnchors&) = delete;

    // Slot `slot` takes `path` (no trailing '/') and `fd` (an O_PATH directory descriptor it
    // then owns; -1 clears the slot).
    void set(int slot, std::string path, int fd);
    int fd(int slot) const { return fds_[slot]; }
    const std::string& path(int slot) const { return paths_[slot]; }

    // The anchor `path` lies strictly below, with the rest of the path after its '/'; or -1.
    static int Find(const std::string& path, const char** rest);
    // The anchor whose path is `path` itself; or -1.
    static int FindExactly(const std::string& path);

private:
    std::string paths_[kSlots];
    int fds_[kSlots];
};

// Opens the directory `path` (any length) with `flags` (O_DIRECTORY is added).
Result<UniqueFd> OpenDirectoryAt(const std::string& path, int flags);

// lstat (or stat with `follow`) of a path of any length.
Result<struct stat> StatAt(const std::string& path, bool follow = false);

}  // namespace platform
