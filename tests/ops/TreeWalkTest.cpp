// The walker on whole trees: what a directory is decided by identity (never by the spelling of
// its path), trees of any depth, the sub-directory questions of a delete, the trash, mounts
// inside a tree, directories that cannot be entered, hard links and long names that cannot be
// kept. Real trees in a temporary directory, real bind mounts where the machine allows.
#include "ops/Walker.h"
#include "platform/FileService.h"
#include "platform/ReturnCodes.h"
#include "ScriptedHost.h"
#include "TempTreeFixture.h"
#include "core/TextHelpers.h"
#include "fixtures/FileContents.h"
#include "resources/VDL.h"
#include "shell/OperationMessages.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <pthread.h>
#include <set>
#include <stdexcept>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ops;

namespace {

using fixtures::BindMount;
using fixtures::PathExists;
using fixtures::ReadFile;
using fixtures::ScriptedHost;
using fixtures::Tree;
using fixtures::WriteFile;

// `levels` directories "d" one in another below `top`, a file at the top and "leaf" at the
// bottom; made relative to open directories, as plain paths stop at PATH_MAX.
void MakeChain(const std::string& top, int levels)
{
    ::mkdir(top.c_str(), 0755);
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int file = ::openat(fd, "top", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ::close(file);
    for (int level = 0; level < levels; ++level) {
        ::mkdirat(fd, "d", 0755);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    const int leaf = ::openat(fd, "leaf", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (::write(leaf, "bottom", 6) != 6) ADD_FAILURE() << "leaf not written";
    ::close(leaf);
    ::close(fd);
}

// How many "d" levels lie below `top`, and the text of the file "leaf" at the bottom.
int ChainDepth(const std::string& top, std::string* leaf = nullptr)
{
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int depth = 0;
    for (int next; (next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0; ++depth) {
        ::close(fd);
        fd = next;
    }
    if (leaf) {
        char text[16] = {};
        const int file = ::openat(fd, "leaf", O_RDONLY | O_CLOEXEC);
        leaf->assign(text, file >= 0 ? size_t(std::max<ssize_t>(::read(file, text, sizeof text), 0)) : 0);
        if (file >= 0) ::close(file);
    }
    ::close(fd);
    return depth;
}

// Runs `body` on a thread with the stack of the system's file-operation thread (819,200
// bytes): a walk that recursed once per level would overflow it long before 5,000 levels.
void OnOperationStack(std::function<void()> body)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 819200);
    pthread_t thread;
    const auto run = [](void* work) -> void* {
        (*static_cast<std::function<void()>*>(work))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &body), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Removes what a test made deeper than the fixture's own removal reaches.
void RemoveDeep(const std::string& path) { (void)std::system(("rm -rf '" + path + "'").c_str()); }

std::set<std::string> Names(const std::string& directory)
{
    std::set<std::string> names;
    for (const auto& [path, content] : Tree(directory))
        if (path.find('/', 1) == std::string::npos) names.insert(path.substr(1));
    return names;
}

class TreeWalkTest : public fixtures::TempTreeFixture {
protected:
    ItemResult Run(Operation op, const std::string& path, bool isDirectory, const std::string& destination = {})
    {
        Walk walk{host, state, options};
        return ProcessItem(walk, op, path, isDirectory, destination);
    }
    void Reset()
    {
        host.messages.clear();
        host.infos.clear();
        cancel = false;
    }
    // A project tree: two levels of directories, files at each, a dot-directory.
    void MakeProject(const std::string& p)
    {
        for (const char* dir : {"", "/.git", "/sub", "/sub/deeper", "/other"}) ::mkdir((p + dir).c_str(), 0755);
        for (const char* file : {"/.git/HEAD", "/top", "/sub/one", "/sub/deeper/two", "/other/three"})
            WriteFile(p + file, file);
    }

    ScriptedHost host;
    std::atomic<bool> cancel{false};
    WalkState state{&cancel};
    WalkOptions options;
};

// Copying or moving C into C itself or below it, by a link, "//", "/./" or a link above the
// destination, is refused with one message before anything is written. A walk that would go on
// for ever (and see no Abort) is thrown out of after many directories, so the fault shows as a
// failure, not a hang.
TEST_F(TreeWalkTest, ADirectoryIsNeverCopiedOrMovedIntoItselfByAnotherSpelling)
{
    const std::string c = root + "/src/C";
    ::mkdir(c.c_str(), 0755);
    ::mkdir((c + "/sub").c_str(), 0755);
    WriteFile(c + "/f", "f");
    ASSERT_EQ(::symlink(c.c_str(), (root + "/src/Clink").c_str()), 0);
    const auto before = Tree(root + "/src");
    int made = 0;
    host.onInfo = [&](const std::string& text) {
        if (text.rfind("CREATED directory ", 0) == 0 && ++made > 50) throw std::runtime_error("a walk without end");
    };
    struct Case {
        Operation op;
        std::string destination;
    };
    for (const Case& item : {Case{Operation::Copy, root + "/src/Clink"}, Case{Operation::Copy, "/" + c + "/sub"},
                             Case{Operation::Copy, root + "/src/./C"}, Case{Operation::Move, root + "/src/Clink/sub"},
                             Case{Operation::Move, root + "/src/Clink/"}}) {
        SCOPED_TRACE(item.destination);
        Reset();
        made = 0;
        bool done = true;
        EXPECT_NO_THROW(done = Run(item.op, c, true, item.destination).done);
        EXPECT_FALSE(done);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].code, shell::MSG_CREATE_DIRECTORY_FAILED);
        EXPECT_EQ(Tree(root + "/src"), before);
    }

    // The same directory seen through a bind mount.
    ::mkdir((root + "/bound").c_str(), 0755);
    const BindMount bound(c, root + "/bound");
    if (!bound.mounted) GTEST_SKIP() << "no bind mount here: " << bound.refusal;
    Reset();
    EXPECT_FALSE(Run(Operation::Copy, c, true, root + "/bound/sub").done);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].code, shell::MSG_CREATE_DIRECTORY_FAILED);
    EXPECT_EQ(Tree(root + "/src"), before);

    // A mount inside the tree that shows the destination: the walk reaches the copy it is
    // making, and does not enter it.
    ::mkdir((c + "/m").c_str(), 0755);
    ::mkdir((root + "/dst/in").c_str(), 0755);
    const BindMount destination(root + "/dst/in", c + "/m");
    ASSERT_TRUE(destination.mounted) << destination.refusal;
    Reset();
    made = 0;
    bool done = true;
    EXPECT_NO_THROW(done = Run(Operation::Copy, c, true, root + "/dst/in").done);
    EXPECT_FALSE(done);
    EXPECT_EQ(host.textsOf(shell::MSG_CREATE_DIRECTORY_FAILED), std::vector<std::string>{root + "/dst/in/C/m/C"});
    EXPECT_EQ(ReadFile(root + "/dst/in/C/f"), "f");
}

// A directory moved (or copied) onto itself, into its own parent, is refused whole: its empty
// sub-directories stay too.
TEST_F(TreeWalkTest, ADirectoryMovedOntoItselfIsLeftWhole)
{
    const std::string d = root + "/src/D";
    for (const char* dir : {"", "/empty1", "/sub", "/sub/empty2"}) ::mkdir((d + dir).c_str(), 0755);
    WriteFile(d + "/f.txt", "f");
    const auto before = Tree(root + "/src");
    for (const Operation op : {Operation::Move, Operation::Copy}) {
        Reset();
        EXPECT_FALSE(Run(op, d, true, root + "/src").done);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].code, shell::MSG_IO_ERROR_CONFIRM);
        EXPECT_EQ(host.messages[0].rc, platform::ERROR_FILE_EXISTS);
        EXPECT_EQ(Tree(root + "/src"), before);
    }
}

// Depth is no limit: 5,000 levels are copied, moved file by file and deleted for good.
TEST_F(TreeWalkTest, ATreeFiveThousandLevelsDeepIsCopiedMovedAndDeleted)
{
    constexpr int kLevels = 5000;
    struct Cleanup {
        std::string root;
        ~Cleanup()
        {
            for (const char* deep : {"/src/deep", "/dst/deep", "/dst/moved"}) RemoveDeep(root + deep);
        }
    } cleanup{root};
    MakeChain(root + "/src/deep", kLevels);
    ASSERT_EQ(ChainDepth(root + "/src/deep"), kLevels);

    bool copied = false, moved = false, deleted = false;
    int copiedDepth = 0, movedDepth = 0;
    std::string copiedLeaf, movedLeaf;
    OnOperationStack([&] {
        copied = Run(Operation::Copy, root + "/src/deep", true, root + "/dst").done;
        copiedDepth = ChainDepth(root + "/dst/deep", &copiedLeaf);
        ::mkdir((root + "/dst/moved").c_str(), 0755);
        platform::FailFileServiceCall(1, EXDEV);  // refused as one rename: level by level
        moved = Run(Operation::Move, root + "/dst/deep", true, root + "/dst/moved").done;
        movedDepth = ChainDepth(root + "/dst/moved/deep", &movedLeaf);
        state.forceDelete = true;
        deleted = Run(Operation::Delete, root + "/dst/moved/deep", true).done;
    });
    EXPECT_TRUE(copied);
    EXPECT_EQ(copiedDepth, kLevels);
    EXPECT_EQ(copiedLeaf, "bottom");
    EXPECT_TRUE(moved);
    EXPECT_EQ(movedDepth, kLevels);
    EXPECT_EQ(movedLeaf, "bottom");
    EXPECT_FALSE(PathExists(root + "/dst/deep"));
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(PathExists(root + "/dst/moved/deep"));
    EXPECT_TRUE(host.messages.empty());
}

// An Abort is seen before the next directory however deep the walk is.
TEST_F(TreeWalkTest, AnAbortIsSeenBeforeTheNextDirectoryAtAnyDepth)
{
    MakeChain(root + "/src/chain", 300);
    int made = 0;
    host.onInfo = [&](const std::string& text) {
        if (text.rfind("CREATED directory ", 0) == 0 && ++made == 10) cancel = true;
    };
    EXPECT_FALSE(Run(Operation::Copy, root + "/src/chain", true, root + "/dst").done);
    EXPECT_TRUE(state.aborted());
    EXPECT_LE(ChainDepth(root + "/dst/chain"), 10);
    EXPECT_EQ(ChainDepth(root + "/src/chain"), 300);
}

// Each directory is asked about once, before it is entered: No keeps it with everything in
// it (nothing below it is asked about); the question names the whole path.
TEST_F(TreeWalkTest, EachDirectoryIsAskedAboutOnceBeforeItIsEntered)
{
    const std::string p = root + "/src/My Projects";
    for (const char* dir : {"", "/copy1", "/copy1/many", "/other"}) ::mkdir((p + dir).c_str(), 0755);
    for (const char* file : {"/top", "/copy1/c", "/copy1/many/m1", "/copy1/many/m2", "/other/o"}) WriteFile(p + file, file);
    const auto kept = Tree(p + "/copy1");
    options.confirmSubdirectoryDelete = true;
    state.forceDelete = true;
    host.respond = [&](int, const std::string& text) { return text == p + "/copy1" ? vdl::MBID_NO : vdl::MBID_YES; };
    EXPECT_FALSE(Run(Operation::Delete, p, true).done);
    const std::vector<std::string> asked = host.textsOf(shell::MSG_CONFIRM_DELETE_TREE);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], p);
    EXPECT_EQ(std::set<std::string>(asked.begin() + 1, asked.end()), (std::set<std::string>{p + "/copy1", p + "/other"}));
    EXPECT_EQ(Tree(p + "/copy1"), kept);
    EXPECT_FALSE(PathExists(p + "/top"));
    EXPECT_FALSE(PathExists(p + "/other"));
    EXPECT_EQ(host.messages.size(), 3u);  // nothing else: a directory kept is no failure of its parent
}

// "Yes to All" answers the rest of the request; Cancel stops it as Abort does.
TEST_F(TreeWalkTest, YesToAllAnswersTheRestAndCancelStopsTheRequest)
{
    options.confirmSubdirectoryDelete = true;
    for (const bool forced : {true, false}) {
        SCOPED_TRACE(forced);
        state.forceDelete = forced;
        Reset();
        MakeProject(root + "/src/a");
        MakeProject(root + "/src/b");
        host.answers[shell::MSG_CONFIRM_DELETE_TREE] = vdl::MBID_YESTOALL;
        EXPECT_TRUE(Run(Operation::Delete, root + "/src/a", true).done);
        EXPECT_TRUE(Run(Operation::Delete, root + "/src/b", true).done);
        EXPECT_EQ(host.textsOf(shell::MSG_CONFIRM_DELETE_TREE), std::vector<std::string>{root + "/src/a"});
        EXPECT_TRUE(Names(root + "/src").empty());
        state.yesToAll = false;  // a new request

        MakeProject(root + "/src/c");
        const auto before = Tree(root + "/src");
        host.messages.clear();
        host.answers[shell::MSG_CONFIRM_DELETE_TREE] = vdl::MBID_CANCEL;
        EXPECT_FALSE(Run(Operation::Delete, root + "/src/c", true).done);
        EXPECT_TRUE(state.aborted());
        EXPECT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(Tree(root + "/src"), before);
        fixtures::RemoveTree(root + "/src/c");
        fixtures::RemoveTree(root + "/data");
    }
}

// A directory whose whole tree is deleted goes to the trash as one entry, whether each
// sub-directory was confirmed or "Yes to All" answered; where a part is kept, the other parts
// go one by one.
TEST_F(TreeWalkTest, ADirectoryDeletedWholeGoesToTheTrashAsOneEntry)
{
    const std::string p = root + "/src/project";
    const std::string trash = root + "/data/Trash/files";
    options.confirmSubdirectoryDelete = true;
    MakeProject(p);
    const auto before = Tree(p);
    host.answers[shell::MSG_CONFIRM_DELETE_TREE] = vdl::MBID_YES;
    EXPECT_TRUE(Run(Operation::Delete, p, true).done);
    EXPECT_EQ(host.messages.size(), 5u);  // the project and its four directories
    EXPECT_EQ(Names(trash), std::set<std::string>{"project"});
    EXPECT_EQ(Tree(trash + "/project"), before);

    MakeProject(p);
    host.respond = [&](int, const std::string& text) { return text == p + "/sub" ? vdl::MBID_NO : vdl::MBID_YES; };
    EXPECT_FALSE(Run(Operation::Delete, p, true).done);
    EXPECT_EQ(Names(p), std::set<std::string>{"sub"});
    EXPECT_EQ(Tree(p + "/sub"), Tree(trash + "/project/sub"));
    EXPECT_EQ(Names(trash), (std::set<std::string>{"project", ".git", "other", "top"}));
    EXPECT_EQ(Tree(trash + "/other"), (std::map<std::string, std::string>{{"/three", "/other/three"}}));
}

// A file system mounted inside a tree (here a bind mount of a directory of the same file
// system): a copy goes through it; a delete, forced or to the trash, leaves it with all it
// holds and says it is a mount point; a move takes its files, never the mount.
TEST_F(TreeWalkTest, AMountInsideATreeIsLeftAndReportedAsAMountPoint)
{
    const std::string outside = root + "/outside";
    ::mkdir(outside.c_str(), 0755);
    ::mkdir((outside + "/od").c_str(), 0755);
    WriteFile(outside + "/o1", "o1");
    WriteFile(outside + "/od/o2", "o2");
    const std::string o = root + "/src/O";
    const auto fill = [&] {
        for (const char* dir : {"", "/keep", "/bindmnt"}) ::mkdir((o + dir).c_str(), 0755);
        WriteFile(o + "/f", "f");
        WriteFile(o + "/keep/k", "k");
    };
    fill();
    const BindMount mount(outside, o + "/bindmnt");
    if (!mount.mounted) GTEST_SKIP() << "no bind mount here: " << mount.refusal;
    const auto mounted = Tree(outside);

    EXPECT_TRUE(Run(Operation::Copy, o, true, root + "/dst").done);
    EXPECT_EQ(Tree(root + "/dst/O/bindmnt"), mounted);
    fixtures::RemoveTree(root + "/dst/O");

    struct Case {
        bool forced;
        bool confirm;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, false}, Case{false, true}}) {
        SCOPED_TRACE(std::to_string(c.forced) + std::to_string(c.confirm));
        Reset();
        fill();
        state.forceDelete = c.forced;
        options.confirmSubdirectoryDelete = c.confirm;
        host.answers[shell::MSG_CONFIRM_DELETE_TREE] = vdl::MBID_YES;
        EXPECT_FALSE(Run(Operation::Delete, o, true).done);
        EXPECT_EQ(host.textsOf(shell::MSG_MOUNT_POINT), std::vector<std::string>{o + "/bindmnt"});
        EXPECT_TRUE(host.textsOf(shell::MSG_CURRENT_DIRECTORY).empty());
        EXPECT_EQ(Tree(outside), mounted);
        EXPECT_EQ(Names(o), std::set<std::string>{"bindmnt"});
        EXPECT_FALSE(Names(root + "/data/Trash/files").count("O"));
    }

    Reset();
    fill();
    options.confirmSubdirectoryDelete = false;
    EXPECT_FALSE(Run(Operation::Move, o, true, root + "/dst").done);
    EXPECT_EQ(Tree(root + "/dst/O/bindmnt"), mounted);
    EXPECT_EQ(ReadFile(root + "/dst/O/keep/k"), "k");
    EXPECT_TRUE(Tree(outside).empty());  // its files moved; the mount itself stayed
    EXPECT_EQ(Names(o), std::set<std::string>{"bindmnt"});
    EXPECT_EQ(host.textsOf(shell::MSG_MOUNT_POINT), std::vector<std::string>{o + "/bindmnt"});
}

// A directory that can be read but not entered (mode 600) is reported like an unreadable file:
// the copy makes no empty copy of it, a move keeps it with what it holds. Run with an ordinary
// user's rights (root takes them for this thread with setfsuid, which mode bits then bind).
TEST_F(TreeWalkTest, ADirectoryThatCannotBeEnteredIsReportedAndAMoveKeepsIt)
{
    const std::string t = root + "/src/t";
    ::mkdir(t.c_str(), 0755);
    ::mkdir((t + "/noexec").c_str(), 0755);
    ::mkdir((root + "/dst/moved").c_str(), 0755);
    WriteFile(t + "/a.txt", "a");
    WriteFile(t + "/noexec/inside.txt", "inside");
    const bool asRoot = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    if (asRoot) {
        for (const std::string& path : {root, root + "/src", root + "/dst", root + "/dst/moved", t, t + "/a.txt",
                                        t + "/noexec", t + "/noexec/inside.txt"})
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
    }
    ::chmod((t + "/noexec").c_str(), 0600);
    struct OrdinaryUser {
        explicit OrdinaryUser(bool root) : root(root)
        {
            if (root) ::setfsuid(kNobody);
        }
        ~OrdinaryUser()
        {
            if (root) ::setfsuid(0);
        }
        bool root;
    } user(asRoot);
    if (::access((t + "/noexec/inside.txt").c_str(), F_OK) == 0 && ::faccessat(AT_FDCWD, (t + "/noexec/inside.txt").c_str(), R_OK, AT_EACCESS) == 0)
        GTEST_SKIP() << "mode bits do not keep this user out here";

    EXPECT_FALSE(Run(Operation::Copy, t, true, root + "/dst").done);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].code, shell::MSG_IO_ERROR_CONFIRM);
    EXPECT_EQ(host.messages[0].text, core::AbbreviatePath(t + "/noexec", 32));
    EXPECT_EQ(host.messages[0].rc, platform::ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadFile(root + "/dst/t/a.txt"), "a");
    EXPECT_FALSE(PathExists(root + "/dst/t/noexec"));

    Reset();
    platform::FailFileServiceCall(1, EXDEV);  // as between file systems: file by file
    EXPECT_FALSE(Run(Operation::Move, t, true, root + "/dst/moved").done);
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(ReadFile(root + "/dst/moved/t/a.txt"), "a");
    EXPECT_FALSE(PathExists(t + "/a.txt"));
    ::chmod((t + "/noexec").c_str(), 0755);  // to look inside
    EXPECT_EQ(ReadFile(t + "/noexec/inside.txt"), "inside");
}

// Names of one file inside a copied tree stay names of one file, counted once.
TEST_F(TreeWalkTest, HardLinksInACopiedTreeStayLinksAndCountOnce)
{
    const std::string t = root + "/src/t";
    ::mkdir(t.c_str(), 0755);
    ::mkdir((t + "/sub").c_str(), 0755);
    WriteFile(t + "/a", std::string(1000, 'a'));
    WriteFile(t + "/plain", "p");
    ASSERT_EQ(::link((t + "/a").c_str(), (t + "/b").c_str()), 0);
    ASSERT_EQ(::link((t + "/a").c_str(), (t + "/sub/c").c_str()), 0);
    EXPECT_TRUE(Run(Operation::Copy, t, true, root + "/dst").done);
    struct stat a, b, c;
    ASSERT_EQ(::lstat((root + "/dst/t/a").c_str(), &a), 0);
    ASSERT_EQ(::lstat((root + "/dst/t/b").c_str(), &b), 0);
    ASSERT_EQ(::lstat((root + "/dst/t/sub/c").c_str(), &c), 0);
    EXPECT_EQ(a.st_nlink, 3u);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(a.st_ino, c.st_ino);
    EXPECT_EQ(ReadFile(root + "/dst/t/sub/c"), std::string(1000, 'a'));
    EXPECT_EQ(state.bytesDone, 1001u);
    EXPECT_EQ(state.filesDone, 2u);

    // A move to another file system copies them: still one file there.
    QTemporaryDir other(QStringLiteral("/dev/shm/vdl-links-XXXXXX"));
    const std::string away = other.path().toStdString();
    if (!other.isValid() || platform::SameFileSystem(root, away))
        GTEST_SKIP() << "no second file system at /dev/shm for the move across file systems";
    EXPECT_TRUE(Run(Operation::Move, t, true, away).done);
    ASSERT_EQ(::lstat((away + "/t/b").c_str(), &b), 0);
    ASSERT_EQ(::lstat((away + "/t/sub/c").c_str(), &c), 0);
    EXPECT_EQ(b.st_nlink, 3u);
    EXPECT_EQ(b.st_ino, c.st_ino);
    EXPECT_FALSE(PathExists(t));
}

// The invalid-name retry of a move takes the source away only when the copy carries its long
// name: a link, which cannot hold a user attribute, stays where it was.
TEST_F(TreeWalkTest, AMoveKeepsItsSourceWhenTheLongNameCannotBeKept)
{
    const std::string source = root + "/src/a long name.txt";
    ASSERT_EQ(::symlink("somewhere", source.c_str()), 0);
    host.invalidNameTo = root + "/dst/SHORT.TXT";
    Walk walk{host, state, options};
    platform::FailFileServiceCall(1, ENAMETOOLONG);  // the target file system refuses the name
    DelCpyMovFileSearch(walk, root + "/src/*", Operation::Move, {}, root + "/dst/");
    EXPECT_EQ(host.invalidNames, 1);
    EXPECT_TRUE(PathExists(source));
    EXPECT_FALSE(PathExists(root + "/dst/SHORT.TXT"));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].code, shell::MSG_IO_ERROR_CONFIRM);
    EXPECT_FALSE(state.itemSucceeded);
}

}  // namespace
