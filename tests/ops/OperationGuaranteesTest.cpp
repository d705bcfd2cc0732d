// What the copy, move and delete engine promises, shown on real trees: the result is exactly
// the expected tree (data, modes, times, user attributes, links, odd and very long names), and
// a failure at any point loses nothing.
#include "ops/Walker.h"
#include "platform/DirectorySearch.h"
#include "platform/FileService.h"
#include "platform/ReturnCodes.h"
#include "TempTreeFixture.h"
#include "fixtures/FileContents.h"
#include "fixtures/RemoveTree.h"
#include "resources/VDL.h"
#include "shell/OperationMessages.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace ops;

namespace {

using fixtures::PathExists;

class RecordingHost : public OperationHost {
public:
    int message(int code, const std::string& text, long rc) override
    {
        rcs.push_back(rc);
        codes.push_back(code);
        texts.push_back(text);
        return answers.count(code) ? answers[code] : vdl::MBID_OK;
    }
    OverwriteAnswer overwrite(const std::string&, std::string&) override { return OverwriteAnswer::OverWrite; }
    bool invalidName(const std::string&, std::string&) override { return false; }
    void info(const std::string& text) override
    {
        if (onInfo) onInfo(text);
    }
    bool deleteWithoutTrash(const std::string&) override { return false; }

    std::map<int, int> answers;
    std::function<void(const std::string&)> onInfo;
    std::vector<int> codes;
    std::vector<long> rcs;
    std::vector<std::string> texts;
};

std::string ReadFd(int fd)
{
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
    return bytes;
}

// The user attributes of an open file, sorted, as "name=value;".
std::string UserAttributes(int fd)
{
    std::vector<char> names(65536);
    const ssize_t length = ::flistxattr(fd, names.data(), names.size());
    std::vector<std::string> found;
    for (ssize_t at = 0; at < length; at += ssize_t(std::strlen(names.data() + at)) + 1) {
        const std::string name = names.data() + at;
        if (name.rfind("user.", 0) != 0) continue;
        std::vector<char> value(65536);
        const ssize_t size = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        found.push_back(name + "=" + std::string(value.data(), size_t(std::max<ssize_t>(size, 0))) + ";");
    }
    std::sort(found.begin(), found.end());
    std::string all;
    for (const std::string& item : found) all += item;
    return all;
}

// Relative path -> a description of everything that must survive (kind, mode, write time in
// ns, data or link text, user attributes) for each entry below the directory open as `dirfd`.
// Works through descriptors, so paths far beyond PATH_MAX are described as well.
void Describe(int dirfd, const std::string& below, std::map<std::string, std::string>& tree)
{
    const int listing = ::dup(dirfd);
    DIR* d = ::fdopendir(listing);
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string rel = below + "/" + name;
        struct stat st;
        if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            tree[rel] = "unreadable";
            continue;
        }
        std::ostringstream text;
        if (S_ISDIR(st.st_mode)) {
            // A directory keeps its permissions (a private one must not open up in the copy)
            // and its times.
            tree[rel] = "dir " + std::to_string(st.st_mode & 07777) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec);
            const int sub = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            Describe(sub, rel, tree);
            ::close(sub);
            continue;
        }
        text << std::oct << (st.st_mode & 07777) << std::dec << " " << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlinkat(dirfd, name.c_str(), target, sizeof target);
            text.str({});  // a link's own mode and time are not carried by any tool
            text << "link " << std::string(target, size_t(std::max<ssize_t>(n, 0)));
        } else {
            const int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            text << " data " << ReadFd(fd) << " attrs " << UserAttributes(fd);
            ::close(fd);
        }
        tree[rel] = text.str();
    }
    ::closedir(d);
}

std::map<std::string, std::string> Describe(const std::string& root)
{
    std::map<std::string, std::string> tree;
    const platform::Result<platform::UniqueFd> fd = platform::OpenDirectory(root);
    if (!fd) return tree;
    Describe(fd->get(), {}, tree);
    return tree;
}

void Write(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::fchmod(fd, mode);
    ::close(fd);
}

std::string ReadAll(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    std::string bytes = ReadFd(fd);
    ::close(fd);
    return bytes;
}

void SetTime(const std::string& path, long sec, long nsec)
{
    const timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

class OperationGuarantees : public fixtures::TempTreeFixture {
protected:
    ItemResult Run(Operation op, const std::string& path, bool isDirectory, const std::string& destination = {})
    {
        Walk walk{host, state, options};
        return ProcessItem(walk, op, path, isDirectory, destination);
    }
    void Files(Operation op, const std::string& directory, const std::string& destination)
    {
        Walk walk{host, state, options};
        DelCpyMovFileSearch(walk, directory + "/*", op, {}, destination + "/");
    }
    // Everything a tree can hold: modes, nanosecond times, user attributes, links to a file,
    // to a directory and to nothing, a dot-directory and names that are not plain.
    void MakeRichTree(const std::string& p)
    {
        ::mkdir(p.c_str(), 0755);
        ::mkdir((p + "/.config").c_str(), 0700);
        ::mkdir((p + "/sub dir").c_str(), 0755);
        Write(p + "/.config/settings", "s=1\n", 0600);
        Write(p + "/plain.txt", std::string(100000, 'x') + "end", 0640);
        Write(p + "/run me", "#!/bin/sh\n", 0755);
        Write(p + "/sub dir/it's \"quoted\"", "q", 0444);
        Write(p + "/sub dir/new\nline", "n", 0604);
        Write(p + "/sub dir/bad \xff\xfe utf8", "b", 0644);
        ::setxattr((p + "/plain.txt").c_str(), "user.comment", "kept", 4, 0);
        ::setxattr((p + "/plain.txt").c_str(), "user.tag", "a\0b", 3, 0);
        ::symlink("plain.txt", (p + "/to file").c_str());
        ::symlink("sub dir", (p + "/to dir").c_str());
        ::symlink("nowhere/at all", (p + "/dangling").c_str());
        ::mkdir((p + "/read only").c_str(), 0755);
        Write(p + "/read only/kept", "r", 0644);
        ::chmod((p + "/read only").c_str(), 0555);
        for (const char* file : {"/.config/settings", "/plain.txt", "/run me", "/sub dir/it's \"quoted\"",
                                 "/sub dir/new\nline", "/sub dir/bad \xff\xfe utf8", "/read only/kept"})
            SetTime(p + file, 1500000000, 123456789);
        for (const char* dir : {"/.config", "/sub dir", "/read only"}) SetTime(p + dir, 1400000000, 987654321);
    }

    RecordingHost host;
    std::atomic<bool> cancel{false};
    WalkState state{&cancel};
    WalkOptions options;
};

TEST_F(OperationGuarantees, CopyMoveAndDeleteGiveExactlyTheExpectedTree)
{
    const std::string source = root + "/src/rich";
    MakeRichTree(source);
    const auto expected = Describe(source);
    ASSERT_EQ(expected.size(), 13u);
    ASSERT_NE(expected.at("/plain.txt").find("user.comment=kept;user.tag=a"), std::string::npos)
        << "user extended attributes are needed here";

    EXPECT_TRUE(Run(Operation::Copy, source, true, root + "/dst").done);
    EXPECT_EQ(Describe(root + "/dst/rich"), expected);
    EXPECT_EQ(Describe(source), expected);
    EXPECT_TRUE(host.codes.empty());

    // A move within the file system, and one the rename refuses (as between file systems),
    // which then moves file by file.
    ::mkdir((root + "/src/moved").c_str(), 0755);
    EXPECT_TRUE(Run(Operation::Move, source, true, root + "/src/moved").done);
    EXPECT_EQ(Describe(root + "/src/moved/rich"), expected);
    EXPECT_FALSE(PathExists(source));

    ::mkdir((root + "/dst/again").c_str(), 0755);
    platform::FailFileServiceCall(1, EXDEV);
    EXPECT_TRUE(Run(Operation::Move, root + "/src/moved/rich", true, root + "/dst/again").done);
    EXPECT_EQ(Describe(root + "/dst/again/rich"), expected);
    EXPECT_FALSE(PathExists(root + "/src/moved/rich"));

    // Deleting for good takes the links, never what they name.
    state.forceDelete = true;
    EXPECT_TRUE(Run(Operation::Delete, root + "/dst/again/rich", true).done);
    EXPECT_FALSE(PathExists(root + "/dst/again/rich"));
    EXPECT_EQ(Describe(root + "/dst/rich"), expected);
    EXPECT_TRUE(host.codes.empty());
}

// `levels` directories of `width`-byte names (each level a byte further from 'a'), with a
// file and a link at every level, below `top`; made relative to open directories, as plain
// paths stop at PATH_MAX.
std::string MakeDeepTreeWithFiles(const std::string& top, int levels, size_t width)
{
    ::mkdir(top.c_str(), 0755);
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string deepest = top;
    for (int level = 0; level < levels; ++level) {
        const std::string component(width, char('a' + level % 26));
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
        const std::string data = "level " + std::to_string(level);
        if (::write(file, data.data(), data.size()) != ssize_t(data.size())) return {};
        ::fsetxattr(file, "user.level", data.data(), data.size(), 0);
        ::close(file);
        ::symlinkat("f", fd, "l");
        ::mkdirat(fd, component.c_str(), 0750);
        const int next = ::openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        deepest += "/" + component;
    }
    const int file = ::openat(fd, "leaf.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
    if (::write(file, "bottom", 6) != 6) return {};
    ::close(file);
    ::close(fd);
    return deepest + "/leaf.txt";
}

// The names the search lists in the directory holding `path`.
std::vector<std::string> ListedBeside(const std::string& path)
{
    std::vector<std::string> names;
    const int rc = platform::SearchDirectory(path.substr(0, path.rfind('/') + 1) + "*", 0x37,
                                             [&](std::vector<platform::DirEntry>&& batch) {
                                                 for (const auto& entry : batch)
                                                     if (entry.name != "." && entry.name != "..") names.push_back(entry.name);
                                             }).rc();
    if (rc != platform::NO_ERROR) names.push_back("rc " + std::to_string(rc));
    return names;
}

// A tree whose deepest path is over 4,000 bytes, just below PATH_MAX.
TEST_F(OperationGuarantees, APathOfFourThousandBytesIsCopiedMovedAndDeleted)
{
    const std::string top = root + "/src/deep";
    const std::string deepest = MakeDeepTreeWithFiles(top, 16, 250);
    ASSERT_GT(deepest.size(), 4000u);
    ASSERT_LT(deepest.size(), size_t(PATH_MAX));
    const auto expected = Describe(top);
    ASSERT_EQ(expected.size(), 49u);
    EXPECT_EQ(ListedBeside(deepest), std::vector<std::string>{"leaf.txt"});

    EXPECT_TRUE(Run(Operation::Copy, top, true, root + "/dst").done);
    EXPECT_EQ(host.codes, std::vector<int>{}) << (host.texts.empty() ? "" : host.texts.front().substr(0, 80));

    platform::FailFileServiceCall(1, EXDEV);  // moved file by file
    ::mkdir((root + "/dst/moved").c_str(), 0755);
    EXPECT_TRUE(Run(Operation::Move, top, true, root + "/dst/moved").done);
    EXPECT_EQ(Describe(root + "/dst/moved/deep"), expected);
    EXPECT_FALSE(PathExists(top));

    state.forceDelete = true;
    EXPECT_TRUE(Run(Operation::Delete, root + "/dst/deep", true).done);
    EXPECT_FALSE(PathExists(root + "/dst/deep"));
    EXPECT_EQ(host.codes, std::vector<int>{});
}

// Open descriptors of this process.
int OpenDescriptors()
{
    int count = 0;
    DIR* d = ::opendir("/proc/self/fd");
    while (d && ::readdir(d)) ++count;
    if (d) ::closedir(d);
    return count - 3;  // ".", ".." and the listing's own
}

// Trees whose paths reach ~10,000 bytes, far beyond PATH_MAX, are copied, moved (by renames
// within the file system, file by file across file systems) and deleted (to the trash file by
// file, and for good) exactly, with only a few descriptors open however deep the tree is.
TEST_F(OperationGuarantees, TreesFarBeyondPathMaxAreCopiedMovedAndDeleted)
{
    QTemporaryDir other(QStringLiteral("/dev/shm/vdl-deep-XXXXXX"));
    const bool crossing = other.isValid() && !platform::SameFileSystem(root, other.path().toStdString());
    struct Shape {
        int levels;
        size_t width;
    };
    for (const Shape shape : {Shape{40, 250}, Shape{330, 30}}) {
        SCOPED_TRACE(shape.levels);
        const std::string top = root + "/src/deep";
        const std::string deepest = MakeDeepTreeWithFiles(top, shape.levels, shape.width);
        ASSERT_GT(deepest.size(), 9900u);
        const auto expected = Describe(top);
        ASSERT_EQ(expected.size(), size_t(3 * shape.levels + 1));
        host.codes.clear();
        cancel = false;
        state.forceDelete = false;
        options.confirmSubdirectoryDelete = false;

        // A few more descriptors than a shallow copy needs: one per level would run out.
        struct rlimit saved;
        ::getrlimit(RLIMIT_NOFILE, &saved);
        struct rlimit tight = saved;
        tight.rlim_cur = rlim_t(OpenDescriptors() + 24);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        const bool copied = Run(Operation::Copy, top, true, root + "/dst").done;
        ::setrlimit(RLIMIT_NOFILE, &saved);
        EXPECT_TRUE(copied);
        EXPECT_EQ(host.codes, std::vector<int>{}) << (host.texts.empty() ? "" : host.texts.front().substr(0, 80));
        EXPECT_TRUE(Describe(root + "/dst/deep") == expected);

        // Into a directory of the same name: the walker renames file by file.
        ::mkdir((root + "/dst/merge").c_str(), 0755);
        ::mkdir((root + "/dst/merge/deep").c_str(), 0755);
        EXPECT_TRUE(Run(Operation::Move, root + "/dst/deep", true, root + "/dst/merge").done);
        EXPECT_FALSE(PathExists(root + "/dst/deep"));
        EXPECT_TRUE(Describe(root + "/dst/merge/deep") == expected);

        if (crossing) {
            const std::string away = other.path().toStdString();
            EXPECT_TRUE(Run(Operation::Move, root + "/dst/merge/deep", true, away).done);
            EXPECT_FALSE(PathExists(root + "/dst/merge/deep"));
            EXPECT_TRUE(Describe(away + "/deep") == expected);
            EXPECT_TRUE(Run(Operation::Move, away + "/deep", true, root + "/dst/merge").done);
            EXPECT_TRUE(Describe(root + "/dst/merge/deep") == expected);
        }

        // To the trash file by file (each sub-directory confirmed), then for good.
        options.confirmSubdirectoryDelete = true;
        host.answers[shell::MSG_CONFIRM_DELETE_TREE] = vdl::MBID_YES;
        EXPECT_TRUE(Run(Operation::Delete, root + "/dst/merge/deep", true).done);
        EXPECT_FALSE(PathExists(root + "/dst/merge/deep"));
        const auto trashed = Describe(root + "/data/Trash/files");
        EXPECT_EQ(std::count_if(trashed.begin(), trashed.end(),
                                [](const auto& entry) { return entry.second.rfind("dir", 0) != 0; }),
                  ptrdiff_t(expected.size() - size_t(shape.levels)));
        EXPECT_EQ(host.codes, std::vector<int>(size_t(shape.levels + 1), shell::MSG_CONFIRM_DELETE_TREE));
        options.confirmSubdirectoryDelete = false;
        state.forceDelete = true;
        EXPECT_TRUE(Run(Operation::Delete, top, true).done);
        EXPECT_FALSE(PathExists(top));
        fixtures::RemoveTree(root + "/data/Trash");
    }
    if (!crossing) GTEST_SKIP() << "no second file system at /dev/shm for the move across file systems";
}

// A full disk at any call of an overwrite, by a copy or by a move within the file system,
// leaves the old target and the source, and no temporary file. (A move whose copy is complete
// but whose source cannot be removed keeps both files.)
TEST_F(OperationGuarantees, AFullDiskDuringAnOverwriteKeepsTheOldTarget)
{
    const std::string data(200000, 'n');
    options.confirmReplace = false;
    host.answers[112] = vdl::MBID_NO;
    for (const Operation op : {Operation::Copy, Operation::Move}) {
        const auto runOnce = [&](int failAt) {
            Write(root + "/src/file", data);
            Write(root + "/dst/file", "old");
            host.codes.clear();
            cancel = false;
            platform::FailFileServiceCall(failAt, ENOSPC);
            Files(op, root + "/src", root + "/dst");
            const int calls = platform::FileServiceCallsMade();
            platform::FailFileServiceCall(0, 0);
            return calls;
        };
        const int calls = runOnce(0);
        ASSERT_EQ(ReadAll(root + "/dst/file"), data);
        ASSERT_EQ(PathExists(root + "/src/file"), op == Operation::Copy);
        int failures = 0;
        for (int n = 1; n <= calls; ++n) {
            runOnce(n);
            const std::string now = ReadAll(root + "/dst/file");
            if (!host.codes.empty()) {
                ++failures;
                EXPECT_EQ(ReadAll(root + "/src/file"), data) << "call " << n;
                EXPECT_TRUE(now == "old" || (op == Operation::Move && now == data)) << "call " << n;
            } else {
                EXPECT_EQ(now, data) << "call " << n;
                EXPECT_EQ(PathExists(root + "/src/file"), op == Operation::Copy) << "call " << n;
            }
            EXPECT_EQ(Describe(root + "/dst").size(), 1u) << "a temporary file left at call " << n;
        }
        EXPECT_GE(failures, op == Operation::Copy ? 3 : 1) << int(op);
    }
}

// A move to another file system (here tmpfs) copies, then removes the source: a full disk or
// an I/O error at any call of it keeps the source whole.
TEST_F(OperationGuarantees, AFailingMoveAcrossFileSystemsKeepsTheSourceWhole)
{
    QTemporaryDir other(QStringLiteral("/dev/shm/vdl-guarantees-XXXXXX"));
    if (!other.isValid() || platform::SameFileSystem(root, other.path().toStdString()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string target = other.path().toStdString();
    const std::string data(300000, 'm');
    for (const bool replacing : {false, true})
    for (const int error : {ENOSPC, EIO}) {
        const auto runOnce = [&](int failAt) {
            Write(root + "/src/file", data, 0600);
            ::unlink((target + "/file").c_str());
            if (replacing) Write(target + "/file", "old");
            host.codes.clear();
            cancel = false;
            platform::FailFileServiceCall(failAt, error);
            Files(Operation::Move, root + "/src", target);
            const int calls = platform::FileServiceCallsMade();
            platform::FailFileServiceCall(0, 0);
            return calls;
        };
        const int calls = runOnce(0);
        ASSERT_EQ(ReadAll(target + "/file"), data);
        ASSERT_FALSE(PathExists(root + "/src/file"));
        int failures = 0;
        for (int n = 1; n <= calls; ++n) {
            runOnce(n);
            if (host.codes.empty()) continue;
            ++failures;
            EXPECT_EQ(ReadAll(root + "/src/file"), data) << "call " << n << " errno " << error;
            const auto left = Describe(target);
            const std::string now = ReadAll(target + "/file");
            EXPECT_TRUE((left.empty() && !replacing) ||
                        (left.size() == 1 && (now == data || (replacing && now == "old"))))
                << "a partial target at call " << n << " errno " << error << " replacing " << replacing;
        }
        EXPECT_GE(failures, 3) << error;
    }
}

// A selected file is that file: names that differ from it only in case (which the search
// masks match alike) stay where they are, for each operation.
TEST_F(OperationGuarantees, ASelectedFileTakesNoNameThatDiffersOnlyInCase)
{
    state.forceDelete = true;
    for (const Operation op : {Operation::Copy, Operation::Move, Operation::Delete}) {
        SCOPED_TRACE(int(op));
        fixtures::RemoveTree(root + "/dst");
        ::mkdir((root + "/dst").c_str(), 0755);
        for (const char* name : {"/name.txt", "/NAME.txt", "/Name.TXT"}) Write(root + "/src" + name, name);
        EXPECT_TRUE(Run(op, root + "/src/name.txt", false, root + "/dst/").done);
        EXPECT_FALSE(PathExists(root + "/src/name.txt") && op != Operation::Copy);
        EXPECT_EQ(ReadAll(root + "/src/NAME.txt"), "/NAME.txt");
        EXPECT_EQ(ReadAll(root + "/src/Name.TXT"), "/Name.TXT");
        EXPECT_EQ(Describe(root + "/dst").size(), op == Operation::Delete ? 0u : 1u);
        EXPECT_TRUE(host.codes.empty());
    }
}

// A move to another file system removes a source only once its copy is flushed: when the
// copy's data or its directory entry cannot be flushed, the source stays whole, and in a tree
// the directory holding it stays too.
TEST_F(OperationGuarantees, AMoveAcrossFileSystemsKeepsTheSourceWhenTheCopyCannotBeFlushed)
{
    QTemporaryDir other(QStringLiteral("/dev/shm/vdl-flush-XXXXXX"));
    if (!other.isValid() || platform::SameFileSystem(root, other.path().toStdString()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string away = other.path().toStdString();
    const std::string data(300000, 'f');
    struct Case {
        int failingFlush;  // 1: the data of the first file, 2: its directory entry
        bool copyLeft;     // a complete copy stays beside the kept source
    };
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.failingFlush);
        Write(root + "/src/file", data, 0600);
        ::unlink((away + "/file").c_str());
        host.codes.clear();
        cancel = false;
        platform::FailFileServiceFlush(c.failingFlush, EIO);
        Files(Operation::Move, root + "/src", away);
        platform::FailFileServiceFlush(0, 0);
        EXPECT_EQ(host.codes, std::vector<int>{shell::MSG_IO_ERROR_CONFIRM});
        EXPECT_EQ(ReadAll(root + "/src/file"), data);
        EXPECT_EQ(ReadAll(away + "/file"), c.copyLeft ? data : "<missing>");
    }
    ::unlink((root + "/src/file").c_str());
    ::unlink((away + "/file").c_str());

    // A tree: each file has two flushes, the second file's data flush fails.
    ::mkdir((root + "/src/tree").c_str(), 0755);
    Write(root + "/src/tree/a", "first");
    Write(root + "/src/tree/b", "second");
    host.codes.clear();
    cancel = false;
    platform::FailFileServiceFlush(3, EIO);
    Run(Operation::Move, root + "/src/tree", true, away);
    platform::FailFileServiceFlush(0, 0);
    EXPECT_EQ(host.codes, std::vector<int>{shell::MSG_IO_ERROR_CONFIRM});
    const std::vector<std::string> left = ListedBeside(root + "/src/tree/x");
    ASSERT_EQ(left.size(), 1u);
    const std::string moved = left[0] == "a" ? "b" : "a";
    EXPECT_EQ(ReadAll(root + "/src/tree/" + left[0]), left[0] == "a" ? "first" : "second");
    EXPECT_EQ(ReadAll(away + "/tree/" + moved), moved == "a" ? "first" : "second");
    EXPECT_FALSE(PathExists(away + "/tree/" + left[0]));
}

// A forced delete of a tree where one sub-directory refuses its entries: 6002, that
// directory and its parents stay with what they hold, everything else goes.
TEST_F(OperationGuarantees, AForcedDeleteKeepsOnlyTheDirectoryThatRefused)
{
    const std::string t = root + "/src/tree";
    for (const char* dir : {"", "/a", "/mid", "/mid/locked", "/mid/other"}) ::mkdir((t + dir).c_str(), 0755);
    for (const char* file : {"/top", "/a/a1", "/mid/m1", "/mid/locked/l1", "/mid/other/o1"}) Write(t + file, file);
    // Every read of the locked directory arms the next file-service call, so the unlink of
    // its file fails as in a directory without write permission.
    platform::SetDirectoryReadHook([&](const std::string& path) {
        if (path.size() >= 7 && path.compare(path.size() - 7, 7, "/locked") == 0)
            platform::FailFileServiceCall(1, EACCES);
    });
    state.forceDelete = true;
    platform::FailFileServiceCall(INT_MAX, EIO);  // armed: every removal on the walker's thread
    const ItemResult result = Run(Operation::Delete, t, true);
    platform::SetDirectoryReadHook({});
    EXPECT_FALSE(result.done);
    EXPECT_FALSE(state.aborted());
    ASSERT_FALSE(host.codes.empty());
    EXPECT_EQ(std::set<int>(host.codes.begin(), host.codes.end()), std::set<int>{6002});
    EXPECT_EQ(host.texts.front(), "/.../l1");  // shown shortened
    EXPECT_EQ(Describe(root + "/src").size(), 4u);
    EXPECT_EQ(ReadAll(t + "/mid/locked/l1"), "/mid/locked/l1");
    for (const char* gone : {"/top", "/a", "/mid/m1", "/mid/other"}) EXPECT_FALSE(PathExists(t + gone)) << gone;
}

// An abort between files leaves only complete files at the target; a copy stopped in the
// middle of a file leaves the target as it was and no temporary file.
TEST_F(OperationGuarantees, AnAbortedCopyLeavesNoPartialTarget)
{
    for (const std::string name : {"a", "b", "c", "d", "e"}) Write(root + "/src/" + name, std::string(50000, name[0]));
    int copied = 0;
    host.onInfo = [&](const std::string&) {
        if (++copied == 2) cancel = true;
    };
    Files(Operation::Copy, root + "/src", root + "/dst");
    const auto left = Describe(root + "/dst");
    EXPECT_EQ(left.size(), 2u);
    for (const auto& [name, text] : left) EXPECT_EQ(ReadAll(root + "/dst" + name), ReadAll(root + "/src" + name));

    Write(root + "/dst/big", "old");
    Write(root + "/src/big", std::string(8 << 20, 'z'));
    uint64_t seen = 0;
    const int rc = platform::CopyFile(root + "/src/big", root + "/dst/big", platform::Replace::Yes,
                                      [&](uint64_t done, uint64_t total) {
                                          seen = done;
                                          return done < total / 2;
                                      }).rc();
    EXPECT_NE(rc, platform::NO_ERROR);
    EXPECT_GT(seen, 0u);
    EXPECT_EQ(ReadAll(root + "/dst/big"), "old");
    EXPECT_EQ(Describe(root + "/dst").size(), 3u);
}

// An abort while a tree is walked, at each directory in turn: a copy leaves only complete
// files, and a move leaves every file whole in exactly one of the two places.
TEST_F(OperationGuarantees, AnAbortInsideATreeLosesNothing)
{
    const std::vector<std::string> files = {"/a/1", "/a/2", "/b/1", "/b/c/1", "/b/c/2", "/top"};
    const auto makeTree = [&] {
        for (const char* dir : {"/t", "/t/a", "/t/b", "/t/b/c"}) ::mkdir((root + "/src" + dir).c_str(), 0755);
        for (const std::string& file : files) Write(root + "/src/t" + file, std::string(70000, file[1]) + file);
    };
    int stoppedHalfway = 0;
    for (const Operation op : {Operation::Copy, Operation::Move})
        for (const int abortAfter : {1, 3, 5}) {
            const std::string abortAt = std::to_string(abortAfter) + " files";
            fixtures::RemoveTree(root + "/src/t");
            fixtures::RemoveTree(root + "/dst/t");
            makeTree();
            cancel = false;
            int done = 0;
            host.onInfo = [&](const std::string& text) {
                const bool file = text.rfind("COPIED ", 0) == 0 || text.rfind("Copied ", 0) == 0 || text.rfind("MOVED ", 0) == 0;
                if (file && ++done == abortAfter) cancel = true;
            };
            // A move goes file by file once the rename of the whole tree is refused.
            if (op == Operation::Move) platform::FailFileServiceCall(1, EXDEV);
            Run(op, root + "/src/t", true, root + "/dst");
            host.onInfo = {};
            platform::FailFileServiceCall(0, 0);
            EXPECT_TRUE(state.aborted()) << abortAt;
            int atTarget = 0;
            for (const std::string& file : files) {
                const std::string data = std::string(70000, file[1]) + file;
                const bool inSource = ReadAll(root + "/src/t" + file) == data;
                const bool inTarget = ReadAll(root + "/dst/t" + file) == data;
                atTarget += inTarget;
                if (op == Operation::Copy) {
                    EXPECT_TRUE(inSource) << file;
                    EXPECT_TRUE(inTarget || !PathExists(root + "/dst/t" + file)) << file;
                } else {
                    EXPECT_NE(inSource, inTarget) << file << " abort at " << abortAt;
                }
            }
            EXPECT_EQ(atTarget, abortAfter) << abortAt;
            stoppedHalfway += atTarget > 0;
            for (const auto& [name, text] : Describe(root + "/dst/t"))
                EXPECT_TRUE(text.rfind("dir", 0) == 0 || std::count(files.begin(), files.end(), name)) << "stray " << name;
        }
    EXPECT_GE(stoppedHalfway, 4);  // the aborts hit after some files were done
}

// An ordinary delete fills the home trash with entries the desktop reads back.
TEST_F(OperationGuarantees, TheDesktopReadsTheTrashBack)
{
    const std::string odd = root + "/src/a b%c";
    Write(odd, "o");
    MakeRichTree(root + "/src/rich");
    EXPECT_TRUE(Run(Operation::Delete, odd, false).done);
    EXPECT_TRUE(Run(Operation::Delete, root + "/src/rich", true).done);
    EXPECT_EQ(Describe(root + "/src").size(), 0u);

    // Each entry's .trashinfo names its former path, percent-encoded.
    for (const auto& [name, original] : std::map<std::string, std::string>{{"a b%c", odd}, {"rich", root + "/src/rich"}}) {
        const std::string info = ReadAll(root + "/data/Trash/info/" + name + ".trashinfo");
        const size_t at = info.find("\nPath=");
        ASSERT_NE(at, std::string::npos) << info;
        std::string decoded;
        for (size_t i = at + 6; i < info.size() && info[i] != '\n'; ++i) {
            if (info[i] != '%') {
                decoded += info[i];
                continue;
            }
            decoded += char(std::stoi(info.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        EXPECT_EQ(decoded, original);
    }

    // gio reads the trash through the gvfs daemon, which needs a session bus of its own.
    const std::string command =
        "XDG_DATA_HOME='" + root + "/data' dbus-run-session -- gio trash --list 2>" + root + "/gio-errors";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = ::pclose(pipe);
    if (status != 0 || output.empty())
        GTEST_SKIP() << "gio trash --list cannot read a trash here (needs libglib2.0-bin, gvfs, dbus): "
                     << ReadAll(root + "/gio-errors");
    EXPECT_NE(output.find("\t" + odd + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\t" + root + "/src/rich\n"), std::string::npos) << output;
}

}  // namespace
