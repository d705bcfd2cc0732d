#include "drives/TreeReader.h"

#include "platform/DirectorySearch.h"
#include "platform/FileAttributes.h"
#include "platform/ReturnCodes.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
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
        : options_(options), kind_(driveKind), device_(device)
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
        while (const dirent* e = readdir(dir.d)) {
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            const bool dotName = name[0] == '.';
            unsigned char type = e->d_type;
            // Without counting, only directories matter and the entry's type says enough.
            if (!counting && (dotName || (type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN))) continue;

            struct stat st {};
            if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
            bool linked = false;
            if (S_ISLNK(st.st_mode)) {
                struct stat target {};
                if (fstatat(dirfd, name, &target, 0) == 0 && S_ISDIR(target.st_mode)) {
                    linked = true;
                    st = target;
                }
            }
            if (!S_ISDIR(st.st_mode) || dotName) {
                if (counting) {
                    if (!dotName) ++fileCount;
                    if (!S_ISDIR(st.st_mode)) fileBytes += uint64_t(st.st_size);
                }
                continue;
            }
            if (!sourceKnown) {
                source = platform::ProbeDosBitsSource(dirfd);
                sourceKnown = true;
            }
            const uint32_t attrs = platform::ReadAttributes(dirfd, name, st, source);
            const uint32_t refused = (platform::FILE_HIDDEN | platform::FILE_SYSTEM) & ~options_.searchAttributes;
            if (attrs & refused) continue;

            auto node = MakeTreeNode(path, name, kind_);
            node->Attributes = attrs;
            node->Icon = options_.icon;
            SetDateTime(*node, st.st_mtim.tv_sec);
            if (probe) {
                children.push_back(std::move(node));
                return;
            }
            const int sub = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (sub >= 0) {
                const bool descend = options_.directoryInfo && !linked && st.st_dev == device_ && depth < kMaxScanDepth;
                ui::ItemRecordExtra& x = node->extra();
                read(sub, node->fullPath(), !descend, depth + 1, x.Children, x.FileCount, x.FileBytes);
                x.ChildrenRead = descend;
            }
            children.push_back(std::move(node));
        }
    }

private:
    const TreeReadOptions& options_;
    uint16_t kind_;
    dev_t device_;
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

}  // namespace drives
