// A path of any length as a directory descriptor and a name within it, for the *at system
// calls. A path shorter than PATH_MAX stays as it is (AT_FDCWD, no descriptor opened); a longer
// one has its directory opened in pieces that each fit PATH_MAX, so a tree may be as deep as
// the file system allows while at most one descriptor per PathAt is held.
#pragma once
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
    int error_ = 0;
    const char* name_;
    std::string owned_;
};

// Opens the directory `path` (any length) with `flags` (O_DIRECTORY is added); -1 with errno.
int OpenDirectoryAt(const std::string& path, int flags);

// lstat (or stat with `follow`) of a path of any length; 0 or -1 with errno.
int StatAt(const std::string& path, struct stat& st, bool follow = false);

}  // namespace platform
