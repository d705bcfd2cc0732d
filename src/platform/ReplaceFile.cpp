#include "platform/ReplaceFile.h"

#include "platform/PathText.h"
#include "platform/UnnamedFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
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

constexpr const char* kTemporaryInfix = ".tmp.";

// The temporary names of this process beside `target`: target + ".tmp.PID.N".
std::string TemporaryName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    return target + kTemporaryInfix + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

// `make` under the next free temporary name beside `target`; what it returned last.
template <class Make>
int UnderTemporaryName(const std::string& target, std::string& temp, Make&& make)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = TemporaryName(target);
        const int rc = make(temp);
        if (rc >= 0 || errno != EEXIST) return rc;
    }
    return -1;
}

// The process id of a temporary name beside a file called `base`, or 0 when `name` is none.
pid_t TemporaryOwner(const std::string& name, const std::string& base)
{
    const std::string head = base + kTemporaryInfix;
    if (name.compare(0, head.size(), head) != 0) return 0;
    const size_t dot = name.find('.', head.size());
    if (dot == std::string::npos || dot == head.size() || dot + 1 == name.size()) return 0;
    pid_t pid = 0;
    for (size_t i = head.size(); i < name.size(); ++i) {
        if (i == dot) continue;
        if (name[i] < '0' || name[i] > '9') return 0;
        if (i < dot) {
            if (pid > (INT_MAX - 9) / 10) return 0;
            pid = pid * 10 + (name[i] - '0');
        }
    }
    return pid;
}

bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

Result<std::string> FinalLinkTarget(const std::string& path)
{
    std::string target = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(target.c_str(), buffer.data(), buffer.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return target;  // changed meanwhile: write the name
        const std::string next(buffer.data(), static_cast<std::size_t>(n));
        const std::string parent = ParentDirectory(target);
        target = next.front() == '/' ? next : (parent == "/" ? parent : parent + "/") + next;
    }
    return Error::FromErrno(ELOOP, path, ErrnoContext::Path, "FinalLinkTarget");
}

Result<void> ReplaceFile(const std::string& path, std::string_view data)
{
    const auto fail = [&](int err, ErrnoContext context = ErrnoContext::File) -> Result<void> {
        return Error::FromErrno(err, path, context, "ReplaceFile");
    };
    const Result<std::string> final = FinalLinkTarget(path);
    if (!final) return fail(final.error().err, ErrnoContext::Path);
    const std::string& target = *final;

    // The new contents have no name until they are complete and on disk where the file system
    // offers unnamed files; a save killed before that leaves nothing behind.
    std::string temp;
    int fd = ReleaseOrErrno(OpenUnnamedFile(ParentDirectory(target), O_WRONLY, 0666));
    const bool unnamed = fd >= 0;
    if (!unnamed && !UnnamedFilesRefused(errno)) return fail(errno, ErrnoContext::Path);
    if (!unnamed) {
        fd = UnderTemporaryName(target, temp, [](const std::string& name) {
            return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        });
        if (fd < 0) return fail(errno, ErrnoContext::Path);
    }
    // The new file keeps the mode of the one it replaces.
    struct stat old {};
    bool ok = ::stat(target.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, data) && ::fsync(fd) == 0;
    // Named only now, to be renamed over the old file at once.
    if (ok && unnamed)
        ok = UnderTemporaryName(target, temp, [fd](const std::string& name) { return ToErrno(LinkUnnamedFile(fd, name)); }) == 0;
    if (!ok && unnamed) temp.clear();  // nothing was named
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
        if (!temp.empty()) ::unlink(temp.c_str());
        return fail(err);
    }
    // Make the rename itself durable.
    if (const int dirFd = ::open(ParentDirectory(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

int RemoveStaleTemporaries(const std::string& path)
{
    const Result<std::string> final = FinalLinkTarget(path);
    if (!final) return 0;
    const std::string& target = *final;
    const std::string directory = ParentDirectory(target);
    const std::string base = target.substr(target.find_last_of('/') + 1);
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = TemporaryOwner(entry->d_name, base);
        if (owner <= 0 || owner == ::getpid() || !ProcessGone(owner)) continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

void SetReplaceFileWriteCall(WriteCall call) { g_write = call; }

}  // namespace platform
