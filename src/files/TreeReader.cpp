#include "files/TreeReader.h"
#include "platform/PathText.h"

#include "core/WorkerPool.h"
#include "platform/DirectoryLinks.h"
#include "platform/DirectorySearch.h"
#include "platform/DirentBatch.h"
#include "platform/DriveSpace.h"
#include "platform/FileAttributes.h"
#include "platform/ReturnCodes.h"
#include "platform/WatchedCall.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <mutex>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

std::atomic<uint64_t> directoryReads{0};

// Deeper than this the full scan stops descending; such nodes are read when expanded.
constexpr int kMaxScanDepth = 256;

// A directory read, closed at the end of the scope. Each thread keeps one buffer per nesting
// level: a read and the probe of a subdirectory inside it.
class DirectoryEntries {
public:
    DirectoryEntries(int fd, bool nested) : fd_(fd), batch_(fd, Buffer(nested), kBufferBytes)
    {
        if (fd_ >= 0) directoryReads.fetch_add(1, std::memory_order_relaxed);
    }
    ~DirectoryEntries()
    {
        if (fd_ >= 0) close(fd_);
    }
    DirectoryEntries(const DirectoryEntries&) = delete;
    DirectoryEntries& operator=(const DirectoryEntries&) = delete;

    int fd() const { return fd_; }

    // The next entry; null at the end (errno 0) or on failure (errno set).
    const dirent64* next()
    {
        for (;;) {
            if (const dirent64* e = batch_.next()) return e;
            const platform::Result<bool> more = batch_.fill();
            if (more && *more) continue;
            // A directory removed while it is read answers ENOENT: it ended, as readdir says.
            errno = more || more.error().err == ENOENT ? 0 : more.error().err;
            return nullptr;
        }
    }

private:
    static constexpr size_t kBufferBytes = 32 * 1024;

    static char* Buffer(bool nested)
    {
        thread_local std::unique_ptr<char[]> buffers[2];
        std::unique_ptr<char[]>& buffer = buffers[nested ? 1 : 0];
        if (!buffer) buffer.reset(new char[kBufferBytes]);
        return buffer.get();
    }

    int fd_;
    platform::DirentBatch batch_;
};

// A directory that went away meanwhile or that may not be searched simply has no children;
// anything else (no descriptor left, an I/O error) is a failed read.
bool NoChildrenError(int err) { return err == ENOENT || err == ENOTDIR || err == EACCES || err == EPERM; }

// Where the findings of one directory go.
struct Level {
    std::vector<std::unique_ptr<ui::ItemRecord>>& children;
    uint32_t& fileCount;
    uint64_t& fileBytes;
};

// The full scan never enters a subdirectory while its parent is open on the same thread: the
// subdirectory is read by a pool task or after its parent is closed. So a walk holds at most
// two directories open per thread (one being read and the one probed for a placeholder)
// however deep the tree is. Each directory's read fills only its own node.
class Reader {
public:
    Reader(const TreeReadOptions& options, uint16_t driveKind, dev_t device, platform::DosBitsSource source)
        : options_(options), kind_(driveKind), device_(device),
          refused_((platform::FILE_HIDDEN | platform::FILE_SYSTEM) & ~options.searchAttributes), scannedSource_(source),
          progress_(platform::ThreadProgress())
    {
    }

    // Reads the directory `path`, open as `fd` (taken over), and with directoryInfo every
    // directory below it that the scan enters.
    void readTree(int fd, const std::string& path, TreeRead& out)
    {
        std::optional<core::WorkerPool::Group> group;
        if (options_.pool && options_.directoryInfo) {
            group.emplace(*options_.pool);
            group_ = &*group;
            feedAtOnce_ = 2 * options_.pool->threadCount() + 1;
        }
        // Without the full scan one thread reads, so the unprobed nodes need no lock.
        linkCountTells_ = options_.leaveUnprobed && !options_.directoryInfo && platform::LinkCountTellsSubdirectories(fd);
        std::vector<Descent> descents;
        read(fd, path, false, 0, {out.children, out.fileCount, out.fileBytes}, &descents, true);
        out.unprobed = std::move(unprobed_);
        schedule(descents);
        if (group_) {
            if (!group->wait()) interrupted_ = true;
            group_ = nullptr;
        } else {
            while (!stack_.empty()) {
                Descent d = std::move(stack_.back());
                stack_.pop_back();
                readBelow(d, descents);
                schedule(descents);
            }
        }
        if (interrupted_) out.rc = platform::ERROR_INTERRUPT;
        std::lock_guard lock(failuresMutex_);
        std::sort(failures_.begin(), failures_.end(),
                  [](const TreeReadFailure& a, const TreeReadFailure& b) { return a.path < b.path; });
        out.failures = std::move(failures_);
    }

private:
    void mark() { platform::MarkProgressSampled(progress_); }

    bool isMountPoint(const std::string& path, const char* name) const
    {
        if (options_.mountPoints.empty()) return false;
        return std::binary_search(options_.mountPoints.begin(), options_.mountPoints.end(), platform::JoinPath(path, name));
    }

    // Another file system: a node with a placeholder child, made without asking it anything.
    std::unique_ptr<ui::ItemRecord> MountPointNode(const std::string& path, const char* name) const
    {
        auto node = MakeTreeNode(path, name, kind_);
        node->Icon = options_.icon;
        node->extra().Children.push_back(MakeTreeNode(node->fullPath(), ".", kind_));
        return node;
    }

    // A subdirectory to be read in full, as the reading of its parent found it.
    struct Descent {
        ui::ItemRecord* node;
        std::string path;
        int depth;
        dev_t device;
        ino_t inode;
    };

    void fail(const std::string& path, int err)
    {
        std::lock_guard lock(failuresMutex_);
        failures_.push_back({path, platform::ReturnCodeFromErrno(err, platform::ErrnoContext::Path)});
    }

    // Hands the directories found on and empties `descents`. One thread keeps them on its
    // stack. With the pool, each task reads a few: one while the pool has little queued, so that
    // every thread has work at once, up to kBatch when it has plenty, so that small directories
    // do not each pay a hand-over through the pool's lock.
    void schedule(std::vector<Descent>& descents)
    {
        if (!group_) {
            std::move(descents.begin(), descents.end(), std::back_inserter(stack_));
            descents.clear();
            return;
        }
        for (size_t i = 0; i < descents.size();) {
            const size_t take =
                queuedTasks_.load(std::memory_order_relaxed) < feedAtOnce_ ? 1 : std::min(kBatch, descents.size() - i);
            std::vector<Descent> batch(std::make_move_iterator(descents.begin() + ptrdiff_t(i)),
                                       std::make_move_iterator(descents.begin() + ptrdiff_t(i + take)));
            i += take;
            queuedTasks_.fetch_add(1, std::memory_order_relaxed);
            const bool queued = group_->submit([this, batch = std::move(batch)] {
                queuedTasks_.fetch_sub(1, std::memory_order_relaxed);
                std::vector<Descent> found;
                for (const Descent& d : batch) {
                    readBelow(d, found);
                    schedule(found);
                }
            });
            if (!queued) interrupted_ = true;  // the pool stops: the nodes stay unread
        }
        descents.clear();
    }

    // Reads the directory of `d` into its node; the subdirectories to enter land in `descents`.
    void readBelow(const Descent& d, std::vector<Descent>& descents)
    {
        const int fd = platform::ReleaseOrErrno(platform::OpenDirectory(d.path));
        mark();
        if (fd < 0) {
            if (!NoChildrenError(errno)) fail(d.path, errno);
            return;
        }
        // By path it may be another directory by now (renamed, replaced by a link): that one
        // is not this node's.
        struct stat st {};
        if (fstat(fd, &st) != 0 || st.st_dev != d.device || st.st_ino != d.inode) {
            close(fd);
            return;
        }
        ui::ItemRecordExtra& x = d.node->extra();
        x.ChildrenRead = read(fd, d.path, false, d.depth, {x.Children, x.FileCount, x.FileBytes}, &descents, true);
    }

    // Reads the directory open as `fd` (taken over) at `depth`. `probe`: stop at the first shown
    // subdirectory. Subdirectories the full scan enters land in `descents`, to be read after
    // this one is closed. `scannedDevice`: the directory is on the scanned file system, whose
    // source of DOS bits is known. False when the read failed (the failure is recorded).
    bool read(int fd, const std::string& path, bool probe, int depth, Level into, std::vector<Descent>* descents,
              bool scannedDevice)
    {
        DirectoryEntries dir(fd, probe);
        const int dirfd = dir.fd();
        bool sourceKnown = scannedDevice;
        platform::DosBitsSource source = scannedDevice ? scannedSource_ : platform::DosBitsSource::None;
        const bool counting = options_.directoryInfo && !probe;
        const auto attributes = [&](const char* name, const struct stat& st, bool dangling) {
            if (dangling) return platform::ReadAttributes(dirfd, name, st, platform::DosBitsSource::None);
            if (!sourceKnown) {
                source = platform::ProbeDosBitsSource(dirfd);
                sourceKnown = true;
            }
            return platform::ReadAttributes(dirfd, name, st, source);
        };
        for (;;) {
            errno = 0;
            const dirent64* e = dir.next();
            mark();
            if (!e) {
                if (errno == 0) return true;
                fail(path, errno);
                return false;
            }
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            const bool dotName = name[0] == '.';
            unsigned char type = e->d_type;
            // A dot name is hidden: never a node, and counted only where hidden entries are found.
            if (dotName && (!counting || (refused_ & platform::FILE_HIDDEN))) continue;
            // Without counting, only directories matter and the entry's type says enough.
            if (!counting && type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN) continue;
            if ((type == DT_DIR || type == DT_UNKNOWN) && isMountPoint(path, name)) {
                into.children.push_back(MountPointNode(path, name));
                if (probe) return true;
                continue;
            }

            if (counting && type == DT_REG) {
                // A file by its entry: its DOS bits only where they can keep it out, then its size
                // alone. Only the hidden and system bits are asked for, which the mode does not give.
                struct stat regular {};
                regular.st_mode = S_IFREG | S_IWUSR;
                if (refused_ && (attributes(name, regular, false) & refused_)) continue;
                struct statx sx {};
                if (statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_SIZE, &sx) != 0) {
                    if (NoChildrenError(errno)) continue;  // gone meanwhile
                    fail(path, errno);
                    return false;
                }
                mark();
                if (S_ISREG(sx.stx_mode)) {
                    if (!dotName) ++into.fileCount;
                    into.fileBytes += sx.stx_size;
                    continue;
                }
                // Replaced meanwhile: examined below as what it is now.
            }

            struct stat st {};
            if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (NoChildrenError(errno)) continue;  // gone meanwhile, or not searchable
                fail(path, errno);
                return false;
            }
            mark();
            // A link stands for its target, as in a listing; one whose target is missing or
            // loops is a file with the link's own data.
            bool linked = false, dangling = false;
            if (S_ISLNK(st.st_mode)) {
                struct stat target {};
                const bool found = fstatat(dirfd, name, &target, 0) == 0;
                mark();
                if (found) {
                    linked = S_ISDIR(target.st_mode);
                    st = target;
                } else {
                    dangling = true;
                }
            }
            if (!S_ISDIR(st.st_mode) || dotName) {
                // Only what a listing with the same search attributes finds counts.
                if (!counting || (refused_ && (attributes(name, st, dangling) & refused_))) continue;
                if (!dotName) ++into.fileCount;
                if (!S_ISDIR(st.st_mode)) into.fileBytes += uint64_t(st.st_size);
                continue;
            }
            const uint32_t attrs = attributes(name, st, false);
            if (attrs & refused_) continue;

            auto node = MakeTreeNode(path, name, kind_);
            node->Attributes = attrs;
            node->Icon = options_.icon;
            node->ModifiedSeconds = st.st_mtim.tv_sec;
            node->ModifiedNanoseconds = uint32_t(st.st_mtim.tv_nsec);
            if (linked) node->Type = platform::EntryType::Symlink;
            ui::ItemRecord* child = node.get();
            into.children.push_back(std::move(node));
            if (probe) return true;
            const bool onDevice = st.st_dev == device_;
            const bool descend = options_.directoryInfo && !linked && onDevice && depth < kMaxScanDepth;
            if (descend) {
                descents->push_back({child, child->fullPath(), depth + 1, st.st_dev, st.st_ino});
                // Handed on at once (this thread no longer touches the node), so that the
                // pool reads below a large directory while it is still being read.
                if (group_ && (descents->size() >= kBatch || queuedTasks_.load(std::memory_order_relaxed) < feedAtOnce_))
                    schedule(*descents);
            } else if (linkCountTells_ && onDevice && !linked && st.st_nlink == 2) {
                unprobed_.push_back(child->fullPath());
            } else {
                probeBelow(dirfd, name, *child, onDevice);
            }
        }
    }

public:
    // Whether the directory `path` holds a shown subdirectory (a look as for a placeholder).
    bool hasShownSubdirectory(const std::string& path)
    {
        const int fd = platform::ReleaseOrErrno(platform::OpenDirectory(path));
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0) {
            if (fd >= 0) close(fd);
            return false;
        }
        auto node = MakeTreeNode(path, ".", kind_);
        ui::ItemRecordExtra& x = node->extra();
        read(fd, path, true, 0, {x.Children, x.FileCount, x.FileBytes}, nullptr, st.st_dev == device_);
        return !x.Children.empty();
    }

private:
    // Gives `node` its first shown subdirectory, which makes it expandable.
    void probeBelow(int dirfd, const char* name, ui::ItemRecord& node, bool scannedDevice)
    {
        const int sub = platform::ReleaseOrErrno(platform::OpenSubdirectory(dirfd, name, node.fullPath()));
        mark();
        if (sub < 0) {
            if (!NoChildrenError(errno)) fail(node.fullPath(), errno);
            return;
        }
        ui::ItemRecordExtra& x = node.extra();
        read(sub, node.fullPath(), true, 0, {x.Children, x.FileCount, x.FileBytes}, nullptr, scannedDevice);
    }

    const TreeReadOptions& options_;
    uint16_t kind_;
    dev_t device_;
    uint32_t refused_;  // entries with these bits are not found
    platform::DosBitsSource scannedSource_;  // of the file system the scan stays on
    core::WorkerPool::Group* group_ = nullptr;  // the full scan's tasks, with a pool
    std::vector<Descent> stack_;                // the full scan's directories still to read, without
    static constexpr size_t kBatch = 16;        // directories per task at most
    size_t feedAtOnce_ = 0;                     // below this many queued tasks, one directory per task
    std::atomic<size_t> queuedTasks_{0};
    std::atomic<bool> interrupted_{false};
    bool linkCountTells_ = false;        // a link count of 2 tells a directory without subdirectories
    std::vector<std::string> unprobed_;  // nodes left unprobed for that reason
    std::mutex failuresMutex_;
    std::vector<TreeReadFailure> failures_;
    platform::CallProgress* progress_;  // of the watched call that reads, also from the helpers
};

}  // namespace

uint64_t DirectoryReads() { return directoryReads.load(std::memory_order_relaxed); }

std::unique_ptr<ui::ItemRecord> MakeDriveTreeRoot(const std::string& mountPoint, uint16_t driveKind, const QIcon& icon)
{
    auto node = std::make_unique<ui::ItemRecord>();
    node->setDisplayText(ui::DriveDisplayText(mountPoint));
    node->FileName = mountPoint;
    node->setFullPath(mountPoint);
    node->Icon = icon;
    node->ModifiedSeconds = ui::NoModificationTime;
    node->Attributes = ui::FileAttr::Directory;
    node->Type = platform::EntryType::Directory;
    node->Attr |= ui::Emphasis::ReadOnlyText;
    node->extra().DriveKind = driveKind;
    return node;
}

std::unique_ptr<ui::ItemRecord> MakeTreeNode(const std::string& parentPath, const std::string& name,
                                             uint16_t driveKind)
{
    auto node = std::make_unique<ui::ItemRecord>();
    node->setDisplayText(ui::TreeNodeDisplayText(name));
    node->FileName = name;
    node->setFullPath(platform::JoinPath(parentPath, name.c_str()));
    node->Attributes = ui::FileAttr::Directory;
    node->Type = platform::EntryType::Directory;
    node->extra().DriveKind = driveKind;
    return node;
}

TreeRead ReadSubdirectories(const std::string& path, uint16_t driveKind, const TreeReadOptions& options)
{
    TreeRead out;
    const int fd = platform::ReleaseOrErrno(platform::OpenDirectory(path));
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        out.rc = platform::ReturnCodeFromErrno(errno, platform::ErrnoContext::Path);
        if (fd >= 0) close(fd);
        return out;
    }
    // One file system has one source of DOS bits: asked once for all the directories scanned.
    Reader reader(options, driveKind, st.st_dev, platform::ProbeDosBitsSource(fd));
    reader.readTree(fd, path, out);
    return out;
}

namespace {

// `read` on a thread of its own, waited for here within the drive time limit; `notReady` when
// it does not end in time or `abandon` says so. The thread holds only the shared answer and
// what `read` captures.
template <class Result, class Read>
Result RunWatched(Read read, Result notReady, const std::function<bool()>& abandon)
{
    struct Answer {
        std::mutex mutex;
        Result result;  // under mutex
    };
    auto answer = std::make_shared<Answer>();
    const auto call = platform::WatchedCall::start([answer, read = std::move(read)] {
        Result result = read();
        std::lock_guard lock(answer->mutex);
        answer->result = std::move(result);
    });
    if (call->wait(platform::DriveTimeLimit(), abandon) != platform::WatchedCall::Outcome::Done) return notReady;
    std::lock_guard lock(answer->mutex);
    return std::move(answer->result);
}

}  // namespace


std::vector<std::string> FindLinkedSubdirectories(const std::vector<std::string>& paths, uint16_t driveKind,
                                                  const TreeReadOptions& options)
{
    std::vector<std::string> found;
    if (paths.empty()) return found;
    const int fd = platform::ReleaseOrErrno(platform::OpenDirectory(paths.front()));
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0) {
        Reader reader(options, driveKind, st.st_dev, platform::ProbeDosBitsSource(fd));
        for (const std::string& path : paths)
            if (reader.hasShownSubdirectory(path)) found.push_back(path);
    }
    if (fd >= 0) close(fd);
    return found;
}

TreeRead ReadSubdirectoriesWatched(const std::string& path, uint16_t driveKind, const TreeReadOptions& options,
                                   const std::function<bool()>& abandon)
{
    TreeRead notReady;
    notReady.rc = platform::ERROR_NOT_READY;
    return RunWatched([path, driveKind, options] { return ReadSubdirectories(path, driveKind, options); },
                      std::move(notReady), abandon);
}

NodeRead ReadNewNode(const std::string& path, uint16_t driveKind, const TreeReadOptions& options)
{
    NodeRead out;
    const std::string stripped = platform::StripTrailingSlashes(path);
    const std::string name = platform::LastComponent(stripped);
    if (name.empty() || name[0] == '.') return out;
    // The entry as the reader of the parent finds it: a directory (or a link to one) whose
    // hidden and system bits the search attributes accept.
    const uint32_t mask = (options.searchAttributes & (platform::FILE_HIDDEN | platform::FILE_SYSTEM)) |
                          platform::FILE_DIRECTORY | platform::MUST_HAVE_DIRECTORY;
    const platform::Result<platform::DirEntry> found = platform::ReadDirectoryEntry(stripped, mask);
    if (!found) return out;
    const platform::DirEntry& entry = *found;
    out.node = MakeTreeNode(platform::ParentDirectory(stripped), name, driveKind);
    ui::ItemRecord& node = *out.node;
    node.Attributes = entry.attributes;
    node.Icon = options.icon;
    node.ModifiedSeconds = entry.mtimeSeconds;
    node.ModifiedNanoseconds = entry.mtimeNanoseconds;
    if (entry.isSymlink()) node.Type = platform::EntryType::Symlink;
    TreeRead read = ReadSubdirectories(stripped, driveKind, options);
    out.rc = read.rc;
    out.failures = std::move(read.failures);
    // One that may not be searched simply has no children, as when it is expanded.
    ui::ItemRecordExtra& x = node.extra();
    x.Children = std::move(read.children);
    x.ChildrenRead = true;
    x.FileCount = read.fileCount;
    x.FileBytes = read.fileBytes;
    return out;
}

NodeRead ReadNewNodeWatched(const std::string& path, uint16_t driveKind, const TreeReadOptions& options,
                            const std::function<bool()>& abandon)
{
    NodeRead notReady;
    notReady.rc = platform::ERROR_NOT_READY;
    return RunWatched([path, driveKind, options] { return ReadNewNode(path, driveKind, options); }, std::move(notReady),
                      abandon);
}

bool SameDriveFilter(const ui::ItemRecord& record, const ui::ItemRecord* root)
{
    const ui::ItemRecord* top = &record;
    while (top->ParentRecord) top = top->ParentRecord;
    return root && top == root;
}

}  // namespace files
