#include "drives/TreeReader.h"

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
#include <system_error>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace drives {

namespace {

std::atomic<uint64_t> directoryReads{0};

// Deeper than this the full scan stops descending; such nodes are read when expanded.
constexpr int kMaxScanDepth = 256;
// Threads of the full scan ("Display Directory Info").
constexpr size_t kMaxScanThreads = 8;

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

std::string JoinPath(const std::string& directory, const char* name)
{
    std::string full;
    full.reserve(directory.size() + 1 + std::char_traits<char>::length(name));
    full = directory;
    if (full.empty() || full.back() != '/') full += '/';
    full += name;
    return full;
}

void SetDateTime(ui::ItemRecord& node, time_t t)
{
    struct tm tm {};
    if (!localtime_r(&t, &tm)) return;
    node.Date = {uint8_t(tm.tm_mday), uint8_t(tm.tm_mon + 1), uint16_t(tm.tm_year + 1900)};
    node.Time = {uint8_t(tm.tm_hour), uint8_t(tm.tm_min), uint8_t(tm.tm_sec)};
}

class Reader {
public:
    Reader(const TreeReadOptions& options, uint16_t driveKind, dev_t device)
        : options_(options), kind_(driveKind), device_(device),
          refused_((platform::FILE_HIDDEN | platform::FILE_SYSTEM) & ~options.searchAttributes),
          progress_(platform::ThreadProgress())
    {
    }

    // Reads the directory open as `fd` (taken over). `probe`: stop at the first shown
    // subdirectory. Counts land in fileCount/fileBytes.
    void read(int fd, const std::string& path, bool probe, int depth,
              std::vector<std::unique_ptr<ui::ItemRecord>>& children, uint32_t& fileCount, uint64_t& fileBytes)
    {
        Dir dir(fd);
        if (!dir.d) return;
        const int dirfd = ::dirfd(dir.d);
        bool sourceKnown = false;
        platform::DosBitsSource source = platform::DosBitsSource::None;
        const bool counting = options_.directoryInfo && !probe;
        std::vector<Subtree> subtrees;
        while (const dirent* e = readdir(dir.d)) {
            mark();
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            const bool dotName = name[0] == '.';
            unsigned char type = e->d_type;
            // A dot name is hidden: never a node, and counted only where hidden entries are found.
            if (dotName && (!counting || (refused_ & platform::FILE_HIDDEN))) continue;
            // Without counting, only directories matter and the entry's type says enough.
            if (!counting && type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN) continue;
            if ((type == DT_DIR || type == DT_UNKNOWN) && isMountPoint(path, name)) {
                children.push_back(MountPointNode(path, name));
                if (probe) return;
                continue;
            }

            struct stat st {};
            if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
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
                if (!dotName) ++fileCount;
                if (!S_ISDIR(st.st_mode)) fileBytes += uint64_t(st.st_size);
                continue;
            }
            const uint32_t attrs = attributes();
            if (attrs & refused_) continue;

            auto node = MakeTreeNode(path, name, kind_);
            node->Attributes = attrs;
            node->Icon = options_.icon;
            SetDateTime(*node, st.st_mtim.tv_sec);
            if (probe) {
                children.push_back(std::move(node));
                return;
            }
            const bool descend = options_.directoryInfo && !linked && st.st_dev == device_ && depth < kMaxScanDepth;
            if (counting && depth == 0) {
                subtrees.push_back({node.get(), name, descend});
            } else {
                readBelow(dirfd, {node.get(), name, descend}, depth);
            }
            children.push_back(std::move(node));
        }
        if (!subtrees.empty()) readSubtrees(dirfd, subtrees, depth);
    }

private:
    void mark() { platform::MarkProgressSampled(progress_); }

    bool isMountPoint(const std::string& path, const char* name) const
    {
        if (options_.mountPoints.empty()) return false;
        return std::binary_search(options_.mountPoints.begin(), options_.mountPoints.end(), JoinPath(path, name));
    }

    // Another file system: a node with a placeholder child, made without asking it anything.
    std::unique_ptr<ui::ItemRecord> MountPointNode(const std::string& path, const char* name) const
    {
        auto node = MakeTreeNode(path, name, kind_);
        node->Icon = options_.icon;
        node->extra().Children.push_back(MakeTreeNode(node->fullPath(), ".", kind_));
        return node;
    }

    struct Subtree {
        ui::ItemRecord* node;
        std::string name;  // in the directory being read
        bool descend;      // the whole subtree, else its first subdirectory only
    };

    void readBelow(int dirfd, const Subtree& s, int depth)
    {
        const int sub = platform::OpenSubdirectory(dirfd, s.name.c_str(), s.node->fullPath());
        mark();
        if (sub < 0) return;
        ui::ItemRecordExtra& x = s.node->extra();
        read(sub, s.node->fullPath(), !s.descend, depth + 1, x.Children, x.FileCount, x.FileBytes);
        x.ChildrenRead = s.descend;
    }

    // The full scan's per-entry system calls dominate and the subtrees are independent: a few
    // threads take them one at a time. Each fills only its own nodes.
    void readSubtrees(int dirfd, const std::vector<Subtree>& subtrees, int depth)
    {
        std::atomic<size_t> next{0};
        const auto work = [&] {
            for (size_t i = next++; i < subtrees.size(); i = next++) readBelow(dirfd, subtrees[i], depth);
        };
        const size_t threads =
            std::min<size_t>({kMaxScanThreads, subtrees.size(), std::max(1u, std::thread::hardware_concurrency())});
        std::vector<std::thread> helpers;
        for (size_t t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // fewer helpers; this thread still reads whatever is left
            }
        }
        work();
        for (std::thread& h : helpers) h.join();
    }

    const TreeReadOptions& options_;
    uint16_t kind_;
    dev_t device_;
    uint32_t refused_;  // entries with these bits are not found
    platform::CallProgress* progress_;  // of the watched call that reads, also from the helpers
};

}  // namespace

uint64_t DirectoryReads() { return directoryReads.load(std::memory_order_relaxed); }

std::unique_ptr<ui::ItemRecord> MakeTreeNode(const std::string& parentPath, const std::string& name,
                                             uint16_t driveKind)
{
    auto node = std::make_unique<ui::ItemRecord>();
    node->setDisplayText(ui::TreeNodeDisplayText(name));
    node->FileName = name;
    node->setFullPath(JoinPath(parentPath, name.c_str()));
    node->Attributes = ui::FileAttr::Directory;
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
    reader.read(fd, path, false, 0, out.children, out.fileCount, out.fileBytes);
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
