#include "viewer/FindWalk.h"

#include "platform/DirectorySearch.h"
#include "platform/DirentBatch.h"
#include "platform/FileAttributes.h"
#include "platform/PathText.h"
#include "platform/Wildcard.h"
#include "ui/WindowText.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace viewer {
namespace {

constexpr size_t kDentsBuffer = 64 * 1024;
// Beyond a few readers the directory reads contend in the kernel more than they gain.
constexpr unsigned kMostReaders = 8;

unsigned ReaderCount(unsigned asked)
{
    if (asked) return asked;
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMostReaders);
}

// One directory of the walk. A reader fills `children` and `matches`, then sets `read`;
// from then on only the delivering thread touches the node.
struct Node {
    std::string path;  // ends with '/'
    std::vector<std::unique_ptr<Node>> children;
    std::vector<platform::DirEntry> matches;
    std::vector<std::unique_ptr<ui::ItemRecord>> records;  // the matches made records
    bool read = false;  // under Walk::mutex_
};

bool DotOrDotDot(const char* name) { return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])); }

// Reads `node`'s directory: the subdirectories to walk, in directory order, and the matches.
// The walk never leaves the root's file system, so where its DOS bits live is asked once.
void ReadNode(Node& node, dev_t device, platform::DosBitsSource source, const FindRequest& request,
              const std::atomic<bool>& stopping, std::vector<char>& buffer)
{
    const platform::Result<platform::UniqueFd> dir = platform::OpenDirectory(node.path);
    if (!dir) return;
    std::vector<std::string> subdirectories;
    platform::DirentBatch batch(dir->get(), buffer.data(), buffer.size());
    for (;;) {
        if (stopping.load(std::memory_order_relaxed)) return;
        if (!batch.fill().value_or(false)) break;
        while (const dirent64* d = batch.next()) {
            const char* name = d->d_name;
            if (DotOrDotDot(name)) continue;
            unsigned char type = d->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(dir->get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = IFTODT(st.st_mode);
            }
            const size_t length = std::strlen(name);
            if (type == DT_DIR) {
                subdirectories.emplace_back(name, length);
                continue;
            }
            if (!platform::WildcardMatch(request.mask, std::string_view(name, length))) continue;
            platform::DirEntry entry;
            if (platform::ExamineEntry(dir->get(), name, length, request.attributes, source, entry))
                node.matches.push_back(std::move(entry));
        }
    }
    for (const std::string& name : subdirectories) {
        struct stat st {};
        // A mount point shows the mounted file system's device: another drive, not entered.
        if (::fstatat(dir->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_dev != device)
            continue;
        // A hidden directory (a dot name or the DOS bit) or a system one is searched when
        // such files are.
        const uint32_t kept = (platform::FILE_HIDDEN | platform::FILE_SYSTEM) & ~request.attributes;
        if (platform::ReadAttributes(dir->get(), name.c_str(), st, source) & kept) continue;
        auto child = std::make_unique<Node>();
        child->path = node.path + name + '/';
        node.children.push_back(std::move(child));
    }
    if (request.makeRecords && !node.matches.empty()) {
        node.records = MakeFoundRecords(node.path, std::move(node.matches));
        node.matches.clear();
    }
}

// The walk of one root: readers take directories from a stack (the next in walk order on
// top, so they read roughly in the order the matches are handed on), the calling thread
// follows the walk's order and hands each directory on once it and everything below it are read.
class RootWalk {
public:
    RootWalk(const FindRequest& request, const FindCallbacks& callbacks, dev_t device, platform::DosBitsSource source)
        : request_(request), callbacks_(callbacks), device_(device), source_(source)
    {
    }

    bool run(const std::string& root)
    {
        auto top = std::make_unique<Node>();
        top->path = platform::WithTrailingSlash(root);
        pending_.push_back(top.get());
        std::vector<std::thread> readers;
        for (unsigned i = 0, n = ReaderCount(request_.readers); i < n; ++i) readers.emplace_back([this] { read(); });
        const bool completed = deliver(top.get());
        // However recent the last report, the walk ends on the last directory it searched.
        if (completed) reportSearched(/*force=*/true);
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        stopping_.store(true);
        work_.notify_all();
        for (std::thread& t : readers) t.join();
        return completed;
    }

private:
    bool stopRequested() const { return callbacks_.stop && callbacks_.stop(); }

    void read()
    {
        std::vector<char> buffer(kDentsBuffer);
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return finished_ || !pending_.empty(); });
            if (finished_) return;
            Node* node = pending_.back();
            pending_.pop_back();
            searching_ = node->path;
            lock.unlock();
            ReadNode(*node, device_, source_, request_, stopping_, buffer);
            lock.lock();
            node->read = true;
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending_.push_back(it->get());
            if (!node->children.empty()) work_.notify_all();
            read_.notify_one();
        }
    }

    // Waits until `node` is read; false when the walk is to stop.
    bool awaitRead(Node* node)
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (node->read) return true;
            lock.unlock();
            reportSearched();
            if (stopRequested()) return false;
            lock.lock();
            if (!node->read) read_.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    void reportSearched(bool force = false)
    {
        if (!callbacks_.searched) return;
        const auto now = std::chrono::steady_clock::now();
        if (!force && lastSearched_ && now - *lastSearched_ < callbacks_.searchedEvery) return;
        std::string directory;
        {
            std::lock_guard lock(mutex_);
            directory = searching_;
        }
        if (directory.empty()) return;  // no reader has begun yet
        lastSearched_ = now;
        callbacks_.searched(directory);
    }

    bool deliver(Node* top)
    {
        // The path from the root to the node handed on next, with the next child of each.
        struct Step {
            Node* node;
            size_t next;
        };
        std::vector<Step> path{{top, 0}};
        while (!path.empty()) {
            Node* node = path.back().node;
            if (!awaitRead(node)) return false;
            if (path.back().next < node->children.size()) {
                Node* child = node->children[path.back().next++].get();
                path.push_back({child, 0});
                continue;
            }
            reportSearched();
            if (stopRequested()) return false;
            if ((!node->matches.empty() || !node->records.empty()) && callbacks_.found)
                callbacks_.found(FoundFiles{node->path, std::move(node->matches), std::move(node->records)});
            path.pop_back();
            // Handed on with everything below it: its memory goes now.
            if (!path.empty()) path.back().node->children[path.back().next - 1].reset();
        }
        return true;
    }

    const FindRequest& request_;
    const FindCallbacks& callbacks_;
    const dev_t device_;
    const platform::DosBitsSource source_;
    std::mutex mutex_;
    std::condition_variable work_;  // readers: a directory to read, or the end
    std::condition_variable read_;  // the delivering thread: a directory was read
    std::vector<Node*> pending_;    // under mutex_
    bool finished_ = false;         // under mutex_
    std::string searching_;         // under mutex_: the directory a reader took last
    std::atomic<bool> stopping_{false};
    // Empty until the first report: a clock value would stand for "long ago" only on a machine up long enough.
    std::optional<std::chrono::steady_clock::time_point> lastSearched_;
};

}  // namespace

std::vector<std::unique_ptr<ui::ItemRecord>> MakeFoundRecords(const std::string& directory,
                                                              std::vector<platform::DirEntry>&& entries)
{
    const ui::SharedPath shared = ui::ListingDirectory(directory);
    std::vector<std::unique_ptr<ui::ItemRecord>> records;
    records.reserve(entries.size());
    for (platform::DirEntry& entry : entries) {
        std::unique_ptr<ui::ItemRecord> record = ui::MakeFileRecord(shared, std::move(entry));
        record->setDisplayText(ui::ShownName(record->fullPath()));
        records.push_back(std::move(record));
    }
    return records;
}

bool FindFiles(const FindRequest& request, const FindCallbacks& callbacks)
{
    for (const std::string& root : request.roots) {
        if (callbacks.stop && callbacks.stop()) return false;
        const platform::Result<platform::UniqueFd> top = platform::OpenDirectory(root);
        struct stat st {};
        if (!top || ::fstat(top->get(), &st) != 0) continue;
        RootWalk walk(request, callbacks, st.st_dev, platform::ProbeDosBitsSource(top->get()));
        if (!walk.run(root)) return false;
    }
    return true;
}

}  // namespace viewer
