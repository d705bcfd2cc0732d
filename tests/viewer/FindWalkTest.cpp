// The walk of Find on real temporary trees: the order of the matches (a directory's after its
// subdirectories', also with several readers), the hidden and system switches, links, mounts,
// directories that cannot be read, and stopping.
#include "fixtures/FileContents.h"
#include "fixtures/RemoveTree.h"
#include "platform/DirectorySearch.h"
#include "platform/FileAttributes.h"
#include "platform/ReturnCodes.h"
#include "platform/Wildcard.h"
#include "viewer/FindWalk.h"

#include <QTemporaryDir>
#include <chrono>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using fixtures::WriteFile;

// Builds small directory trees under a fresh temporary root, runs viewer::FindFiles over them and
// compares the full paths handed to the found callback. Most tests call find(), which searches
// that one root through Find(); the tests of stopping and of progress reports fill in
// FindCallbacks themselves. Where the order matters, the paths are compared as they came;
// elsewhere they are sorted first, because the order within a directory is up to the file system.
// Some tests set the directory read hook to delay or disturb the walk, and it has to be cleared
// again before the next test.
class FindWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        root = temp.path().toStdString();
    }
    void TearDown() override
    {
        // The hook is set through a free function and is no part of the fixture, so one left in
        // place would go on acting in later tests.
        platform::SetDirectoryReadHook({});
        fixtures::RemoveTree(root);
    }
    // Makes one level only, so a parent has to be created before its child: "d1" before "d1/e".
    void dir(const std::string& relative) { ASSERT_EQ(::mkdir((root + "/" + relative).c_str(), 0755), 0) << relative; }
    void file(const std::string& relative) { WriteFile(root + "/" + relative, "x"); }

    // Full paths of the matches in the order handed on.
    static std::vector<std::string> Find(viewer::FindRequest request, std::function<bool()> stop = {})
    {
        // The callbacks hold this local vector by reference, so it is complete, and may be
        // returned, once FindFiles has come back.
        std::vector<std::string> paths;
        viewer::FindCallbacks callbacks;
        callbacks.found = [&](viewer::FoundFiles&& f) {
            // A directory without matches must not be handed on as an empty batch.
            EXPECT_FALSE(f.entries.empty());
            // Joined without a separator: the directory is expected to end in a slash, as in root
            // + "/d1/" and "b.txt".
            for (const platform::DirEntry& e : f.entries) paths.push_back(f.directory + e.name);
        };
        callbacks.stop = std::move(stop);
        // The result is dropped here; a test that wants to know whether the walk was stopped calls
        // FindFiles itself.
        viewer::FindFiles(request, callbacks);
        return paths;
    }
    std::vector<std::string> find(const std::string& mask, uint32_t attributes = 0, unsigned readers = 0)
    {
        return Find({{root}, mask, attributes, readers});
    }

    QTemporaryDir temp;
    // Without a trailing slash, so expected paths are written as root + "/name".
    std::string root;
};

// The order a plain recursive walk gives: each directory's subdirectories in directory order
// first, then its own matching files in directory order.
void ReferenceWalk(const std::string& directory, const std::string& mask, std::vector<std::string>& out)
{
    // The path passed in must end in a slash, since names are appended to it directly. A directory
    // that cannot be opened adds nothing.
    DIR* d = ::opendir(directory.c_str());
    if (!d) return;
    std::vector<std::string> files;
    std::vector<std::string> subdirectories;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // A symbolic link has its own type, not DT_DIR, so it takes the file branch even when it
        // points to a directory and is not followed.
        if (e->d_type == DT_DIR) {
            if (name[0] != '.') subdirectories.push_back(directory + name + "/");
        } else if (name[0] != '.' && platform::WildcardMatch(mask, name)) {
            files.push_back(directory + name);
        }
    }
    ::closedir(d);
    // The handle is closed by now, so the recursion keeps no directory open however deep the tree
    // is. For d1 with b.txt and e/c.txt this puts c.txt out before b.txt.
    for (const std::string& s : subdirectories) ReferenceWalk(s, mask, out);
    out.insert(out.end(), files.begin(), files.end());
}

TEST_F(FindWalkTest, MatchesOfADirectoryComeAfterThoseOfItsSubdirectoriesWithOneOrManyReaders)
{
    // Small and hand-checked first.
    dir("d1");
    dir("d1/e");
    dir("d2");
    file("top.txt");
    file("d1/b.txt");
    file("d1/e/c.txt");
    file("d1/e/c.dat");
    file("d2/d.txt");
    std::vector<std::string> small = find("*.txt", 0, 1);
    ASSERT_EQ(small.size(), 4u);
    // The root's own files come after everything below it. Whether d1 or d2 comes first is left
    // open, as the file system decides that.
    EXPECT_EQ(small.back(), root + "/top.txt");
    const auto at = [&](const std::string& p) { return std::find(small.begin(), small.end(), root + p) - small.begin(); };
    EXPECT_LT(at("/d1/e/c.txt"), at("/d1/b.txt"));

    // A tree wide and deep enough for the readers to run ahead of the order.
    for (int i = 0; i < 30; ++i) {
        const std::string a = "w" + std::to_string(i);
        dir(a);
        file(a + "/f.txt");
        for (int j = 0; j < 8; ++j) {
            const std::string b = a + "/s" + std::to_string(j);
            dir(b);
            file(b + "/g" + std::to_string(j) + ".txt");
            file(b + "/h.dat");
            if (j % 3 == 0) {
                dir(b + "/deep");
                file(b + "/deep/k.txt");
            }
        }
    }
    std::vector<std::string> expected;
    ReferenceWalk(root + "/", "*.txt", expected);
    // Each of the 30 wide directories gives 1 + 8 + 3 matches (k.txt exists for j = 0, 3 and 6),
    // so 360 and the 4 from above make 364. The bound keeps an empty reference from passing as a
    // match.
    ASSERT_GT(expected.size(), 300u);
    for (unsigned readers : {1u, 2u, 4u, 8u}) {
        SCOPED_TRACE(readers);
        // Compared unsorted: more readers may change the speed, not the sequence.
        EXPECT_EQ(find("*.txt", 0, readers), expected);
    }
}

// A hidden directory (a dot name, or the hidden bit) is entered exactly when hidden files are
// searched, a system directory when system files are; their files then follow the same switches.
TEST_F(FindWalkTest, HiddenAndSystemSwitchesChooseFilesAndTheDirectoriesEntered)
{
    file("plain.txt");
    file(".dot.txt");
    dir(".config");
    file(".config/inside.txt");
    dir(".config/.deeper");
    file(".config/.deeper/nested.txt");
    dir("normal");
    file("normal/deep.txt");
    const uint32_t H = platform::FILE_HIDDEN, S = platform::FILE_SYSTEM;
    using Names = std::vector<std::string>;
    const auto check = [&](uint32_t attributes, const Names& names) {
        SCOPED_TRACE(attributes);
        std::vector<std::string> got = find("*.txt", attributes), want;
        for (const std::string& n : names) want.push_back(root + "/" + n);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    };
    check(0, {"normal/deep.txt", "plain.txt"});
    check(H, {"normal/deep.txt", "plain.txt", ".dot.txt", ".config/inside.txt", ".config/.deeper/nested.txt"});

    file("hid.txt");
    file("sys.txt");
    dir("hiddir");
    file("hiddir/inside.txt");
    dir("sysdir");
    file("sysdir/inside.txt");
    const bool xattrs = platform::WriteAttributes(root + "/hid.txt", H).rc() == platform::NO_ERROR &&
                        platform::WriteAttributes(root + "/sys.txt", S).rc() == platform::NO_ERROR &&
                        platform::WriteAttributes(root + "/hiddir", H).rc() == platform::NO_ERROR &&
                        platform::WriteAttributes(root + "/sysdir", S).rc() == platform::NO_ERROR;
    if (!xattrs) GTEST_SKIP() << "the temporary file system keeps no user xattrs";
    const Names dotted = {".dot.txt", ".config/inside.txt", ".config/.deeper/nested.txt"};
    const struct {
        uint32_t attributes;
        Names found;
    } cases[] = {
        {0, {"plain.txt"}},
        {H, {"plain.txt", "hid.txt", "hiddir/inside.txt"}},
        {S, {"plain.txt", "sys.txt", "sysdir/inside.txt"}},
        {H | S, {"plain.txt", "hid.txt", "hiddir/inside.txt", "sys.txt", "sysdir/inside.txt"}},
    };
    for (const auto& c : cases) {
        Names names = c.found;
        names.push_back("normal/deep.txt");
        if (c.attributes & H) names.insert(names.end(), dotted.begin(), dotted.end());
        check(c.attributes, names);
    }
}

TEST_F(FindWalkTest, LinksAreNotFollowedAndDirectoriesAreNeverMatches)
{
    dir("real");
    file("real/m.txt");
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    WriteFile(outside.path().toStdString() + "/away.txt", "x");
    // Following this link would list m.txt a second time under loop/, and following the next would
    // list out/away.txt.
    ASSERT_EQ(::symlink((root + "/real").c_str(), (root + "/loop").c_str()), 0);
    ASSERT_EQ(::symlink(outside.path().toLocal8Bit().constData(), (root + "/out").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/real/m.txt").c_str(), (root + "/alias.txt").c_str()), 0);
    dir("dir.txt");  // a directory whose name matches is walked, not listed
    file("dir.txt/n.txt");
    std::vector<std::string> got = find("*");
    std::sort(got.begin(), got.end());
    // The link to a file is a file; the links to directories are neither entered nor listed.
    EXPECT_EQ(got, (std::vector<std::string>{root + "/alias.txt", root + "/dir.txt/n.txt", root + "/real/m.txt"}));
}

TEST_F(FindWalkTest, DirectoriesThatCannotBeReadAreSkippedSilently)
{
    dir("a");
    file("a/one.txt");
    dir("gone");
    file("gone/never.txt");
    dir("b");
    file("b/two.txt");
    // The directory disappears between being seen and being opened (also what a root user
    // meets where permissions cannot stop him).
    const std::string gone = root + "/gone/";
    const std::string moved = root + "/.moved";
    // The hook sees the path before the directory is opened, with its trailing slash, which is why
    // gone ends in one. The new name starts with a dot, so never.txt does not turn up there
    // either.
    platform::SetDirectoryReadHook([gone, moved](const std::string& path) {
        if (path == gone) ::rename(gone.c_str(), moved.c_str());
    });
    // Root may read a directory whatever its mode, so secret.txt would be found; the case is left
    // out for him.
    if (::geteuid() != 0) {
        dir("locked");
        file("locked/secret.txt");
        ASSERT_EQ(::chmod((root + "/locked").c_str(), 0), 0);
    }
    // The mode is given back right after the search and before the check, so that the tree can be
    // removed even when the check fails.
    std::vector<std::string> got = find("*.txt");
    ::chmod((root + "/locked").c_str(), 0755);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{root + "/a/one.txt", root + "/b/two.txt"}));
}

TEST_F(FindWalkTest, NothingFoundAndStoppingEarly)
{
    for (int i = 0; i < 50; ++i) {
        dir("d" + std::to_string(i));
        file("d" + std::to_string(i) + "/x.txt");
    }
    EXPECT_TRUE(find("nothing*").empty());
    // Stopped once the first directory came: nothing more is handed on, and it says so.
    int handed = 0;
    bool stopNow = false;
    viewer::FindCallbacks callbacks;
    callbacks.found = [&](viewer::FoundFiles&&) {
        ++handed;
        stopNow = true;
    };
    callbacks.stop = [&] { return stopNow; };
    // Each of the 50 directories has a match, so a walk that ran on would call found 50 times. The
    // second reader may already have another directory ready, and that one must be held back too.
    EXPECT_FALSE(viewer::FindFiles({{root}, "*.txt", 0, 2}, callbacks));
    EXPECT_EQ(handed, 1);
}

// Reports are rate-limited, but the last one of a walk names the directory searched last.
TEST_F(FindWalkTest, TheLastSearchedReportIsTheLastDirectory)
{
    dir("x");
    dir("x/y");
    dir("x/y/z");
    platform::SetDirectoryReadHook([](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    std::vector<std::string> reported;
    viewer::FindCallbacks callbacks;
    callbacks.searched = [&](const std::string& directory) { reported.push_back(directory); };
    // An hour never passes within the test, so at most two reports can come: the first one and the
    // closing one.
    callbacks.searchedEvery = std::chrono::hours(1);
    // One reader takes the chain in turn: the root, x, x/y, x/y/z.
    ASSERT_TRUE(viewer::FindFiles({{root}, "*", 0, 1}, callbacks));
    ASSERT_FALSE(reported.empty());
    EXPECT_LE(reported.size(), 2u);
    EXPECT_EQ(reported.back(), root + "/x/y/z/");
}

TEST_F(FindWalkTest, OddNamesAndPathsLongerThanPathMaxAreFound)
{
    // A name that is not UTF-8, one with a newline, and a chain of directories deeper than PATH_MAX.
    file("caf\xe9.txt");
    file("two\nlines.txt");
    // The chain is built relative to an open descriptor, because system calls refuse an absolute
    // path longer than PATH_MAX.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // 200 characters are valid for a single name; 25 levels of 201 with the slash add 5025 to the
    // root's length, above the 4096 of PATH_MAX on Linux.
    const std::string level(200, 'd');
    std::string deep = root;
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(::mkdirat(fd, level.c_str(), 0755), 0);
        const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        deep += "/" + level;
    }
    ASSERT_GT(deep.size(), size_t(PATH_MAX));
    const int leaf = ::openat(fd, "bottom.txt", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(leaf, 0);
    ::close(leaf);
    ::close(fd);
    std::vector<std::string> got = find("*.txt");
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{root + "/caf\xe9.txt", deep + "/bottom.txt", root + "/two\nlines.txt"}));
}

TEST_F(FindWalkTest, RootsAreSearchedInTheirOrder)
{
    dir("first");
    dir("second");
    file("first/a.txt");
    file("second/b.txt");
    // The roots are given against both their alphabetical order and the order of creation, so
    // neither can produce the expected result by chance.
    EXPECT_EQ(Find({{root + "/second", root + "/first"}, "*.txt"}),
              (std::vector<std::string>{root + "/second/b.txt", root + "/first/a.txt"}));
}

TEST_F(FindWalkTest, OtherFileSystemsBelowTheRootAreNotEntered)
{
    // /dev/shm is usually a tmpfs mounted inside /dev's devtmpfs.
    struct stat devStat {}, shmStat {};
    if (::stat("/dev", &devStat) != 0 || ::stat("/dev/shm", &shmStat) != 0 || devStat.st_dev == shmStat.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no separate file system mounted at /dev/shm";
    // The process id keeps runs at the same time from finding each other's file.
    const std::string name = "vdl-find-mount-" + std::to_string(::getpid());
    WriteFile("/dev/shm/" + name, "x");
    const std::vector<std::string> fromShm = Find({{"/dev/shm"}, name});
    // The same name is searched from above the mount. The file is removed before the checks, so a
    // failure leaves nothing behind in /dev/shm.
    const std::vector<std::string> fromDev = Find({{"/dev"}, name});
    ::unlink(("/dev/shm/" + name).c_str());
    EXPECT_EQ(fromShm, std::vector<std::string>{"/dev/shm/" + name});  // it is there to find
    EXPECT_TRUE(fromDev.empty()) << (fromDev.empty() ? "" : fromDev[0]);
}

}  // namespace
