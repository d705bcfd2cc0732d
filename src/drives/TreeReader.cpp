#include "drives/TreeReader.h"
#include "platform/PathText.h"

#include "core/WorkerPool.h"
#include "platform/DirectorySearch.h"
#include "platform/DriveSpace.h"
#include "platform/FileAttributes.h"
#include "platform/ReturnCodes.h"
#include "platform/WatchedCall.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace drives {

namespace {

std::atomic<uint64_t> directoryReads{0};

// Deeper than this the full scan stops descending; such nodes are read when expanded.
constexpr int kMaxScanDepth = 256;

struct Dir {
    DIR* d = nullptr;
    explicit Dir(int fd)
    {
        if (fd < 0) return;
        d = fdopendir(fd);
        if (!d) close(fd);
        else directoryReads.fetch_add(1, std::memory_order_relaxed);
    }
    ~Dir()
    {
        if (d) closedir(d);
    }
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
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

// The full scan reads a directory to its end and closes it before it enters any subdirectory,
// so a walk holds at most two directories open per thread (one being read and the one probed
// for a placeholder) however deep the tree is. Each directory read is one task; a task fills
// only its own node.
class Reader {
public:
    Reader(const TreeReadOptions& options, uint16_t driveKind, dev_t device)
        : options_(options), kind_(driveKind), device_(device),
          refused_((platform::FILE_HIDDEN | platform::FILE_SYSTEM) & ~options.searchAttributes),
          progress_(platform::ThreadProgress())
    {
    }

    // Reads the directory `path`, open as `fd` (taken over), and with directoryInfo every
    // directory below it that the scan enters.
    void readTree(int fd, const std::string& path, TreeRead& out)
    {
        std::vector<Descent> descents;
        read(fd, path, false, 0, {out.children, out.fileCount, out.fileBytes}, &descents);
        if (!descents.empty()) {
            if (options_.pool) {
                core::WorkerPool::Group group(*options_.pool);
                group_ = &group;
                schedule(std::move(descents));
                if (!group.wait()) interrupted_ = true;
                group_ = nullptr;
            } else {
                schedule(std::move(descents));
                while (!stack_.empty()) {
                    Descent d = std::move(stack_.back());
                    stack_.pop_back();
                    readBelow(d);
                }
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

    void schedule(std::vector<Descent>&& descents)
    {
        for (Descent& d : descents) {
            if (!group_) {
                stack_.push_back(std::move(d));
            } else if (!group_->submit([this, d = std::move(d)] { readBelow(d); })) {
                interrupted_ = true;  // the pool stops: the node stays unread
            }
        }
    }

    void readBelow(const Descent& d)
    {
        const int fd = platform::OpenDirectory(d.path);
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
        std::vector<Descent> descents;
        x.ChildrenRead = read(fd, d.path, false, d.depth, {x.Children, x.FileCount, x.FileBytes}, &descents);
        schedule(std::move(descents));
    }

    // Reads the directory open as `fd` (taken over) at `depth`. `probe`: stop at the first shown
    // subdirectory. Subdirectories the full scan enters land in `descents`, to be read after
    // this one is closed. False when the read failed (the failure is recorded).
    bool read(int fd, const std::string& path, bool probe, int depth, Level into, std::vector<Descent>* descents)
    {
        Dir dir(fd);
        if (!dir.d) {
            fail(path, errno);
            return false;
        }
        const int dirfd = ::dirfd(dir.d);
        bool sourceKnown = false;
        platform::DosBitsSource source = platform::DosBitsSource::None;
        const bool counting = options_.directoryInfo && !probe;
        for (;;) {
            errno = 0;
            const dirent* e = readdir(dir.d);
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

            struct stat st {};
            if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (NoChildrenError(errno)) continue;  // gone meanwhile, or not searchable
                fail(path, errno);
                return false;
            }
            mark();
            bool linked = false;
            if (S_ISLNK(st.st_mode)) {
                struct stat target {};
                const bool found = fstatat(dirfd, name, &target, 0) == 0;
                mark();
                if (found && S_ISDIR(target.st_mode)) {
                    linked = true;
                    st = target;
                }
            }
            const auto attributes = [&] {
                if (!sourceKnown) {
                    source = platform::ProbeDosBitsSource(dirfd);
                    sourceKnown = true;
                }
                return platform::ReadAttributes(dirfd, name, st, source);
            };
            if (!S_ISDIR(st.st_mode) || dotName) {
                // Only what a listing with the same search attributes finds counts.
                if (!counting || (refused_ && (attributes() & refused_))) continue;
                if (!dotName) ++into.fileCount;
                if (!S_ISDIR(st.st_mode)) into.fileBytes += uint64_t(st.st_size);
                continue;
            }
            const uint32_t attrs = attributes();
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
            const bool descend = options_.directoryInfo && !linked && st.st_dev == device_ && depth < kMaxScanDepth;
            if (descend) {
                descents->push_back({child, child->fullPath(), depth + 1, st.st_dev, st.st_ino});
            } else {
                probeBelow(dirfd, name, *child);
            }
        }
    }

    // Gives `node` its first shown subdirectory, which makes it expandable.
    void probeBelow(int dirfd, const char* name, ui::ItemRecord& node)
    {
        const int sub = platform::OpenSubdirectory(dirfd, name, node.fullPath());
        mark();
        if (sub < 0) {
            if (!NoChildrenError(errno)) fail(node.fullPath(), errno);
            return;
        }
        ui::ItemRecordExtra& x = node.extra();
        read(sub, node.fullPath(), true, 0, {x.Children, x.FileCount, x.FileBytes}, nullptr);
    }

    const TreeReadOptions& options_;
    uint16_t kind_;
    dev_t device_;
    uint32_t refused_;  // entries with these bits are not found
    core::WorkerPool::Group* group_ = nullptr;  // the full scan's tasks, with a pool
    std::vector<Descent> stack_;                // the full scan's directories still to read, without
    std::atomic<bool> interrupted_{false};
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
    const int fd = platform::OpenDirectory(path);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        out.rc = platform::ReturnCodeFromErrno(errno, platform::ErrnoContext::Path);
        if (fd >= 0) close(fd);
        return out;
    }
    Reader reader(options, driveKind, st.st_dev);
    reader.readTree(fd, path, out);
    return out;
}

TreeRead ReadSubdirectoriesWatched(const std::string& path, uint16_t driveKind, const TreeReadOptions& options,
                                   const std::function<bool()>& abandon)
{
    // The thread holds only this shared answer and its own copy of the options.
    struct Answer {
        std::mutex mutex;
        TreeRead read;  // under mutex
    };
    auto answer = std::make_shared<Answer>();
    const auto call = platform::WatchedCall::start([answer, path, driveKind, options] {
        TreeRead read = ReadSubdirectories(path, driveKind, options);
        std::lock_guard lock(answer->mutex);
        answer->read = std::move(read);
    });
    TreeRead out;
    if (call->wait(platform::DriveTimeLimit(), abandon) != platform::WatchedCall::Outcome::Done) {
        out.rc = platform::ERROR_NOT_READY;
        return out;
    }
    std::lock_guard lock(answer->mutex);
    return std::move(answer->read);
}

}  // namespace drives
