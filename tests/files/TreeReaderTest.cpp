// The full tree scan ("Display Directory Info") on real trees: spread over the worker pool it
// finds exactly what one thread finds, whatever the tree's shape; it holds few directories
// open however deep it goes; a directory it fails to read is reported, not counted short; and
// its counts are those of a listing of each directory with the same search attributes.
#include "core/WorkerPool.h"
#include "files/TreeReader.h"
#include "fixtures/RemoveTree.h"
#include "platform/DirectoryLinks.h"
#include "platform/DirectorySearch.h"
#include "platform/FileAttributes.h"
#include "platform/ReturnCodes.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <set>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using ui::ItemRecord;

namespace {

void MakeDir(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

void MakeFile(const std::string& path, size_t bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    const std::string data(bytes, 'x');
    ASSERT_EQ(write(fd, data.data(), data.size()), ssize_t(bytes));
    close(fd);
}

// Lowers the soft limit of open descriptors for the scope.
class ScopedFileLimit {
public:
    explicit ScopedFileLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        ok_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~ScopedFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};

// Run as root, the scope acts as "nobody", for whom permissions count (all threads change).
class ScopedUnprivileged {
public:
    ScopedUnprivileged() : wasRoot_(geteuid() == 0)
    {
        if (wasRoot_) ok_ = seteuid(65534) == 0;
    }
    ~ScopedUnprivileged()
    {
        if (wasRoot_ && ok_ && seteuid(0) != 0) std::abort();
    }
    bool ok() const { return !wasRoot_ || ok_; }

private:
    bool wasRoot_;
    bool ok_ = true;
};

// Every node in container order, depth first, with all that the scan found for it.
void Flatten(const std::vector<std::unique_ptr<ItemRecord>>& level, std::vector<std::string>& out)
{
    for (const auto& r : level) {
        const ui::ItemRecordExtra& x = r->extraOrEmpty();
        out.push_back(r->fullPath() + " attrs=" + std::to_string(r->Attributes) + " date=" +
                      std::to_string(r->date().year) + "-" + std::to_string(r->date().month) + "-" + std::to_string(r->date().day) +
                      " time=" + std::to_string(r->time().hours) + ":" + std::to_string(r->time().minutes) + ":" +
                      std::to_string(r->time().seconds) + " files=" + std::to_string(x.FileCount) +
                      " bytes=" + std::to_string(x.FileBytes) + " read=" + std::to_string(x.ChildrenRead) +
                      " children=" + std::to_string(x.Children.size()));
        Flatten(x.Children, out);
    }
}

uint64_t CountedFiles(const std::vector<std::unique_ptr<ItemRecord>>& level)
{
    uint64_t n = 0;
    for (const auto& r : level) n += r->extraOrEmpty().FileCount + CountedFiles(r->children());
    return n;
}

struct Scan {
    files::TreeRead read;
    std::vector<std::string> nodes;
};

Scan ScanTree(const std::string& root, uint32_t searchAttributes, core::WorkerPool* pool)
{
    files::TreeReadOptions options;
    options.directoryInfo = true;
    options.searchAttributes = searchAttributes;
    options.pool = pool;
    Scan s;
    s.read = files::ReadSubdirectories(root, ui::DriveKinds::Fixed, options);
    s.nodes.push_back("root files=" + std::to_string(s.read.fileCount) + " bytes=" + std::to_string(s.read.fileBytes));
    Flatten(s.read.children, s.nodes);
    return s;
}

// The lowest descriptor number that a new open would get.
int LowestFreeDescriptor()
{
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(fd);
    return fd;
}

struct TreeReaderTest : ::testing::Test {
    QTemporaryDir dir;
    std::string root;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = QFile::encodeName(dir.path()).toStdString();
        chmod(root.c_str(), 0755);  // readable by the unprivileged user of some cases
    }
    void TearDown() override { fixtures::RemoveTree(root); }
};

constexpr int kChainDepth = 300;
constexpr int kScanDepth = 256;  // directories below this depth are read when expanded

}  // namespace

TEST_F(TreeReaderTest, PoolFindsWhatOneThreadFindsOnEveryShape)
{
    struct Shape {
        const char* name;
        // Builds the tree below the root and returns the number of files the scan is to count.
        std::function<uint64_t(const std::string&)> build;
        uint32_t searchAttributes = 0;
        rlim_t fileLimit = 0;  // lowered for the scans when set
        bool unprivileged = false;
    };
    const Shape shapes[] = {
        {"deep chain", [](const std::string& r) {
             std::string p = r;
             for (int i = 0; i < kChainDepth; ++i) {
                 p += "/d";
                 MakeDir(p);
                 MakeFile(p + "/f", 1);
             }
             return uint64_t(kScanDepth);
         }, 0, 64},
        {"odd names in paths longer than PATH_MAX", [](const std::string& r) {
             // 30 levels of 200-byte names with a blank, a newline and a byte that is not UTF-8,
             // each with one file: made level by level, the whole path being too long for a call.
             const std::string name = "caf\xe9 \n" + std::string(194, 'n');
             int fd = open(r.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
             for (int i = 0; i < 30 && fd >= 0; ++i) {
                 EXPECT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
                 const int sub = openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                 close(fd);
                 fd = sub;
                 const int file = openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                 EXPECT_GE(file, 0);
                 close(file);
             }
             close(fd);
             return uint64_t(30);
         }},
        {"one huge subtree", [](const std::string& r) {
             MakeDir(r + "/big");
             for (int i = 0; i < 60; ++i) {
                 const std::string s = r + "/big/s" + std::to_string(i);
                 MakeDir(s);
                 for (int j = 0; j < 10; ++j) {
                     const std::string t = s + "/t" + std::to_string(j);
                     MakeDir(t);
                     for (int k = 0; k < 3; ++k) MakeFile(t + "/f" + std::to_string(k), size_t(k));
                 }
             }
             for (int i = 0; i < 4; ++i) {
                 MakeDir(r + "/small" + std::to_string(i));
                 MakeFile(r + "/small" + std::to_string(i) + "/f", 5);
             }
             return uint64_t(60 * 10 * 3 + 4);
         }},
        {"many small subtrees", [](const std::string& r) {
             for (int i = 0; i < 150; ++i) {
                 const std::string t = r + "/top" + std::to_string(i);
                 MakeDir(t);
                 MakeDir(t + "/sub");
                 MakeFile(t + "/a", 1);
                 MakeFile(t + "/b", 2);
                 MakeFile(t + "/sub/c", 3);
             }
             return uint64_t(150 * 3);
         }},
        {"unreadable directories", [](const std::string& r) {
             MakeDir(r + "/open");
             MakeFile(r + "/open/f", 1);
             MakeDir(r + "/locked");
             MakeDir(r + "/locked/inner");
             MakeFile(r + "/locked/f", 1);
             MakeDir(r + "/noexec");  // listable, but its entries cannot be examined
             MakeDir(r + "/noexec/inner");
             MakeFile(r + "/noexec/f", 1);
             chmod((r + "/locked").c_str(), 0);
             chmod((r + "/noexec").c_str(), 0644);
             return uint64_t(1);
         }, 0, 0, true},
        {"symbolic link loops", [](const std::string& r) {
             MakeDir(r + "/a");
             MakeDir(r + "/a/b");
             MakeFile(r + "/a/b/f", 1);
             EXPECT_EQ(symlink("../..", (r + "/a/b/up").c_str()), 0);  // a directory: a node, not entered
             EXPECT_EQ(symlink("a", (r + "/toa").c_str()), 0);
             EXPECT_EQ(symlink("self", (r + "/self").c_str()), 0);  // loops: a file
             EXPECT_EQ(symlink("nowhere", (r + "/dangling").c_str()), 0);  // a file
             return uint64_t(3);
         }},
        {"files the search attributes exclude", [](const std::string& r) {
             MakeDir(r + "/x");
             MakeFile(r + "/x/plain", 1);
             MakeFile(r + "/x/.dot", 2);
             MakeDir(r + "/x/.dotdir");
             MakeFile(r + "/x/.dotdir/f", 3);
             MakeFile(r + "/x/doshidden", 4);
             MakeDir(r + "/x/dossystem");
             MakeFile(r + "/x/dossystem/f", 5);
             const bool bits = platform::WriteAttributes(r + "/x/doshidden", platform::FILE_HIDDEN) == platform::NO_ERROR &&
                               platform::WriteAttributes(r + "/x/dossystem", platform::FILE_SYSTEM) == platform::NO_ERROR;
             return uint64_t(bits ? 1 : 3);
         }},
    };
    core::WorkerPool pool(8);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const std::string r = root + "/" + std::to_string(&shape - shapes);
        MakeDir(r);
        const uint64_t expected = shape.build(r);
        Scan single, spread;
        {
            std::optional<ScopedFileLimit> limit;
            if (shape.fileLimit) {
                limit.emplace(shape.fileLimit);
                ASSERT_TRUE(limit->ok());
            }
            std::optional<ScopedUnprivileged> as;
            if (shape.unprivileged) {
                as.emplace();
                ASSERT_TRUE(as->ok());
            }
            single = ScanTree(r, shape.searchAttributes, nullptr);
            spread = ScanTree(r, shape.searchAttributes, &pool);
        }
        EXPECT_EQ(single.read.rc, 0);
        EXPECT_TRUE(single.read.failures.empty()) << single.read.failures.front().path;
        EXPECT_EQ(CountedFiles(single.read.children) + single.read.fileCount, expected);
        EXPECT_EQ(spread.read.rc, 0);
        EXPECT_EQ(spread.read.failures, single.read.failures);
        EXPECT_EQ(spread.nodes, single.nodes);
    }
    // The chain is read down to the scan's depth; below it one placeholder makes it expandable.
    files::TreeRead chain = ScanTree(root + "/0", 0, &pool).read;
    const ItemRecord* node = chain.children.empty() ? nullptr : chain.children.front().get();
    int depth = 1;
    for (; node && node->extraOrEmpty().ChildrenRead; ++depth) node = node->children().empty() ? nullptr : node->children().front().get();
    EXPECT_EQ(depth, kScanDepth + 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->children().size(), 1u);
}

TEST_F(TreeReaderTest, ADirectoryThatCannotBeReadIsReportedNotCountedShort)
{
    // 30 directories of two files, each with a subdirectory of one file, and a link to each.
    // A linked directory is not entered, only probed for a placeholder while the root is open.
    for (int i = 0; i < 30; ++i) {
        const std::string t = root + "/t" + std::to_string(i);
        ASSERT_EQ(symlink(("t" + std::to_string(i)).c_str(), (root + "/l" + std::to_string(i)).c_str()), 0);
        MakeDir(t);
        MakeDir(t + "/sub");
        MakeFile(t + "/a", 1);
        MakeFile(t + "/b", 1);
        MakeFile(t + "/sub/c", 1);
    }
    core::WorkerPool pool(8);
    for (core::WorkerPool* p : {static_cast<core::WorkerPool*>(nullptr), &pool}) {
        SCOPED_TRACE(p ? "pool" : "one thread");
        Scan scan;
        {
            // One descriptor beyond those open: the root; a subdirectory gets one only while no
            // other is open.
            ScopedFileLimit limit(rlim_t(LowestFreeDescriptor() + 1));
            ASSERT_TRUE(limit.ok());
            scan = ScanTree(root, 0, p);
        }
        ASSERT_EQ(scan.read.rc, 0);
        ASSERT_FALSE(scan.read.failures.empty());
        std::set<std::string> failed;
        for (const files::TreeReadFailure& f : scan.read.failures) {
            EXPECT_EQ(f.rc, platform::ERROR_TOO_MANY_OPEN_FILES) << f.path;
            failed.insert(f.path);
        }
        // Every directory is either read whole, with its true counts, or named as failed.
        ASSERT_EQ(scan.read.children.size(), 60u);
        for (const auto& t : scan.read.children) {
            const ui::ItemRecordExtra& x = t->extraOrEmpty();
            if (t->FileName[0] == 'l') {
                EXPECT_TRUE(failed.count(t->fullPath()) && x.Children.empty()) << t->fullPath();
                continue;
            }
            if (!x.ChildrenRead) {
                EXPECT_TRUE(failed.count(t->fullPath())) << t->fullPath();
                continue;
            }
            EXPECT_EQ(x.FileCount, 2u) << t->fullPath();
            ASSERT_EQ(x.Children.size(), 1u) << t->fullPath();
            const ItemRecord& sub = *x.Children.front();
            if (sub.extraOrEmpty().ChildrenRead) EXPECT_EQ(sub.extraOrEmpty().FileCount, 1u) << sub.fullPath();
            else EXPECT_TRUE(failed.count(sub.fullPath())) << sub.fullPath();
        }
    }
}

TEST_F(TreeReaderTest, CountsAreWhatAListingOfEachDirectoryFinds)
{
    using platform::FILE_HIDDEN;
    using platform::FILE_SYSTEM;
    // Every kind of entry a directory can hold, in the root and one level down, with sizes that
    // tell them apart: the DOS bits on files, directories and behind links, dot names, links
    // to files (whose target is larger than the link), to directories, dangling and looping.
    const auto fill = [&](const std::string& d) {
        MakeFile(d + "/plain", 1);
        MakeFile(d + "/.dot", 2);
        MakeFile(d + "/hidden", 4);
        MakeFile(d + "/system", 8);
        MakeFile(d + "/both", 16);
        MakeFile(d + "/.dotsystem", 32);
        MakeFile(d + "/target", 1000);
        MakeDir(d + "/.dotdir");
        MakeFile(d + "/.dotdir/f", 64);
        MakeDir(d + "/hiddendir");
        MakeFile(d + "/hiddendir/f", 128);
        MakeDir(d + "/systemdir");
        MakeFile(d + "/systemdir/f", 256);
        EXPECT_EQ(symlink("target", (d + "/tofile").c_str()), 0);
        EXPECT_EQ(symlink("hidden", (d + "/tohidden").c_str()), 0);
        EXPECT_EQ(symlink("systemdir", (d + "/todir").c_str()), 0);
        EXPECT_EQ(symlink("nowhere", (d + "/dangling").c_str()), 0);
        EXPECT_EQ(symlink("loop", (d + "/loop").c_str()), 0);
        bool bits = true;
        for (const auto& [name, attrs] : {std::pair{"hidden", FILE_HIDDEN}, {"system", FILE_SYSTEM},
                                          {"both", FILE_HIDDEN | FILE_SYSTEM}, {".dotsystem", FILE_SYSTEM},
                                          {"hiddendir", FILE_HIDDEN}, {"systemdir", FILE_SYSTEM}})
            bits = bits && platform::WriteAttributes(d + "/" + name, attrs) == platform::NO_ERROR;
        return bits;
    };
    if (!fill(root)) GTEST_SKIP() << "the file system keeps no DOS attributes";
    MakeDir(root + "/sub");
    ASSERT_TRUE(fill(root + "/sub"));

    // What a listing of `path` with the attributes finds: its files (not dot names) and the
    // bytes of every entry that is no directory.
    const auto listed = [](const std::string& path, uint32_t attributes) {
        std::pair<uint32_t, uint64_t> counts{0, 0};
        platform::SearchDirectory(path + "/*", attributes | platform::FILE_DIRECTORY, [&](std::vector<platform::DirEntry>&& batch) {
            for (const platform::DirEntry& e : batch) {
                if (e.attributes & platform::FILE_DIRECTORY) continue;
                if (e.name[0] != '.') ++counts.first;
                counts.second += e.size;
            }
        });
        return counts;
    };
    core::WorkerPool pool(4);
    for (const uint32_t attributes : {0u, FILE_HIDDEN, FILE_SYSTEM, FILE_HIDDEN | FILE_SYSTEM}) {
        for (core::WorkerPool* p : {static_cast<core::WorkerPool*>(nullptr), &pool}) {
            SCOPED_TRACE(std::to_string(attributes) + (p ? " pool" : " one thread"));
            const files::TreeRead read = ScanTree(root, attributes, p).read;
            ASSERT_EQ(read.rc, 0);
            EXPECT_EQ(std::pair(read.fileCount, read.fileBytes), listed(root, attributes)) << root;
            size_t compared = 0;
            const std::function<void(const std::vector<std::unique_ptr<ItemRecord>>&)> visit = [&](const auto& level) {
                for (const auto& r : level) {
                    const ui::ItemRecordExtra& x = r->extraOrEmpty();
                    if (!x.ChildrenRead) continue;  // linked directories are not entered
                    EXPECT_EQ(std::pair(x.FileCount, uint64_t(x.FileBytes)), listed(r->fullPath(), attributes)) << r->fullPath();
                    ++compared;
                    visit(x.Children);
                }
            };
            visit(read.children);
            // sub, and the directories below both levels that these attributes show.
            const size_t shown = 1 + (attributes & FILE_HIDDEN ? 2 : 0) + (attributes & FILE_SYSTEM ? 2 : 0);
            EXPECT_EQ(compared, shown);
        }
    }
}

// The first level of a tree does not read through a directory its link count shows to hold no
// subdirectory (a huge directory of files would hold the tree up for as long as it takes to
// read); such a node is left for a later look, which finds a link to a directory in it.
TEST_F(TreeReaderTest, ADirectoryWithoutSubdirectoriesIsLookedIntoLater)
{
    {
        const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool tells = platform::LinkCountTellsSubdirectories(fd);
        close(fd);
        if (!tells) GTEST_SKIP() << "the temporary directory's file system does not count subdirectories in link counts";
    }
    MakeDir(root + "/files");
    for (int i = 0; i < 50; ++i) MakeFile(root + "/files/f" + std::to_string(i), 1);
    MakeDir(root + "/linked");
    ASSERT_EQ(symlink("../sub", (root + "/linked/to-sub").c_str()), 0);
    MakeDir(root + "/sub");
    MakeDir(root + "/sub/inner");
    MakeDir(root + "/empty");

    // Without leaveUnprobed (the dialogs' trees) every directory is looked into at once.
    uint64_t before = files::DirectoryReads();
    files::TreeRead all = files::ReadSubdirectories(root, ui::DriveKinds::Fixed, files::TreeReadOptions{});
    EXPECT_EQ(files::DirectoryReads() - before, 5u);
    EXPECT_TRUE(all.unprobed.empty());

    files::TreeReadOptions later;
    later.leaveUnprobed = true;
    before = files::DirectoryReads();
    files::TreeRead read = files::ReadSubdirectories(root, ui::DriveKinds::Fixed, later);
    EXPECT_EQ(files::DirectoryReads() - before, 2u) << "the root and sub, which has a subdirectory";
    std::vector<std::string> names, expandable;
    for (const auto& r : read.children) {
        names.push_back(r->FileName);
        if (r->hasChildren()) expandable.push_back(r->FileName);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"empty", "files", "linked", "sub"}));
    EXPECT_EQ(expandable, std::vector<std::string>{"sub"});
    std::vector<std::string> unprobed = read.unprobed;
    std::sort(unprobed.begin(), unprobed.end());
    EXPECT_EQ(unprobed, (std::vector<std::string>{root + "/empty", root + "/files", root + "/linked"}));

    EXPECT_EQ(files::FindLinkedSubdirectories(unprobed, ui::DriveKinds::Fixed, later),
              std::vector<std::string>{root + "/linked"});
}
