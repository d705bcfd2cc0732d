#include "platform/FileService.h"
#include "platform/DirEntry.h"
#include "platform/PathText.h"
#include "platform/PathAt.h"

#include "platform/ReturnCodes.h"
#include "platform/Trace.h"
#include "platform/UnnamedFile.h"
#include "platform/Xdg.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <random>
#include <fcntl.h>
#include <linux/fs.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// ---- the test seam -------------------------------------------------------------------------

std::atomic<bool> g_watching{false};
std::atomic<int> g_calls{0};
std::atomic<int> g_failAt{0};
std::atomic<int> g_failErrno{0};
std::atomic<bool> g_watchingFlushes{false};
std::atomic<int> g_flushes{0};
std::atomic<int> g_failFlushAt{0};
std::atomic<int> g_failFlushErrno{0};

std::atomic<int> g_actAtRead{0};
std::atomic<int> g_reads{0};
std::mutex g_readActionMutex;
std::function<void()> g_readAction;

bool FailSlow()
{
    const int call = g_calls.fetch_add(1, std::memory_order_relaxed) + 1;
    if (call != g_failAt.load(std::memory_order_relaxed)) return false;
    errno = g_failErrno.load(std::memory_order_relaxed);
    return true;
}

// Every system call of the service goes through here, so a test can make any one of them fail.
template <class Call>
auto Sys(Call&& call) -> decltype(call())
{
    using Returned = decltype(call());
    if (g_watching.load(std::memory_order_relaxed) && FailSlow()) {
        if constexpr (IsResult<Returned>::value) return Returned(Error::Last({}));
        else return Returned(-1);
    }
    return call();
}

// Before each read of a source's data: the test seam's action, once, at the read it names.
void BeforeRead()
{
    if (g_actAtRead.load(std::memory_order_acquire) == 0) return;
    if (g_reads.fetch_add(1, std::memory_order_relaxed) + 1 != g_actAtRead.load(std::memory_order_relaxed)) return;
    std::function<void()> action;
    {
        const std::lock_guard lock(g_readActionMutex);
        action = std::move(g_readAction);
    }
    if (action) action();
}

// A flush: a call of its own seam as well.
int SysFlush(int (*flush)(int), int fd)
{
    if (g_watchingFlushes.load(std::memory_order_relaxed) &&
        g_flushes.fetch_add(1, std::memory_order_relaxed) + 1 == g_failFlushAt.load(std::memory_order_relaxed)) {
        errno = g_failFlushErrno.load(std::memory_order_relaxed);
        return -1;
    }
    return Sys([&] { return flush(fd); });
}

// ---- helpers -------------------------------------------------------------------------------

// The path the last failure of this thread's file service call named, for its Error.
thread_local std::string t_failedPath;

int Rc(int err, const std::string& path)
{
    errno = err;
    t_failedPath = path;
    return ReturnCodeForPath(err, path);
}

// A public call's result from the code of its steps: the error names the path the failing
// step named, else `about`.
template <typename Call>
Result<void> Run(const char* name, const std::string& about, Call&& call)
{
    t_failedPath.clear();
    const int rc = call();
    const int err = errno;
    return ResultOf(rc, err, t_failedPath.empty() ? about : t_failedPath, name);
}

// Closes without losing the errno of the failure being reported.
void CloseQuietly(int fd)
{
    const int saved = errno;
    if (fd >= 0) ::close(fd);
    errno = saved;
}

void UnlinkQuietly(const std::string& path)
{
    const int saved = errno;
    PathAt{path}([](int dir, const char* name) { return ::unlinkat(dir, name, 0); });
    errno = saved;
}

// The system calls of the service on paths of any length.
int LstatAt(const std::string& path, struct stat& st)
{
    const Result<struct stat> found = Sys([&] { return StatAt(path); });
    if (found) st = *found;
    return ToErrno(found);
}

int RenameAt(const std::string& from, const std::string& to, unsigned flags = 0)
{
    const PathAt a(from), b(to);
    return Sys([&] {
        return a([&](int fromDir, const char* fromName) {
            return b([&](int toDir, const char* toName) { return ::renameat2(fromDir, fromName, toDir, toName, flags); });
        });
    });
}

// A hard link `to` naming the file `from`.
int LinkAt(const PathAt& from, const PathAt& to)
{
    return Sys([&] {
        return from([&](int fromDir, const char* fromName) {
            return to([&](int toDir, const char* toName) { return ::linkat(fromDir, fromName, toDir, toName, 0); });
        });
    });
}

int OpenAt(const std::string& path, int flags, mode_t mode = 0)
{
    const PathAt at(path);
    return Sys([&] { return at([&](int dir, const char* name) { return ::openat(dir, name, flags, mode); }); });
}

// A free temporary name beside the target, short enough for any file system that holds the
// target: `make` is tried under random names until one is not taken (EEXIST), in a directory of
// any depth. Returns what `make` returned last.
int MakeUnderTemporaryName(const std::string& directory, std::string& temp, const std::function<int(const std::string&)>& make)
{
    thread_local std::mt19937_64 random{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".vdl-copy-";
        for (uint64_t bits = random(), i = 0; i < 6; ++i, bits /= 62) name += letters[bits % 62];
        temp = JoinPath(directory, name);
        const int rc = make(temp);
        if (rc >= 0 || errno != EEXIST) return rc;
    }
    return -1;
}

// A named temporary file, created exclusively (mode 0600) as mkstemp would.
int CreateTemporary(const std::string& directory, std::string& temp)
{
    return MakeUnderTemporaryName(directory, temp, [](const std::string& name) {
        return OpenAt(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
}

// The data of [from, to) with copy_file_range, falling back to pread/pwrite where the kernel
// cannot copy between these file systems.
int CopyRange(int in, int out, off_t from, off_t to, uint64_t& copied, uint64_t total, const CopyProgress& progress)
{
    constexpr size_t kChunk = 1u << 20;  // progress and cancellation between chunks
    bool plain = false;
    std::vector<char> buffer;
    off_t at = from;
    while (at < to) {
        const size_t want = size_t(std::min<off_t>(to - at, off_t(kChunk)));
        ssize_t done = -1;
        if (!plain) {
            loff_t inOff = at, outOff = at;
            BeforeRead();
            done = Sys([&] { return ::copy_file_range(in, &inOff, out, &outOff, want, 0); });
            if (done < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                plain = true;
                continue;
            }
        } else {
            if (buffer.empty()) buffer.resize(1u << 20);
            const size_t piece = std::min(want, buffer.size());
            BeforeRead();
            done = Sys([&] { return ::pread(in, buffer.data(), piece, at); });
            if (done > 0) {
                ssize_t written = 0;
                while (written < done) {
                    const ssize_t w = Sys([&] { return ::pwrite(out, buffer.data() + written, size_t(done - written), at + written); });
                    if (w < 0) {
                        if (errno == EINTR) continue;
                        return -1;
                    }
                    written += w;
                }
            }
        }
        if (done < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (done == 0) break;  // the file shrank while it was copied
        at += done;
        copied += uint64_t(done);
        if (progress && !progress(copied, total)) {
            errno = EINTR;
            return -1;
        }
    }
    return 0;
}

// Where a reflink was refused last on this thread: the source's file system and the target
// directory. Further files of that directory are not offered one (a tree of small files would
// pay a failing ioctl per file).
struct NoClone {
    dev_t sourceDevice = 0;
    std::string targetDirectory;
};
thread_local NoClone t_noClone;

bool CloneRefused(int err) { return err == EOPNOTSUPP || err == ENOTTY || err == EXDEV || err == EINVAL; }

// As far as the data goes.
constexpr off_t kToTheEnd = std::numeric_limits<off_t>::max();

// The file's data, holes kept as holes; a reflink first where the file system offers one. The
// copy goes to the end of the file as it is while it is read, never to the size seen before:
// a file that shrinks is not padded, one that grows is copied on. `now` is the source as it is
// once its data is copied, for the caller to see whether it changed meanwhile.
int CopyData(int in, int out, const struct stat& st, const std::string& targetDirectory, const CopyProgress& progress,
             struct stat& now)
{
    const off_t size = st.st_size;
    const bool offerClone =
        size > 0 && !(t_noClone.sourceDevice == st.st_dev && t_noClone.targetDirectory == targetDirectory);
    if (offerClone) {
        if (Sys([&] { return ::ioctl(out, FICLONE, in); }) == 0) {
            if (progress) progress(uint64_t(size), uint64_t(size));
            return Sys([&] { return ::fstat(in, &now); });
        }
        if (CloneRefused(errno)) t_noClone = {st.st_dev, targetDirectory};
    }
    uint64_t copied = 0;
    // A file with as many blocks as bytes has no holes to look for. Its size is read again
    // after the copy, which tells whether it grew (then the rest follows) without a read at
    // the end of every file.
    if (off_t(st.st_blocks) * 512 >= size) {
        if (CopyRange(in, out, 0, size, copied, uint64_t(size), progress) != 0) return -1;
        if (Sys([&] { return ::fstat(in, &now); }) != 0) return -1;
        if (copied != uint64_t(size) || now.st_size <= size) return 0;
        if (CopyRange(in, out, size, kToTheEnd, copied, uint64_t(size), progress) != 0) return -1;
        return Sys([&] { return ::fstat(in, &now); });
    }
    for (off_t pos = 0;;) {
        off_t data = Sys([&] { return ::lseek(in, pos, SEEK_DATA); });
        if (data < 0) {
            if (errno == ENXIO) break;  // only a hole is left, or nothing
            if (errno != EINVAL && errno != EOPNOTSUPP) return -1;
            data = pos;  // no hole support: everything is data
        }
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0) hole = kToTheEnd;
        if (CopyRange(in, out, data, hole, copied, uint64_t(size), progress) != 0) return -1;
        if (hole == kToTheEnd) break;
        pos = hole;
    }
    // A trailing hole, or a file with no data at all, still has its length: the one it has now.
    if (Sys([&] { return ::fstat(in, &now); }) != 0) return -1;
    return Sys([&] { return ::ftruncate(out, now.st_size); });
}

// Whether the file read is not the one found, or it was written meanwhile.
bool ChangedMeanwhile(const struct stat& before, const struct stat& now)
{
    return before.st_dev != now.st_dev || before.st_ino != now.st_ino || before.st_size != now.st_size ||
           before.st_mtim.tv_sec != now.st_mtim.tv_sec || before.st_mtim.tv_nsec != now.st_mtim.tv_nsec;
}

bool IsUserAttribute(std::string_view name) { return name.substr(0, 5) == "user."; }

// Every user. attribute of `in` onto `out`. A target file system that keeps none is not an
// error (the data is what the user asked for); any other failure is.
int CopyUserAttributes(int in, int out, const std::string& source)
{
    ssize_t length = ::flistxattr(in, nullptr, 0);
    if (length <= 0) return 0;  // none, or the source file system keeps none
    std::vector<char> names(size_t(length) + 1);
    length = ::flistxattr(in, names.data(), names.size());
    if (length < 0) return 0;
    std::vector<char> value;
    for (const char* name = names.data(); name < names.data() + length; name += std::strlen(name) + 1) {
        if (!IsUserAttribute(name)) continue;
        ssize_t size = ::fgetxattr(in, name, nullptr, 0);
        if (size < 0) continue;
        value.resize(size_t(size) + 1);
        size = ::fgetxattr(in, name, value.data(), value.size());
        if (size < 0) continue;
        if (Sys([&] { return ::fsetxattr(out, name, value.data(), size_t(size), 0); }) != 0) {
            if (errno == ENOTSUP || errno == EOPNOTSUPP) {
                Trace("CopyFile: the target keeps no extended attributes, %s left behind\n", source.c_str());
                return 0;
            }
            return -1;
        }
    }
    return 0;
}

// Gives the finished temporary file the target's name.
int PlaceTemporary(const std::string& temp, const std::string& target, Replace replace)
{
    if (replace == Replace::Yes) return RenameAt(temp, target);
    int rc = RenameAt(temp, target, RENAME_NOREPLACE);
    if (rc == 0 || (errno != EINVAL && errno != ENOSYS)) return rc;
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing name as well.
    if (LinkAt(PathAt(temp), PathAt(target)) == 0) {
        UnlinkQuietly(temp);
        return 0;
    }
    if (errno == EEXIST) return -1;
    // No hard links either (FAT): look, then rename. A race with another writer is possible
    // here and only here.
    if (StatAt(target)) {
        errno = EEXIST;
        return -1;
    }
    return RenameAt(temp, target);
}

// A link or a named pipe: `make` creates it under a free temporary name beside the target,
// which then gets the source's times and takes the target's name.
int CopySpecial(const std::string& target, const struct stat& st, Replace replace, const char* kind,
                const std::function<int(const std::string& temp)>& make)
{
    const std::string directory = ParentDirectory(target);
    std::string temp;
    for (unsigned attempt = 0;; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".vdl-%s-%u-%u", kind, unsigned(getpid()), attempt);
        temp = JoinPath(directory, suffix);
        if (Sys([&] { return make(temp); }) == 0) break;
        if (errno != EEXIST || attempt > 100) return Rc(errno, target);
    }
    const timespec times[2] = {st.st_atim, st.st_mtim};
    PathAt{temp}([&](int dir, const char* name) { return ::utimensat(dir, name, times, AT_SYMLINK_NOFOLLOW); });
    if (PlaceTemporary(temp, target, replace) != 0) {
        const int err = errno;
        UnlinkQuietly(temp);
        return Rc(err, target);
    }
    return NO_ERROR;
}

int CopyLink(const std::string& source, const std::string& target, const struct stat& st, Replace replace)
{
    std::string text;
    if (Sys([&] {
            Result<std::string> read = ReadLinkTarget(source);
            if (read) text = std::move(*read);
            return read ? 0 : -1;
        }) != 0)
        return Rc(errno, source);
    return CopySpecial(target, st, replace, "link", [&](const std::string& temp) {
        return PathAt(temp)([&](int dir, const char* name) { return ::symlinkat(text.c_str(), dir, name); });
    });
}

// A named pipe is made anew at the target: opening it to read would wait for a writer.
int CopyFifo(const std::string& target, const struct stat& st, Replace replace)
{
    return CopySpecial(target, st, replace, "fifo", [&](const std::string& temp) {
        return PathAt(temp)([&](int dir, const char* name) { return ::mkfifoat(dir, name, st.st_mode & 07777); });
    });
}

// ---- trash ---------------------------------------------------------------------------------

bool MakeOwnDirectory(const std::string& path)
{
    if (Sys([&] { return ::mkdir(path.c_str(), 0700); }) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        errno = EACCES;  // a link or someone else's directory: not a trash of ours
        return false;
    }
    return true;
}

bool MakeTrash(const std::string& trash)
{
    return MakeOwnDirectory(trash) && MakeOwnDirectory(trash + "/files") && MakeOwnDirectory(trash + "/info");
}

// Creates `path` and its missing parents (the data home may not exist yet on a new account).
bool MakeParents(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (path.empty() || path == "/") return false;
    if (!MakeParents(ParentDirectory(path))) return false;
    return Sys([&] { return ::mkdir(path.c_str(), 0700); }) == 0 || errno == EEXIST;
}

// The top directory of the file system holding `path` (whose device is `device`).
std::string TopDirectory(const std::string& path, dev_t device)
{
    std::string top = ParentDirectory(path);
    while (top != "/") {
        const std::string up = ParentDirectory(top);
        const Result<struct stat> st = StatAt(up, true);
        if (!st || st->st_dev != device) break;
        top = up;
    }
    return top;
}

// `path` with the links of its directories resolved, the item itself kept (a link is trashed,
// not its target): a walk up the textual path would stop at a link into another file system
// and take the link's directory for that file system's top. Too long to resolve: as it is.
std::string RealItemPath(const std::string& path)
{
    char* directory = ::realpath(ParentDirectory(path).c_str(), nullptr);
    if (!directory) return path;
    const std::string real = JoinPath(directory, LastComponent(path));
    std::free(directory);
    return real;
}

std::string LocalTimeNow()
{
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path.front() == '/') return path;
    std::vector<char> cwd(4096);
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return path;
    return JoinPath(cwd.data(), path);
}

}  // namespace

void FailFileServiceCall(int nth, int error)
{
    g_calls.store(0, std::memory_order_relaxed);
    g_failAt.store(nth, std::memory_order_relaxed);
    g_failErrno.store(error, std::memory_order_relaxed);
    g_watching.store(true, std::memory_order_relaxed);
}

bool FileServiceFaultArmed()
{
    return g_failAt.load(std::memory_order_relaxed) != 0 || g_watchingFlushes.load(std::memory_order_relaxed);
}

int FileServiceCallsMade() { return g_calls.load(std::memory_order_relaxed); }

void RunAtFileServiceRead(int nth, std::function<void()> action)
{
    g_actAtRead.store(0, std::memory_order_relaxed);
    {
        const std::lock_guard lock(g_readActionMutex);
        g_readAction = std::move(action);
    }
    g_reads.store(0, std::memory_order_relaxed);
    g_actAtRead.store(nth, std::memory_order_release);
}

void FailFileServiceFlush(int nth, int error)
{
    g_flushes.store(0, std::memory_order_relaxed);
    g_failFlushAt.store(nth, std::memory_order_relaxed);
    g_failFlushErrno.store(error, std::memory_order_relaxed);
    g_watchingFlushes.store(nth != 0, std::memory_order_relaxed);
}

namespace {

enum class Flush { No, Yes };

// The target directory's entry of a finished copy on disk: a move removes its source next.
int FlushDirectory(const std::string& directory)
{
    Result<UniqueFd> fd = OpenDirectoryAt(directory, O_RDONLY);
    if (ToErrno(fd) != 0) return -1;
    const int rc = SysFlush(::fsync, fd->get());
    const int err = errno;
    fd->reset();
    errno = err;
    // Some file systems cannot sync a directory; their data is as safe as they make it.
    return rc != 0 && (errno == EINVAL || errno == EROFS) ? 0 : rc;
}

// Where no unnamed file could be made last on this thread: the target directory. Further
// files of that directory take a temporary name at once.
thread_local std::string t_noUnnamed;

// The new file a copy is written into: an unnamed one where the file system offers it (`temp`
// empty), else one under a temporary name beside the target.
int CreateCopy(const std::string& directory, mode_t mode, std::string& temp)
{
    temp.clear();
    if (t_noUnnamed != directory) {
        const int fd = ReleaseOrErrno(Sys([&] { return OpenUnnamedFile(directory, O_RDWR, mode & 0777); }));
        if (fd >= 0 || !UnnamedFilesRefused(errno)) return fd;
        t_noUnnamed = directory;
    }
    return CreateTemporary(directory, temp);
}

// The complete copy `out` takes the target's name. An unnamed copy that replaces nothing is
// linked in under it, in one step that fails on an existing name; one that replaces a file is
// linked under a temporary name first, so that the replacing is one rename. Closes `out`, and
// a file system that reports a late write error at close keeps no copy. On failure `temp`
// names what is to be removed.
int PlaceCopy(int out, std::string& temp, const std::string& directory, const std::string& target, Replace replace)
{
    if (temp.empty() && replace == Replace::Yes &&
        MakeUnderTemporaryName(directory, temp, [&](const std::string& name) {
            return ToErrno(Sys([&] { return LinkUnnamedFile(out, name); }));
        }) != 0) {
        temp.clear();
        CloseQuietly(out);
        return -1;
    }
    if (temp.empty()) {
        if (ToErrno(Sys([&] { return LinkUnnamedFile(out, target); })) != 0) {
            CloseQuietly(out);
            return -1;
        }
        if (Sys([&] { return ::close(out); }) == 0) return 0;
        const int err = errno;
        UnlinkQuietly(target);  // the name was free and is ours
        errno = err;
        return -1;
    }
    if (Sys([&] { return ::close(out); }) != 0) return -1;
    return PlaceTemporary(temp, target, replace);
}

// How one copy went, beyond its return code.
struct CopyOutcome {
    bool changed = false;  // the source changed while it was copied and the copy was kept
};

// CopyFile; with Flush::Yes the copy's data and its directory entry are on disk before it
// counts as done, and a failure to flush them leaves no copy.
int CopyOneFile(const std::string& source, const std::string& target, Replace replace, const CopyProgress& progress,
                const KeepChangedCopy& keepChanged, Flush flush, CopyOutcome& outcome)
{
    struct stat st;
    if (LstatAt(source, st) != 0) return Rc(errno, source);
    if (S_ISLNK(st.st_mode) || S_ISFIFO(st.st_mode)) {
        const int rc = S_ISLNK(st.st_mode) ? CopyLink(source, target, st, replace) : CopyFifo(target, st, replace);
        if (rc != NO_ERROR || flush == Flush::No) return rc;
        return FlushDirectory(ParentDirectory(target)) == 0 ? NO_ERROR : Rc(errno, target);
    }
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_NOT_SUPPORTED;  // no devices or pipes
    }
    const int in = OpenAt(source, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return Rc(errno, source);
    std::string temp;
    const std::string targetDirectory = ParentDirectory(target);
    mode_t mode = st.st_mode & 07777;
    // No name exists until the data is in: a kill, a full disk or a stuck source leaves no
    // short file under the target's name, nor one beside it where unnamed files are offered.
    const int out = CreateCopy(targetDirectory, mode, temp);
    if (out < 0) {
        const int err = errno;
        CloseQuietly(in);
        return Rc(err, target);
    }
    const auto discard = [&] {
        CloseQuietly(in);
        CloseQuietly(out);
        if (!temp.empty()) UnlinkQuietly(temp);
    };
    const auto fail = [&](const std::string& about) {
        const int err = errno;
        discard();
        return Rc(err, about);
    };
    struct stat now {};
    if (CopyData(in, out, st, targetDirectory, progress, now) != 0) return fail(target);
    // A file written while it was read may be neither its old nor its new self: the copy is
    // kept only when the user says so, and then carries the source's date as it is now.
    if (ChangedMeanwhile(st, now)) {
        Trace("CopyFile: %s changed while it was copied\n", source.c_str());
        if (!keepChanged || !keepChanged()) {
            discard();
            errno = ESTALE;
            return ERROR_CHANGED_WHILE_COPIED;
        }
        outcome.changed = true;
        st.st_atim = now.st_atim;
        st.st_mtim = now.st_mtim;
    }
    // Owner and mode are set only where the new file lacks them: each change is an inode write.
    struct stat made {};
    const bool madeKnown = ::fstat(out, &made) == 0;
    if (!madeKnown || made.st_uid != st.st_uid || made.st_gid != st.st_gid) {
        if (::fchown(out, st.st_uid, st.st_gid) != 0) mode &= ~mode_t(S_ISUID | S_ISGID);  // as cp does
        if (::fstat(out, &made) != 0) made.st_mode = 0;  // a change of owner may clear set-id bits
    }
    if (!madeKnown || (made.st_mode & 07777) != mode)
        if (Sys([&] { return ::fchmod(out, mode); }) != 0) return fail(target);
    if (CopyUserAttributes(in, out, source) != 0) return fail(target);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (Sys([&] { return ::futimens(out, times); }) != 0) return fail(target);
    if (flush == Flush::Yes && SysFlush(::fdatasync, out) != 0) return fail(target);
    CloseQuietly(in);
    if (PlaceCopy(out, temp, targetDirectory, target, replace) != 0) {
        const int err = errno;
        if (!temp.empty()) UnlinkQuietly(temp);
        return Rc(err, target);
    }
    // The name may not be on disk yet: the copy is complete, but the source must stay.
    if (flush == Flush::Yes && FlushDirectory(targetDirectory) != 0) return Rc(errno, target);
    return NO_ERROR;
}

}  // namespace

static int RenameEntryCode(const std::string& source, const std::string& target);
static int RemoveForGoodCode(const std::string& path);

static int CopyFileCode(const std::string& source, const std::string& target, Replace replace, const CopyProgress& progress,
             const KeepChangedCopy& keepChanged)
{
    CopyOutcome outcome;
    return CopyOneFile(source, target, replace, progress, keepChanged, Flush::No, outcome);
}

static int MoveFileCode(const std::string& source, const std::string& target, Replace replace, const CopyProgress& progress,
             const KeepChangedCopy& keepChanged)
{
    int rc = NO_ERROR;
    if (replace == Replace::No) {
        rc = RenameEntryCode(source, target);
    } else {
        rc = RenameAt(source, target) == 0 ? NO_ERROR : Rc(errno, target);
    }
    // A file system that can rename a file neither without replacing nor through a hard link
    // gets a copy, which takes the target's name without replacing.
    if (rc != ERROR_NOT_SAME_DEVICE && rc != ERROR_NOT_SUPPORTED) return rc;
    const Result<struct stat> st = StatAt(source);
    if (!st) return Rc(st.error().err, source);
    if (S_ISDIR(st->st_mode)) return Rc(EXDEV, source);  // directories are moved by their walker
    // The source goes only once its copy is on disk: a crash or a failing disk between the two
    // steps must not leave neither.
    CopyOutcome outcome;
    rc = CopyOneFile(source, target, replace, progress, keepChanged, Flush::Yes, outcome);
    if (rc != NO_ERROR) return rc;
    // A source that changed while it was copied stays: its copy may not hold what it holds now.
    if (outcome.changed) return ERROR_CHANGED_WHILE_COPIED;
    return RemoveForGoodCode(source);  // the copy stays if this fails: nothing is lost either way
}

static int MakeDirectoryCode(const std::string& path)
{
    const PathAt at(path);
    if (Sys([&] { return at([](int dir, const char* name) { return ::mkdirat(dir, name, 0777); }); }) == 0)
        return NO_ERROR;
    return Rc(errno, path);
}

static int RemoveForGoodCode(const std::string& path)
{
    struct stat st;
    if (LstatAt(path, st) != 0) return Rc(errno, path);
    const PathAt at(path);
    const int flags = S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0;
    const int result = Sys([&] { return at([&](int dir, const char* name) { return ::unlinkat(dir, name, flags); }); });
    if (result == 0) return NO_ERROR;
    if (errno == EBUSY && S_ISDIR(st.st_mode)) return Rc(EBUSY, path);  // a mount point or in use
    return Rc(errno, path);
}

bool SameFileSystem(const std::string& a, const std::string& b)
{
    const Result<struct stat> sa = StatAt(a, true);
    if (!sa) return false;
    const Result<struct stat> sb = StatAt(b, true);
    return sb && sa->st_dev == sb->st_dev;
}

std::string PercentEncodePath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const unsigned char c : path) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.' || c == '~' || c == '/';
        if (keep) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

Result<std::string> TrashDirectoryFor(const std::string& path)
{
    const Result<struct stat> found = StatAt(path);
    if (!found) return found.error();
    const struct stat& item = *found;
    const auto made = [](const std::string& trash) -> Result<std::string> {
        if (MakeTrash(trash)) return trash;
        return Error::Last(trash, ErrnoContext::Path, "TrashDirectoryFor");
    };
    const std::string dataHome = XdgDataHome();
    struct stat home;
    if (MakeParents(dataHome) && ::stat(dataHome.c_str(), &home) == 0 && home.st_dev == item.st_dev)
        return made(dataHome + "/Trash");
    const std::string top = TopDirectory(RealItemPath(AbsolutePath(path)), item.st_dev);
    const std::string uid = std::to_string(::getuid());
    // An administrator's shared .Trash (sticky, not a link) holds a directory per user.
    struct stat shared;
    const std::string sharedTrash = JoinPath(top, ".Trash");
    if (::lstat(sharedTrash.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        const std::string trash = sharedTrash + "/" + uid;
        if (MakeTrash(trash)) return trash;
    }
    return made(JoinPath(top, ".Trash-" + uid));
}

static int MoveToTrashCode(const std::string& path)
{
    struct stat item;
    if (LstatAt(path, item) != 0) return Rc(errno, path);
    const std::string absolute = AbsolutePath(path);
    const Result<std::string> found = TrashDirectoryFor(absolute);
    if (!found) {
        Trace("MoveToTrash: no trash for %s (errno %d)\n", path.c_str(), found.error().err);
        return ERROR_NO_TRASH;
    }
    const std::string& trash = *found;
    // The home trash records absolute paths; a volume's trash records them from its top, so
    // that they still hold when the volume is mounted elsewhere.
    std::string recorded = absolute;
    const std::string dataHome = XdgDataHome();
    if (trash.compare(0, dataHome.size(), dataHome) != 0) {
        const std::string real = RealItemPath(absolute);
        const std::string top = TopDirectory(real, item.st_dev);
        if (top != "/" && real.compare(0, top.size() + 1, top + "/") == 0) recorded = real.substr(top.size() + 1);
    }
    // Info name plus ".trashinfo" must fit a file name.
    std::string base = LastComponent(absolute);
    if (base.size() > 200) base.resize(200);
    const std::string body = "[Trash Info]\nPath=" + PercentEncodePath(recorded) + "\nDeletionDate=" + LocalTimeNow() + "\n";
    for (int n = 1; n < 10000; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const std::string info = trash + "/info/" + name + ".trashinfo";
        const std::string stored = trash + "/files/" + name;
        const int fd = Sys([&] { return ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); });
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return Rc(errno, info);
        }
        const ssize_t written = Sys([&] { return ::write(fd, body.data(), body.size()); });
        if (written != ssize_t(body.size()) || Sys([&] { return ::close(fd); }) != 0) {
            const int err = written < 0 ? errno : (errno ? errno : EIO);
            if (written != ssize_t(body.size())) CloseQuietly(fd);
            UnlinkQuietly(info);
            return Rc(err, info);
        }
        if (RenameAt(absolute, stored, RENAME_NOREPLACE) == 0) return NO_ERROR;
        const int err = errno;
        UnlinkQuietly(info);
        if (err == EEXIST) continue;  // a stray file without its info: take the next name
        return Rc(err, path);
    }
    return Rc(EEXIST, path);
}

}  // namespace platform

// ---- rename and clone of one entry in place ----------------------------------------------

namespace platform {

static int RenameEntryCode(const std::string& source, const std::string& target)
{
    const auto failed = [&](int err) {
        return Rc(err, err == ENOENT && !StatAt(source) ? source : target);
    };
    if (RenameAt(source, target, RENAME_NOREPLACE) == 0) return NO_ERROR;
    if (errno != EINVAL && errno != ENOSYS) return failed(errno);
    // EINVAL also means a directory into its own subtree: the plain forms below refuse that too.
    struct stat st;
    if (LstatAt(source, st) != 0) return failed(errno);
    if (S_ISDIR(st.st_mode)) {
        if (LstatAt(target, st) == 0) return Rc(EEXIST, target);
        return RenameAt(source, target) == 0 ? NO_ERROR : failed(errno);
    }
    const PathAt from(source);
    if (LinkAt(from, PathAt(target)) != 0) {
        const int err = errno;
        if (err != EPERM && err != EOPNOTSUPP && err != EMLINK && err != ENOSYS) return failed(err);
        errno = EOPNOTSUPP;  // no hard links here either
        return ERROR_NOT_SUPPORTED;
    }
    if (Sys([&] { return from([](int dir, const char* name) { return ::unlinkat(dir, name, 0); }); }) == 0) return NO_ERROR;
    const int err = errno;
    UnlinkQuietly(target);  // the source keeps the file
    return Rc(err, source);
}

static int CloneFileCode(const std::string& source, const std::string& target)
{
    struct stat st;
    if (LstatAt(source, st) != 0) return Rc(errno, source);
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return ERROR_ACCESS_DENIED;
    }
    // The target's name is taken first; the copy then replaces only this empty file of ours.
    const int fd = OpenAt(target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Rc(errno, target);
    ::close(fd);
    const int rc = CopyFileCode(source, target, Replace::Yes, {}, {});
    if (rc != NO_ERROR) UnlinkQuietly(target);
    return rc;
}

Result<void> CopyFile(const std::string& source, const std::string& target, Replace replace, const CopyProgress& progress,
                      const KeepChangedCopy& keepChanged)
{
    return Run("CopyFile", source, [&] { return CopyFileCode(source, target, replace, progress, keepChanged); });
}

Result<void> MoveFile(const std::string& source, const std::string& target, Replace replace, const CopyProgress& progress,
                      const KeepChangedCopy& keepChanged)
{
    return Run("MoveFile", source, [&] { return MoveFileCode(source, target, replace, progress, keepChanged); });
}

Result<void> MakeDirectory(const std::string& path)
{
    return Run("MakeDirectory", path, [&] { return MakeDirectoryCode(path); });
}

Result<void> RemoveForGood(const std::string& path)
{
    return Run("RemoveForGood", path, [&] { return RemoveForGoodCode(path); });
}

Result<void> MoveToTrash(const std::string& path)
{
    return Run("MoveToTrash", path, [&] { return MoveToTrashCode(path); });
}

Result<void> RenameEntry(const std::string& source, const std::string& target)
{
    return Run("RenameEntry", source, [&] { return RenameEntryCode(source, target); });
}

Result<void> CloneFile(const std::string& source, const std::string& target)
{
    return Run("CloneFile", source, [&] { return CloneFileCode(source, target); });
}

}  // namespace platform
