/*
 * Reads directories and single entries, filtered by name and attributes. SearchDirectoryCode
 * splits a specification, reads the directory block by block, lets ExamineAll stat the names that
 * match and hands the entries on in batches; mount points listed in a watch are set aside for
 * ExamineMountPoints, so that a silent one does not stop the rest. ReadDirectoryEntry puts one
 * path through the same ExamineEntry. The progress marks along the way tell a watched call that
 * its thread still gets answers.
 */
#include "platform/DirectorySearch.h"
#include "platform/PathAt.h"

#include "platform/DirentBatch.h"
#include "platform/FileAttributes.h"
#include "platform/PathText.h"
#include "platform/ReturnCodes.h"
#include "platform/WatchedCall.h"
#include "platform/Wildcard.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr size_t kDentsBuffer = 1024 * 1024;
constexpr size_t kParallelFrom = 2048;  // fewer entries are not worth starting threads
constexpr size_t kMaxThreads = 8;

// Opens 'path' below 'start' one component at a time; consumes 'start'.
int OpenByComponents(int start, const std::string& path)
{
    // Each step is relative to the descriptor before it, so no single call gets the whole path and
    // its length limit does not apply. Exactly one descriptor is open between steps.
    int fd = start;
    size_t i = 0;
    while (fd >= 0 && i < path.size()) {
        const size_t slash = path.find('/', i);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > i) {
            const std::string component = path.substr(i, end - i);
            const int next = openat(fd, component.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            // close may overwrite errno, so the cause of a failed step is carried across it.
            const int err = errno;
            close(fd);
            fd = next;
            errno = err;
        }
        i = end + 1;
    }
    if (fd < 0) return -1;
    // An O_PATH descriptor cannot be read from; opening "." through it gives one that can.
    const int dir = openat(fd, ".", kDirFlags);
    const int err = errno;
    close(fd);
    errno = err;
    return dir;
}

// Entries with these bits are found only when the mask asks for them.
bool Wanted(uint32_t attrs, uint32_t mask)
{
    // The low byte of the mask admits bits, the next byte demands them. FILE_DIRECTORY alone adds
    // directories to the files; FILE_DIRECTORY | FILE_DIRECTORY << 8 finds directories alone. A
    // demanded hidden, system or directory bit must be admitted as well, or the second test drops
    // what the first one asked for.
    const uint32_t must = (mask >> 8) & (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED);
    if ((attrs & must) != must) return false;
    return (attrs & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY) & ~mask) == 0;
}

// `set` mirrors whether `hook` holds a function, so a read without a hook costs one atomic load
// and no lock.
struct Hook {
    std::atomic<bool> set{false};
    std::mutex mutex;
    std::shared_ptr<const DirectoryReadHook> hook;
};

// Never destroyed: a reader stuck past the end of main may still look at it.
Hook& TheHook()
{
    static Hook* hook = new Hook;
    return *hook;
}

}  // namespace

void SetDirectoryReadHook(DirectoryReadHook hook)
{
    Hook& h = TheHook();
    std::lock_guard lock(h.mutex);
    // Shared ownership lets a reader finish the hook it is running after another has replaced it.
    h.hook = hook ? std::make_shared<const DirectoryReadHook>(std::move(hook)) : nullptr;
    h.set.store(h.hook != nullptr, std::memory_order_release);
}

void RunDirectoryReadHook(const std::string& path)
{
    Hook& h = TheHook();
    if (!h.set.load(std::memory_order_acquire)) return;
    // Copied under the lock but called outside it, so a hook that blocks, or sets another hook,
    // does not hold the mutex.
    std::shared_ptr<const DirectoryReadHook> hook;
    {
        std::lock_guard lock(h.mutex);
        hook = h.hook;
    }
    if (hook) (*hook)(path);
}

namespace {

int OpenDirectoryFd(const std::string& path)
{
    // A directory the walk holds, or one below it, opens from there.
    if (const int exact = PathAnchors::FindExactly(path); exact >= 0) return openat(exact, ".", kDirFlags);
    // `rest` is what remains of the path below the anchor, and the kernel resolves only that part.
    const char* rest = nullptr;
    if (const int anchor = PathAnchors::Find(path, &rest); anchor >= 0) return openat(anchor, rest, kDirFlags);
    const int fd = open(path.empty() ? "." : path.c_str(), kDirFlags);
    // Only a path too long for one call goes on to the walk by components; other failures return
    // with errno as open left it.
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    const bool absolute = path[0] == '/';
    const int start = open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (start < 0) return -1;
    return OpenByComponents(start, path);
}

}  // namespace

Result<UniqueFd> OpenDirectory(const std::string& path)
{
    RunDirectoryReadHook(path);
    return Opened(OpenDirectoryFd(path), path, ErrnoContext::Path, "OpenDirectory");
}

// The open goes by `dirfd` and `name`; `path` serves the hook and the error text, so it must name
// the same directory.
Result<UniqueFd> OpenSubdirectory(int dirfd, const char* name, const std::string& path)
{
    RunDirectoryReadHook(path);
    return Opened(openat(dirfd, name, kDirFlags), path, ErrnoContext::Path, "OpenSubdirectory");
}

// "/a/b/" gives the directory "/a" and the leaf "b", "/a" gives "/" and "a", and a bare "b" is
// looked up in ".". The root has no parent, so it is opened itself with "." as its leaf.
Result<UniqueFd> OpenParentDirectory(const std::string& path, std::string& leaf)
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

namespace {

// `name` points into the block read last and is not a copy, so a candidate is good only until the
// next fill.
struct Candidate {
    const char* name;
    size_t length;
};

}  // namespace

// `e` is written only after the entry has been found and has passed the mask; on false it is left
// as it was.
bool ExamineEntry(int dirfd, const char* name, size_t length, uint32_t attributeMask, DosBitsSource source, DirEntry& e)
{
    struct stat st {};
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;  // gone meanwhile
    // Noted before `st` may be replaced by the target's, as the type must still say that the entry
    // is a link.
    const bool link = S_ISLNK(st.st_mode);
    bool dangling = false;
    if (link) {
        struct stat target {};
        // Following the link replaces everything `st` holds, device, inode and link count
        // included. A dangling link keeps its own values and is read with no source for stored
        // attribute bits.
        if (fstatat(dirfd, name, &target, 0) == 0) st = target;
        else dangling = true;
    }
    // ".." is the way up, not the parent itself: the parent's own bits (hidden, system,
    // read-only) would hide it from listings or mislabel it.
    const bool up = length == 2 && name[0] == '.' && name[1] == '.';
    const uint32_t attrs = up ? FILE_DIRECTORY : ReadAttributes(dirfd, name, st, dangling ? DosBitsSource::None : source);
    if (!Wanted(attrs, attributeMask)) return false;
    e.name.assign(name, length);
    e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    e.mtimeSeconds = st.st_mtim.tv_sec;
    e.mtimeNanoseconds = static_cast<uint32_t>(st.st_mtim.tv_nsec);
    e.attributes = attrs;
    e.type = link ? EntryType::Symlink : EntryTypeFromMode(st.st_mode);
    e.device = st.st_dev;
    e.inode = st.st_ino;
    e.links = uint32_t(st.st_nlink);
    return true;
}

namespace {

// The per-entry system calls (two when the file system keeps xattrs) dominate a listing, and
// they are independent: large directories spread them over a few threads. Entries keep the
// order the directory gives.
void ExamineAll(int dirfd, const std::vector<Candidate>& candidates, uint32_t attributeMask, DosBitsSource source,
                std::vector<DirEntry>& out, std::vector<char>& keep)
{
    const size_t count = candidates.size();
    // The slots may still hold leftovers of the previous block; ExamineEntry sets every field of
    // an entry it keeps, and `keep` marks the others as void. Each thread writes only the slots of
    // its own range, so no lock is needed and the order is kept.
    out.resize(count);
    // One char per entry: vector<bool> packs neighbours into shared words, which threads could not
    // write independently.
    keep.assign(count, 0);
    // Helpers report to the watched call of the thread that started them.
    CallProgress* const progress = ThreadProgress();
    const auto work = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            keep[i] = ExamineEntry(dirfd, candidates[i].name, candidates[i].length, attributeMask, source, out[i]);
            MarkProgressSampled(progress);
        }
    };
    // hardware_concurrency may return 0 when the number is unknown; at least one thread is assumed
    // then.
    const size_t threads = count < kParallelFrom ? 1 : std::min<size_t>(kMaxThreads, std::max(1u, std::thread::hardware_concurrency()));
    if (threads <= 1) {
        work(0, count);
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    // Rounded up so that no entry is left over: 2050 entries on 8 threads give shares of 257, and
    // the last thread takes the remaining 251.
    const size_t share = (count + threads - 1) / threads;
    for (size_t t = 1; t < threads; ++t) {
        const size_t from = std::min(count, t * share), to = std::min(count, from + share);
        if (from < to) helpers.emplace_back(work, from, to);
    }
    // The calling thread works on the first share itself, which is why one helper fewer is
    // started.
    work(0, std::min(count, share));
    // The helpers use this function's locals by reference, so they must end before it returns.
    for (std::thread& h : helpers) h.join();
}

}  // namespace

namespace {

// The names of the entries of `directory` that are among the sorted `mountPoints`.
std::vector<std::string> MountPointsIn(const std::string& directory, const std::vector<std::string>& mountPoints)
{
    std::vector<std::string> names;
    const std::string prefix = WithTrailingSlash(directory);
    // Sorting puts everything below the directory in one run. For "/mnt", the list "/mnt",
    // "/mnt/a", "/mnt/a/b", "/mnt2" gives only "a": the search starts behind "/mnt", "/mnt/a/b"
    // lies deeper, and "/mnt2" lacks the prefix and ends the run.
    for (auto it = std::lower_bound(mountPoints.begin(), mountPoints.end(), prefix);
         it != mountPoints.end() && it->compare(0, prefix.size(), prefix) == 0; ++it)
        if (it->size() > prefix.size() && it->find('/', prefix.size()) == std::string::npos)
            names.push_back(it->substr(prefix.size()));
    return names;
}

// Each mount point on a call of its own, so that one that does not answer holds up nothing.
// Returns how many went to `pending`.
size_t ExamineMountPoints(const std::string& directory, const std::vector<std::string>& names, uint32_t attributeMask,
                          const MountPointWatch& watch, std::vector<DirEntry>& answered)
{
    size_t pending = 0;
    std::vector<PendingEntry> asked;
    for (const std::string& name : names) {
        PendingEntry p;
        p.name = name;
        p.path = JoinPath(directory, name);
        p.answer = std::make_shared<PendingEntry::Answer>();
        // The call may outlast this function, so it owns its copy of the path and shares the
        // answer; a reference to a local would dangle.
        p.call = WatchedCall::start([path = p.path, attributeMask, answer = p.answer] {
            RunDirectoryReadHook(path);
            if (Result<DirEntry> entry = ReadDirectoryEntry(path, attributeMask)) {
                answer->found = true;
                answer->entry = std::move(*entry);
            }
        });
        asked.push_back(std::move(p));
    }
    // One deadline for all calls, set after they have been started: several silent mounts together
    // cost one wait, not one each.
    const auto deadline = std::chrono::steady_clock::now() + AnswerAtOnce();
    for (PendingEntry& p : asked) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Past the deadline the wait is zero, which still collects a call that has finished
        // meanwhile.
        if (p.call->waitFor(std::max(left, std::chrono::milliseconds(0)))) {
            // An answer without an entry means that the path is gone or the mask excludes it; it
            // is neither listed nor pending.
            if (p.answer->found) answered.push_back(std::move(p.answer->entry));
            continue;
        }
        // What the search would find of a directory of that name, whatever other bits it has.
        const uint32_t assumed = FILE_DIRECTORY | (p.name[0] == '.' ? FILE_HIDDEN : 0);
        // Without a `pending` callback an unanswered mount point is left out of the result.
        if (!watch.pending || !Wanted(assumed, attributeMask)) continue;
        watch.pending(std::move(p));
        ++pending;
    }
    // The wait above was for other threads' calls, so this thread reports that it has moved on.
    MarkProgress();
    return pending;
}

}  // namespace

static int SearchDirectoryCode(const std::string& spec, uint32_t attributeMask,
                               const std::function<void(std::vector<DirEntry>&&)>& batch, size_t batchSize,
                               const MountPointWatch* watch)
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

    Result<UniqueFd> opened = OpenDirectory(directory);
    if (!opened) {
        // SearchDirectory builds its error from the returned code and errno, so the cause is put
        // back there.
        errno = opened.error().err;
        return opened.error().rc;
    }
    const UniqueFd& dir = *opened;
    MarkProgress();

    struct stat self {}, parent {};
    // At the root ".." leads to the directory itself, recognised by the same device and inode; its
    // ".." entry is then left out, as there is no way up.
    const bool root = fstat(dir.get(), &self) == 0 && fstatat(dir.get(), "..", &parent, 0) == 0 &&
                      self.st_dev == parent.st_dev && self.st_ino == parent.st_ino;
    // Asked once per directory, and the answer serves all candidates in it.
    const DosBitsSource source = ProbeDosBitsSource(dir.get());
    MarkProgress();

    std::unique_ptr<char[]> buffer(new char[kDentsBuffer]);
    std::vector<Candidate> candidates;
    std::vector<DirEntry> examined;
    std::vector<char> keep;
    std::vector<DirEntry> entries;
    entries.reserve(batchSize);
    size_t found = 0;
    const std::vector<std::string> mountNames = watch ? MountPointsIn(directory, watch->mountPoints)
                                                      : std::vector<std::string>();
    // Copies of the names, because they are used after the loop, when the read buffer has long
    // been refilled.
    std::vector<std::string> mountsFound;
    int rc = NO_ERROR;
    DirentBatch read(dir.get(), buffer.get(), kDentsBuffer);
    for (;;) {
        const Result<bool> more = read.fill();
        MarkProgress();
        if (!more) {
            errno = more.error().err;
            rc = more.error().rc;
            break;
        }
        if (!*more) {
            errno = 0;  // what a search that finds nothing reports as its cause
            break;
        }
        // The candidates point into the block the last fill replaced, so they go before the new
        // names are gathered.
        candidates.clear();
        while (const dirent64* d = read.next()) {
            const char* name = d->d_name;
            if (root && name[0] == '.' && name[1] == '.' && name[2] == '\0') continue;
            const size_t length = std::strlen(name);
            if (!WildcardMatch(mask, std::string_view(name, length))) continue;
            // Set aside before any stat, as even a stat of a mount point can block when its server
            // is gone.
            if (!mountNames.empty() &&
                std::find(mountNames.begin(), mountNames.end(), std::string_view(name, length)) != mountNames.end())
                mountsFound.emplace_back(name, length);
            else
                candidates.push_back({name, length});
        }
        ExamineAll(dir.get(), candidates, attributeMask, source, examined, keep);
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (!keep[i]) continue;
            entries.push_back(std::move(examined[i]));
            ++found;
            if (entries.size() >= batchSize) {
                batch(std::move(entries));
                // A moved-from vector has no specified content, so a new one takes its place.
                entries = std::vector<DirEntry>();
                entries.reserve(batchSize);
            }
        }
    }
    if (!mountsFound.empty()) {
        const size_t before = entries.size();
        // Pending mount points count as found, and those that answered are counted by how much
        // `entries` grew. They join the last batch, which may therefore exceed batchSize.
        found += ExamineMountPoints(directory, mountsFound, attributeMask, *watch, entries);
        found += entries.size() - before;
    }
    if (!entries.empty()) batch(std::move(entries));
    // An empty result is an error whose code depends on the mask: a pattern ran out of files, a
    // plain name does not exist. A read error is passed on as it is, even when batches have
    // already been delivered.
    if (rc == NO_ERROR && found == 0) return HasWildcards(mask) ? ERROR_NO_MORE_FILES : ERROR_FILE_NOT_FOUND;
    return rc;
}

Result<void> SearchDirectory(const std::string& spec, uint32_t attributeMask,
                             const std::function<void(std::vector<DirEntry>&&)>& batch, size_t batchSize,
                             const MountPointWatch* watch)
{
    const int rc = SearchDirectoryCode(spec, attributeMask, batch, batchSize, watch);
    return ResultOf(rc, errno, spec, "SearchDirectory");
}

Result<DirEntry> ReadDirectoryEntry(const std::string& path, uint32_t attributeMask)
{
    std::string leaf;
    Result<UniqueFd> dir = OpenParentDirectory(path, leaf);
    if (!dir) return dir.error();
    DirEntry entry;
    // An entry that exists but does not pass the mask is reported as not found too.
    if (!ExamineEntry(dir->get(), leaf.c_str(), leaf.size(), attributeMask, ProbeDosBitsSource(dir->get()), entry))
        return Error{ERROR_FILE_NOT_FOUND, ENOENT, path, "ReadDirectoryEntry"};
    return entry;
}

}  // namespace platform
