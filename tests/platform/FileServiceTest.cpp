/*
 * Exercises copying, moving, renaming, deleting and trashing against real files, mostly inside a
 * temporary directory made afresh for each test. Two hooks steer the code under test:
 * FailFileServiceCall(n, e) makes the n-th system call fail with errno e, and
 * RunAtFileServiceRead(n, f) runs f at the n-th read of a copy. Both are armed just before the
 * operation, since their counts start at the arming, and FailFileServiceCall(0, 0) disarms the
 * first. After an operation the tests look at its return code, at the bytes left in source and
 * target, and at the names in the directory, where a forgotten temporary file would show up as an
 * extra entry.
 */
#include "platform/FileService.h"
#include "platform/ReturnCodes.h"
#include "ScopedEnv.h"
#include "fixtures/FileContents.h"
#include "fixtures/RemoveTree.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

using fixtures::PathExists;
using fixtures::Names;
using fixtures::ReadFile;
using fixtures::WriteFile;

// The i / 7 term keeps the bytes from repeating every 256 positions: byte 0 is 0 while byte 256 is
// 36. A block copied to the wrong offset therefore shows up in a plain comparison. Byte 2 is 262 &
// 0xFF = 6.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 131 + i / 7) & 0xFF);
    return bytes;
}

// Each test gets its own object and so its own empty directory, which is why tests can count the
// entries in it.
class FileService : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT ended the test early, perhaps with a failure still
        // armed; without this reset it would hit a call of the next test.
        FailFileServiceCall(0, 0);
        fixtures::RemoveTree(dir.path().toStdString());  // names that are not UTF-8 included
    }
    // Joins plain bytes instead of going through QString, so a name with a byte such as \xff
    // reaches the system calls unchanged.
    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    QTemporaryDir dir;
};

// Sets every attribute to a value that a fresh file would not have by chance, copies once, then
// compares the target with the source attribute by attribute.
TEST_F(FileService, CopyCarriesDataModeTimesAndUserAttributesOfAnOddName)
{
    const std::string source = path("a b\n\xff quote'.txt");
    const std::string target = path("copy \xfe.txt");
    const std::string data = Pattern(300000);
    WriteFile(source, data);
    // Set by chmod because the mode given at creation is narrowed by the umask.
    ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
    // The first entry is the access time, the second the modification time. The odd nanoseconds
    // reveal a copy that keeps whole seconds or microseconds only.
    const timespec times[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    // The explicit length is needed because the value holds a zero byte: 4 binary bytes and the 5
    // of "hello" make 9.
    const std::string ea("\xFD\xFF\x05\x00hello", 9);
    // Some file systems refuse user attributes. The result is remembered so that the rest of the
    // test still counts there.
    const bool xattrs = ::setxattr(source.c_str(), "user..LONGNAME", ea.data(), ea.size(), 0) == 0;

    ASSERT_EQ(CopyFile(source, target, Replace::No).rc(), NO_ERROR);
    struct stat s, t;
    ASSERT_EQ(::stat(source.c_str(), &s), 0);
    ASSERT_EQ(::stat(target.c_str(), &t), 0);  // before reading it moves the access time
    EXPECT_EQ(ReadFile(target), data);
    // The mask drops the file type bits and leaves the permissions with the set-id and sticky
    // bits.
    EXPECT_EQ(t.st_mode & 07777, 0640u);
    EXPECT_EQ(t.st_mtim.tv_sec, s.st_mtim.tv_sec);
    EXPECT_EQ(t.st_mtim.tv_nsec, 987654321);
    EXPECT_EQ(t.st_atim.tv_nsec, 123456789);
    if (xattrs) {
        char value[64];
        const ssize_t n = ::getxattr(target.c_str(), "user..LONGNAME", value, sizeof value);
        ASSERT_EQ(n, ssize_t(ea.size()));
        EXPECT_EQ(std::string(value, size_t(n)), ea);
    }
    EXPECT_EQ(Names(dir.path().toStdString()).size(), 2u);  // no temporary left
}

// Builds a 64 MiB file with 4 KiB of data in its middle and checks that the copy has the same
// length and bytes without taking up the space of the holes.
TEST_F(FileService, CopyKeepsHolesAndLength)
{
    const std::string source = path("sparse.img");
    const int fd = ::open(source.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Extending an empty file by ftruncate sets its length without writing data, which leaves one
    // large hole. The write at 32 MiB then splits it in two.
    ASSERT_EQ(::ftruncate(fd, 64 << 20), 0);
    const std::string middle = Pattern(4096);
    ASSERT_EQ(::pwrite(fd, middle.data(), middle.size(), 32 << 20), ssize_t(middle.size()));
    ::close(fd);
    struct stat s;
    ASSERT_EQ(::stat(source.c_str(), &s), 0);
    // st_blocks counts units of 512 bytes whatever the block size of the file system. A source
    // that already takes more than 4 MiB has no holes worth testing.
    if (s.st_blocks * 512 > (4 << 20)) GTEST_SKIP() << "this file system does not keep holes";

    ASSERT_EQ(CopyFile(source, path("sparse copy.img"), Replace::No).rc(), NO_ERROR);
    struct stat t;
    ASSERT_EQ(::stat(path("sparse copy.img").c_str(), &t), 0);
    EXPECT_EQ(t.st_size, 64 << 20);
    EXPECT_LT(t.st_blocks * 512, 4 << 20);  // not 64 MiB of zeros
    const std::string copy = ReadFile(path("sparse copy.img"));
    EXPECT_EQ(copy.substr(32 << 20, 4096), middle);
    // npos means that no byte other than zero was found in the first 32 MiB, so the hole reads
    // back as zeros.
    EXPECT_EQ(copy.substr(0, 32 << 20).find_first_not_of('\0'), std::string::npos);
}

// Runs copy and move through both answers to an existing target. With Replace::No the target keeps
// "old" and the call reports ERROR_FILE_EXISTS; with Replace::Yes it ends up as "new".
TEST_F(FileService, ExistingTargetsAreReplacedOnlyWhenAsked)
{
    WriteFile(path("new"), "new");
    struct Case {
        Replace replace;
        int expected;
        const char* left;
    };
    for (const Case c : {Case{Replace::No, ERROR_FILE_EXISTS, "old"}, Case{Replace::Yes, NO_ERROR, "new"}}) {
        WriteFile(path("old"), "old");
        EXPECT_EQ(CopyFile(path("new"), path("old"), c.replace).rc(), c.expected);
        EXPECT_EQ(ReadFile(path("old")), c.left);
        // Both files are written again because the copy above may have changed the target and a
        // successful move uses up its source.
        WriteFile(path("moved"), "new");
        WriteFile(path("old"), "old");
        EXPECT_EQ(MoveFile(path("moved"), path("old"), c.replace).rc(), c.expected);
        EXPECT_EQ(ReadFile(path("old")), c.left);
        // Only a refused move leaves its source behind.
        EXPECT_EQ(PathExists(path("moved")), c.replace == Replace::No);
    }
    // Where the file system refuses RENAME_NOREPLACE the move still never replaces.
    WriteFile(path("moved"), "new");
    // Call 1 of a move is the rename, so EINVAL there stands for a file system that does not know
    // the flag. The move has to find another way that still respects an existing target.
    FailFileServiceCall(1, EINVAL);
    EXPECT_EQ(MoveFile(path("moved"), path("old"), Replace::No).rc(), ERROR_FILE_EXISTS);
    // Armed again because the failure above has been used up. This time the target name is free,
    // so the same detour has to succeed.
    FailFileServiceCall(1, EINVAL);
    EXPECT_EQ(MoveFile(path("moved"), path("free"), Replace::No).rc(), NO_ERROR);
    FailFileServiceCall(0, 0);
    EXPECT_EQ(ReadFile(path("old")), "new");
    EXPECT_EQ(ReadFile(path("free")), "new");
    EXPECT_FALSE(PathExists(path("moved")));
}

// The link's destination is never created, so a copy that followed the link would fail instead of
// producing a second link.
TEST_F(FileService, ALinkIsCopiedAsALink)
{
    ASSERT_EQ(::symlink("../somewhere else", path("link").c_str()), 0);
    ASSERT_EQ(CopyFile(path("link"), path("link copy"), Replace::No).rc(), NO_ERROR);
    char text[64] = {};
    // readlink adds no terminating zero. The zeroed buffer and the size less one provide it for
    // the comparison below. The text is 17 bytes long.
    ASSERT_EQ(::readlink(path("link copy").c_str(), text, sizeof text - 1), 17);
    EXPECT_STREQ(text, "../somewhere else");
}

// Whichever system call fails, the target holds either its old content or the whole copy, the
// source is untouched and no temporary file remains.
TEST_F(FileService, AFailureAtAnyCallLosesNothing)
{
    const std::string data = Pattern(1 << 20);
    WriteFile(path("source"), data);
    WriteFile(path("target"), "old");
    // Starts the call count afresh with nothing set to fail, so the copy below is a clean run that
    // measures how many calls there are to break.
    FailFileServiceCall(0, 0);
    ASSERT_EQ(CopyFile(path("source"), path("target"), Replace::Yes).rc(), NO_ERROR);
    const int calls = FileServiceCallsMade();
    // Guards the loops below: with a count near zero they would pass without having tested
    // anything.
    ASSERT_GT(calls, 5);
    int failures = 0;
    for (int errorNumber : {ENOSPC, EIO}) {
        for (int n = 1; n <= calls; ++n) {
            // An earlier round may have succeeded and replaced the target, so each round starts
            // from the old content again.
            WriteFile(path("target"), "old");
            FailFileServiceCall(n, errorNumber);
            const int rc = CopyFile(path("source"), path("target"), Replace::Yes).rc();
            // Disarmed before the checks, so that a failure whose turn never came cannot strike
            // later.
            FailFileServiceCall(0, 0);
            SCOPED_TRACE("call " + std::to_string(n));
            // The return code decides which content is right. A call whose failure the copy can
            // work around returns NO_ERROR, and then the whole data must be there; after any other
            // code the target must still be "old".
            EXPECT_EQ(ReadFile(path("target")), rc == NO_ERROR ? data : "old");
            EXPECT_EQ(ReadFile(path("source")), data);
            EXPECT_EQ(Names(dir.path().toStdString()).size(), 2u);
            if (rc != NO_ERROR) ++failures;
        }
    }
    // There are 2 * calls rounds, so more than half of them must report an error. With 20 calls
    // that is at least 21 of 40 rounds; fewer would mean that errors are being swallowed.
    EXPECT_GT(failures, calls);  // most calls cannot be worked around
}

// Makes the first call of a copy and of a directory creation fail with each errno and compares the
// translated code. As nothing gets created, the names stay free for the next row.
TEST_F(FileService, ErrorsComeBackAsTheSystemsCodes)
{
    WriteFile(path("source"), "x");
    const std::pair<int, int> table[] = {{ENOSPC, ERROR_DISK_FULL},  {EIO, ERROR_GEN_FAILURE},
                                         {EACCES, ERROR_ACCESS_DENIED}, {EROFS, ERROR_WRITE_PROTECT},
                                         {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE}, {EINVAL, ERROR_INVALID_NAME}};
    for (const auto& [errorNumber, code] : table) {
        FailFileServiceCall(1, errorNumber);
        EXPECT_EQ(CopyFile(path("source"), path("target"), Replace::No).rc(), code) << errorNumber;
        // Each arming serves one operation, so it is repeated before the second one.
        FailFileServiceCall(1, errorNumber);
        EXPECT_EQ(MakeDirectory(path("dir")).rc(), code) << errorNumber;
        // Must follow the call directly: errno has to survive the way out of MakeDirectory, and a
        // later system call could overwrite it.
        EXPECT_EQ(errno, errorNumber);
    }
    FailFileServiceCall(0, 0);
    EXPECT_FALSE(PathExists(path("target")));
    EXPECT_EQ(RemoveForGood(path("missing")).rc(), ERROR_FILE_NOT_FOUND);
}

// Checks the details of an error, not just its code. For operations with two paths the table tells
// which one must be named: the source when it is missing, the target when it is taken.
TEST_F(FileService, AFailureNamesItsCallThePathItWasAboutAndTheErrno)
{
    WriteFile(path("source"), "x");
    WriteFile(path("taken"), "y");
    ASSERT_EQ(::mkdir(path("dir").c_str(), 0700), 0);
    struct Case {
        const char* call;
        // Wrapping each operation in a function without arguments lets calls with different
        // parameters share one table and one loop.
        std::function<Result<void>()> run;
        std::string path;
        int err;
        int rc;
    };
    // ENOENT appears with two codes: a missing source in an existing directory gives
    // ERROR_FILE_NOT_FOUND, while "no dir/x", whose directory is missing, gives
    // ERROR_PATH_NOT_FOUND. The mapping therefore depends on more than errno.
    const Case cases[] = {
        {"CopyFile", [&] { return CopyFile(path("missing"), path("target"), Replace::No); }, path("missing"), ENOENT,
         ERROR_FILE_NOT_FOUND},
        {"CopyFile", [&] { return CopyFile(path("source"), path("taken"), Replace::No); }, path("taken"), EEXIST,
         ERROR_FILE_EXISTS},
        {"RenameEntry", [&] { return RenameEntry(path("source"), path("taken")); }, path("taken"), EEXIST,
         ERROR_FILE_EXISTS},
        {"CloneFile", [&] { return CloneFile(path("dir"), path("clone")); }, path("dir"), EISDIR, ERROR_ACCESS_DENIED},
        {"RemoveForGood", [&] { return RemoveForGood(path("no dir/x")); }, path("no dir/x"), ENOENT,
         ERROR_PATH_NOT_FOUND},
        {"MakeDirectory", [&] { return MakeDirectory(path("dir")); }, path("dir"), EEXIST, ERROR_FILE_EXISTS},
    };
    for (const Case& c : cases) {
        const Result<void> result = c.run();
        // An ASSERT, because the lines below read error(), which has a meaning only for a failed
        // result.
        ASSERT_FALSE(result.ok()) << c.call;
        EXPECT_EQ(result.error().call, c.call);
        EXPECT_EQ(result.error().path, c.path) << c.call;
        EXPECT_EQ(result.error().err, c.err) << c.call;
        EXPECT_EQ(result.rc(), c.rc) << c.call;
    }
    EXPECT_TRUE(MakeDirectory(path("new dir")).ok());
    EXPECT_EQ(MakeDirectory(path("new dir 2")).rc(), NO_ERROR);
}

// The rename fails once with EXDEV and the calls after it go through, so the move falls back to
// copying and then removing the source.
TEST_F(FileService, AMoveAcrossFileSystemsCopiesThenRemovesTheSource)
{
    WriteFile(path("source"), "moving");
    FailFileServiceCall(1, EXDEV);  // the rename, as between two file systems
    EXPECT_EQ(MoveFile(path("source"), path("target"), Replace::No).rc(), NO_ERROR);
    EXPECT_EQ(ReadFile(path("target")), "moving");
    EXPECT_FALSE(PathExists(path("source")));

    // The source stays when the copy fails.
    WriteFile(path("source"), "staying");
    FailFileServiceCall(1, EXDEV);
    // Here the copy fails as well, because the target's directory does not exist. The source may
    // go only after a complete copy, so it must still be there.
    EXPECT_NE(MoveFile(path("source"), path("no such dir/target"), Replace::No).rc(), NO_ERROR);
    EXPECT_EQ(ReadFile(path("source")), "staying");
}

// Slashes and the characters x ~ _ - . stay as they are, and other bytes become % with two
// upper-case hex digits. Encoding works byte by byte: the two bytes C3 BC give %C3%BC, and a lone
// FF, which is not UTF-8, gives %FF. The percent sign itself becomes %25, so the text can be
// decoded without doubt.
TEST(FileServicePaths, TrashPathsArePercentEncoded)
{
    EXPECT_EQ(PercentEncodePath("/home/u/a b/\xC3\xBC\n%x~_-.txt"), "/home/u/a%20b/%C3%BC%0A%25x~_-.txt");
    EXPECT_EQ(PercentEncodePath("/\xFF"), "/%FF");
}

TEST_F(FileService, AnOrdinaryDeleteMovesToTheHomeTrashWithItsInfo)
{
    ScopedEnv env;
    const std::string data = path("data");
    // Puts the home trash inside the test's directory, on the same file system as the victim and
    // away from the trash of whoever runs the test. The directory does not exist yet, so the first
    // delete has to create it.
    env.set("XDG_DATA_HOME", data.c_str());
    const std::string victim = path("a b%.txt");
    // Deletes the same path twice. The second round finds the name taken in the trash and must
    // pick another instead of overwriting the first file.
    for (int round = 1; round <= 2; ++round) {
        WriteFile(victim, "round " + std::to_string(round));
        ASSERT_EQ(MoveToTrash(victim).rc(), NO_ERROR);
        EXPECT_FALSE(PathExists(victim));
    }
    EXPECT_EQ(ReadFile(data + "/Trash/files/a b%.txt"), "round 1");
    EXPECT_EQ(ReadFile(data + "/Trash/files/a b%.txt.2"), "round 2");
    // The info file carries the name the file got in the trash, suffix included, while its Path
    // line holds the original path. A restore needs both.
    const std::string info = ReadFile(data + "/Trash/info/a b%.txt.2.trashinfo");
    EXPECT_NE(info.find("[Trash Info]\nPath=" + PercentEncodePath(victim) + "\n"), std::string::npos) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")));

    // A directory goes whole.
    ASSERT_EQ(::mkdir(path("tree").c_str(), 0755), 0);
    // The inner file shows that the directory moved with its content.
    WriteFile(path("tree/inner"), "x");
    ASSERT_EQ(MoveToTrash(path("tree")).rc(), NO_ERROR);
    EXPECT_EQ(ReadFile(data + "/Trash/files/tree/inner"), "x");
}

// A plain file sits where the trash directory would have to be created, so no trash can be used.
// The delete must then report ERROR_NO_TRASH and leave the file alone, not remove it for good.
TEST_F(FileService, WithoutATrashNothingIsDeleted)
{
    ScopedEnv env;
    const std::string data = path("data");
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    WriteFile(data + "/Trash", "a file where the trash should be");
    env.set("XDG_DATA_HOME", data.c_str());
    WriteFile(path("keep"), "keep");
    EXPECT_EQ(MoveToTrash(path("keep")).rc(), ERROR_NO_TRASH);
    EXPECT_EQ(ReadFile(path("keep")), "keep");
}

TEST_F(FileService, AnotherFileSystemUsesTheTrashAtItsTop)
{
    struct stat shm, tmp;
    // The test needs two different devices, seen by their st_dev, and write access to the second.
    // Elsewhere it is skipped.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.path().toLocal8Bit().constData(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    ScopedEnv env;
    // The home trash stays on the first file system, so using it would mean copying the data. The
    // trash at the top of the victim's own file system is expected instead.
    env.set("XDG_DATA_HOME", path("data").c_str());
    QTemporaryDir volume("/dev/shm/vdl-trash-test-XXXXXX");
    ASSERT_TRUE(volume.isValid());
    const std::string trash = "/dev/shm/.Trash-" + std::to_string(::getuid());
    // This trash lies outside the temporary directories and may belong to the user, so the test
    // remembers whether it was there before.
    const bool trashExisted = PathExists(trash);
    const std::string victim = volume.path().toStdString() + "/file";
    WriteFile(victim, "on tmpfs");
    ASSERT_EQ(MoveToTrash(victim).rc(), NO_ERROR);
    // Cuts the mount point off the path: "/dev/shm/vdl-trash-test-abc123" becomes
    // "vdl-trash-test-abc123", which is how the info file must record it.
    const std::string leaf = volume.path().toStdString().substr(std::string("/dev/shm/").size());
    EXPECT_EQ(ReadFile(trash + "/files/file"), "on tmpfs");
    // Recorded from the volume's top, so the entry still holds when it is mounted elsewhere.
    EXPECT_NE(ReadFile(trash + "/info/file.trashinfo").find("Path=" + PercentEncodePath(leaf) + "/file\n"),
              std::string::npos);
    ::unlink((trash + "/files/file").c_str());
    ::unlink((trash + "/info/file.trashinfo").c_str());
    // The directories are removed only if this test caused them. rmdir refuses a directory that is
    // not empty, so entries of others survive.
    if (!trashExisted) {
        ::rmdir((trash + "/files").c_str());
        ::rmdir((trash + "/info").c_str());
        ::rmdir(trash.c_str());
    }
}

// A home reached through a link into another file system: the trash is chosen by where the
// file really is, not by the link's place in the path.
TEST_F(FileService, ATrashBehindALinkIsChosenByTheRealPath)
{
    const std::string volume = path("volume");
    ASSERT_EQ(::mkdir(volume.c_str(), 0755), 0);
    // Mounting needs privileges that an ordinary test run lacks, hence the skip.
    if (::mount("tmpfs", volume.c_str(), "tmpfs", 0, "size=4m") != 0) GTEST_SKIP() << "cannot mount tmpfs here";
    // The destructor also runs when an ASSERT leaves the test early, and it runs before TearDown
    // removes the tree. MNT_DETACH takes the mount out of the tree even while it is still in use.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{volume};
    ASSERT_EQ(::mkdir((volume + "/u").c_str(), 0755), 0);
    const std::string home = path("home");
    // home/file is really volume/u/file. The volume's top is therefore "volume", though the path
    // as written never mentions it.
    ASSERT_EQ(::symlink((volume + "/u").c_str(), home.c_str()), 0);
    const std::string uid = std::to_string(::getuid());
    ScopedEnv env;
    env.set("HOME", home.c_str());

    // The data home on the outer file system: the trash at the volume's top, the path recorded
    // from there.
    env.set("XDG_DATA_HOME", path("data").c_str());
    WriteFile(home + "/file", "behind the link");
    // value_or({}) turns a missing answer into an empty string, which fails the comparison instead
    // of throwing.
    EXPECT_EQ(TrashDirectoryFor(home + "/file").value_or({}), volume + "/.Trash-" + uid);
    ASSERT_EQ(MoveToTrash(home + "/file").rc(), NO_ERROR);
    EXPECT_EQ(ReadFile(volume + "/.Trash-" + uid + "/files/file"), "behind the link");
    EXPECT_NE(ReadFile(volume + "/.Trash-" + uid + "/info/file.trashinfo").find("\nPath=u/file\n"), std::string::npos);
    // The trash must not land in the directory the link points to, because that is not the top of
    // the mounted volume.
    EXPECT_FALSE(PathExists(volume + "/u/.Trash-" + uid));

    // The default data home lies behind the same link: the home trash.
    env.set("XDG_DATA_HOME", nullptr);
    WriteFile(home + "/second", "home trash");
    ASSERT_EQ(MoveToTrash(home + "/second").rc(), NO_ERROR);
    EXPECT_EQ(ReadFile(volume + "/u/.local/share/Trash/files/second"), "home trash");
    EXPECT_FALSE(PathExists(volume + "/u/.Trash-" + uid));
}

// A source written between two reads of its copy: the copy goes to the file's end as it is
// then (never padded to the size seen first), and it becomes the target only when the caller
// keeps it; a move keeps such a source whatever the answer.
TEST_F(FileService, ASourceThatChangesWhileItIsCopiedIsReportedAndKeptOnlyWhenAsked)
{
    // 3 MiB is large enough to need a second read, which is where the change is made.
    const std::string data = Pattern(3 << 20);
    struct Change {
        const char* name;
        std::function<void(const std::string&)> apply;
    };
    // The shrunk size is 1.5 MiB plus one byte, so the new end falls on no round boundary. The
    // rewrite opens the file without truncating it and changes 9 bytes at the start, which the
    // first read has already passed; the size stays the same.
    const Change changes[] = {
        {"shrinks", [](const std::string& file) { ASSERT_EQ(::truncate(file.c_str(), (3 << 19) + 1), 0); }},
        {"grows", [](const std::string& file) { std::ofstream(file, std::ios::binary | std::ios::app) << "more"; }},
        {"is rewritten", [](const std::string& file) {
             std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(0);
             f << "rewritten";
         }},
    };
    for (const Change& change : changes) {
        for (const bool move : {false, true}) {
            for (const bool keep : {false, true}) {
                SCOPED_TRACE(std::string(change.name) + (move ? ", move" : ", copy") + (keep ? ", kept" : ", dropped"));
                WriteFile(path("source"), data);
                // Dates the source far in the past, so that the change, which sets the time to
                // now, is sure to alter it.
                const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, path("source").c_str(), old, 0), 0);
                // Stays false if no second read takes place, for instance when the file system
                // clones the file; the round then has nothing to test.
                bool changed = false;
                RunAtFileServiceRead(2, [&] {
                    change.apply(path("source"));
                    changed = true;
                });
                int asked = 0;
                // Counts the questions as well as answering them: the caller must be asked exactly
                // once per copy.
                const KeepChangedCopy answer = [&] { return ++asked, keep; };
                if (move) FailFileServiceCall(1, EXDEV);  // the rename, as between two file systems
                const int rc = move ? MoveFile(path("source"), path("target"), Replace::No, {}, answer).rc()
                                    : CopyFile(path("source"), path("target"), Replace::No, {}, answer).rc();
                FailFileServiceCall(0, 0);
                // Drops the hook, which refers to local variables of this round.
                RunAtFileServiceRead(0, {});
                if (!changed) GTEST_SKIP() << "the file system cloned the file in one step";
                EXPECT_EQ(asked, 1);
                // Only a copy that the caller keeps counts as success. A kept copy made by a move
                // still returns ERROR_CHANGED_WHILE_COPIED, which tells the caller that the source
                // was not removed.
                EXPECT_EQ(rc, keep && !move ? NO_ERROR : ERROR_CHANGED_WHILE_COPIED);
                ASSERT_TRUE(PathExists(path("source")));
                const std::string now = ReadFile(path("source"));
                // Compared as a bool because EXPECT_EQ would print megabytes of data on a failure.
                ASSERT_FALSE(now == data);
                EXPECT_EQ(PathExists(path("target")), keep);
                // After a rewrite the copy holds the old start, read before the change, so its
                // content need not equal the source. For the other two changes the copy must match
                // the source as it is now.
                if (keep && change.name != std::string("is rewritten")) {
                    EXPECT_TRUE(ReadFile(path("target")) == now);
                }
                if (keep) {
                    struct stat s, t;
                    ASSERT_EQ(::stat(path("source").c_str(), &s), 0);
                    ASSERT_EQ(::stat(path("target").c_str(), &t), 0);
                    EXPECT_EQ(t.st_size, s.st_size);  // no zeros after the data
                    EXPECT_EQ(t.st_mtim.tv_sec, s.st_mtim.tv_sec);  // the date it has now, not the old one
                }
                EXPECT_EQ(Names(dir.path().toStdString()).size(), keep ? 2u : 1u);
                ::unlink(path("target").c_str());
            }
        }
    }
    // Without anyone to ask the copy is dropped.
    WriteFile(path("source"), data);
    // The call below passes no answer function, which must have the same effect as the answer no.
    RunAtFileServiceRead(2, [&] { ASSERT_EQ(::truncate(path("source").c_str(), 1 << 20), 0); });
    EXPECT_EQ(CopyFile(path("source"), path("target"), Replace::No).rc(), ERROR_CHANGED_WHILE_COPIED);
    EXPECT_FALSE(PathExists(path("target")));
}

// A copy killed while its data is written leaves no name behind: not the target's (an empty
// or short file with a date of now beside an intact source), not a temporary one; a file it
// was to replace is as it was.
TEST_F(FileService, ACopyKilledHalfWayLeavesNoNameBehind)
{
    for (const size_t size : {size_t(100), size_t(1) << 20, size_t(3) << 20}) {
        for (const Replace replace : {Replace::No, Replace::Yes}) {
            SCOPED_TRACE(std::to_string(size) + (replace == Replace::Yes ? " replacing" : ""));
            WriteFile(path("source"), Pattern(size));
            if (replace == Replace::Yes) WriteFile(path("target"), "old");
            // The last read: a small file has only one.
            const int read = size > (1 << 20) ? 2 : 1;
            // The copy runs in a child so that SIGKILL, which cannot be caught and allows no
            // cleanup, ends that process and not the test.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Armed after the fork, so the hook exists in the child alone.
                RunAtFileServiceRead(read, [] { ::raise(SIGKILL); });
                CopyFile(path("source"), path("target"), replace);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // A child that got through the copy exits with 0 and fails here, so a read number that
            // is never reached cannot pass unnoticed.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            const std::vector<std::string> left = Names(dir.path().toStdString());
            const std::vector<std::string> expected =
                replace == Replace::Yes ? std::vector<std::string>{"source", "target"} : std::vector<std::string>{"source"};
            EXPECT_EQ(left, expected);
            if (replace == Replace::Yes) {
                EXPECT_EQ(ReadFile(path("target")), "old");
            }
            // Empties the directory, since the next round compares the complete list of names.
            for (const std::string& name : left) ::unlink(path(name).c_str());
        }
    }
}

// Someone without privileges gets named copies too (linking an unnamed file by its descriptor
// is a privilege on older kernels).
TEST_F(FileService, AnUnprivilegedCopyIsNamed)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    // The umask may narrow the mode given to mkdir, so the chmod below sets it again in full.
    ASSERT_EQ(::mkdir(path("open").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(path("open").c_str(), 0777), 0);
    // QTemporaryDir makes its directory accessible to the owner alone. Without this the child
    // could not reach the source or the open directory after changing its user.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    WriteFile(path("source"), "data");
    ASSERT_EQ(::chmod(path("source").c_str(), 0644), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. The exit codes tell the parent what went wrong: 100 the change of user, 101 the
        // first copy, 102 the replacing one.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        const int copied = CopyFile(path("source"), path("open/copy"), Replace::No).rc();
        const int replaced = CopyFile(path("source"), path("open/copy"), Replace::Yes).rc();
        ::_exit(copied != NO_ERROR ? 101 : replaced != NO_ERROR ? 102 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(path("open/copy")), "data");
    // The single name shows that neither the new copy nor the replacement left a temporary file.
    EXPECT_EQ(Names(path("open")), std::vector<std::string>{"copy"});
}

}  // namespace
