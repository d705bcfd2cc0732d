#include "platform/DirectorySearch.h"

#include "platform/FileAttributes.h"
#include "platform/PathText.h"
#include "platform/ReturnCodes.h"
#include "platform/Wildcard.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr size_t kDentsBuffer = 256 * 1024;

struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0) close(fd);
    }
};

// Opens 'path' below 'start' one component at a time; consumes 'start'.
int OpenByComponents(int start, const std::string& path)
{
    int fd = start;
    size_t i = 0;
    while (fd >= 0 && i < path.size()) {
        const size_t slash = path.find('/', i);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > i) {
            const std::string component = path.substr(i, end - i);
            const int next = openat(fd, component.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            const int err = errno;
            close(fd);
            fd = next;
            errno = err;
        }
        i = end + 1;
    }
    if (fd < 0) return -1;
    const int dir = openat(fd, ".", kDirFlags);
    const int err = errno;
    close(fd);
    errno = err;
    return dir;
}

// Entries with these bits are found only when the mask asks for them.
bool Wanted(uint32_t attrs, uint32_t mask)
{
    const uint32_t must = (mask >> 8) & (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED);
    if ((attrs & must) != must) return false;
    return (attrs & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY) & ~mask) == 0;
}

// localtime_r takes a lock and walks the zone rules per call; entries of one directory are
// mostly written within the same few minutes, so the last conversion is reused when the
// time falls into the same quarter hour (zone offsets change only at quarter-hour marks).
class LocalTimeCache {
public:
    void convert(time_t t, DirEntry& e)
    {
        const time_t slot = t - ((t % 900) + 900) % 900;
        if (!valid_ || slot != slot_) {
            struct tm tm {};
            if (localtime_r(&slot, &tm) == nullptr) {
                e.year = e.month = e.day = e.hours = e.minutes = e.seconds = 0;
                valid_ = false;
                return;
            }
            slot_ = slot;
            base_ = tm;
            valid_ = true;
        }
        const int within = static_cast<int>(t - slot_);  // 0..899
        const int minutes = base_.tm_min + within / 60;
        e.year = base_.tm_year + 1900;
        e.month = base_.tm_mon + 1;
        e.day = base_.tm_mday;
        e.hours = base_.tm_hour + minutes / 60;
        e.minutes = minutes % 60;
        e.seconds = base_.tm_sec + within % 60;
    }

private:
    bool valid_ = false;
    time_t slot_ = 0;
    struct tm base_ {};
};

}  // namespace

int OpenDirectory(const std::string& path)
{
    const int fd = open(path.empty() ? "." : path.c_str(), kDirFlags);
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    const bool absolute = path[0] == '/';
    const int start = open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (start < 0) return -1;
    return OpenByComponents(start, path);
}

int OpenParentDirectory(const std::string& path, std::string& leaf)
{
    const std::string stripped = StripTrailingSlashes(path);
    if (stripped == "/") {
        leaf = ".";
        return OpenDirectory("/");
    }
    const size_t slash = stripped.rfind('/');
    if (slash == std::string::npos) {
        leaf = stripped;
        return OpenDirectory(".");
    }
    leaf = stripped.substr(slash + 1);
    return OpenDirectory(slash == 0 ? std::string(1, '/') : stripped.substr(0, slash));
}

int SearchDirectory(const std::string& spec, uint32_t attributeMask,
                    const std::function<void(std::vector<DirEntry>&&)>& batch, size_t batchSize)
{
    if (batchSize == 0) batchSize = 1;
    const size_t slash = spec.rfind('/');
    std::string directory, mask;
    if (slash == std::string::npos) {
        directory = ".";
        mask = spec;
    } else {
        directory = slash == 0 ? std::string(1, '/') : spec.substr(0, slash);
        mask = spec.substr(slash + 1);
    }
    if (mask.empty()) mask = "*";

    Fd dir{OpenDirectory(directory)};
    if (dir.fd < 0) return ReturnCodeFromErrno(errno, ErrnoContext::Path);

    struct stat self {}, parent {};
    const bool root = fstat(dir.fd, &self) == 0 && fstatat(dir.fd, "..", &parent, 0) == 0 &&
                      self.st_dev == parent.st_dev && self.st_ino == parent.st_ino;
    const DosBitsSource source = ProbeDosBitsSource(dir.fd);

    std::unique_ptr<char[]> buffer(new char[kDentsBuffer]);
    std::vector<DirEntry> entries;
    entries.reserve(batchSize);
    LocalTimeCache clock;
    size_t found = 0;
    int rc = NO_ERROR;
    for (;;) {
        const ssize_t got = getdents64(dir.fd, buffer.get(), kDentsBuffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            rc = ReturnCodeFromErrno(errno, ErrnoContext::Path);
            break;
        }
        for (ssize_t offset = 0; offset < got;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buffer.get() + offset);
            offset += d->d_reclen;
            const char* name = d->d_name;
            if (root && name[0] == '.' && name[1] == '.' && name[2] == '\0') continue;
            const size_t length = std::strlen(name);
            if (!WildcardMatch(mask, std::string_view(name, length))) continue;

            struct stat st {};
            if (fstatat(dir.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
            const bool link = S_ISLNK(st.st_mode);
            bool dangling = false;
            if (link) {
                struct stat target {};
                if (fstatat(dir.fd, name, &target, 0) == 0) st = target;
                else dangling = true;
            }
            const uint32_t attrs = ReadAttributes(dir.fd, name, st, dangling ? DosBitsSource::None : source);
            if (!Wanted(attrs, attributeMask)) continue;

            DirEntry& e = entries.emplace_back();
            e.name.assign(name, length);
            e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
            clock.convert(st.st_mtim.tv_sec, e);
            e.attributes = attrs;
            e.isSymlink = link;
            ++found;
            if (entries.size() >= batchSize) {
                batch(std::move(entries));
                entries = std::vector<DirEntry>();
                entries.reserve(batchSize);
            }
        }
    }
    if (!entries.empty()) batch(std::move(entries));
    if (rc == NO_ERROR && found == 0) return HasWildcards(mask) ? ERROR_NO_MORE_FILES : ERROR_FILE_NOT_FOUND;
    return rc;
}

}  // namespace platform
