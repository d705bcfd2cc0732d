/*
 * Checks how DOS style attributes and modification times are read from and written to real files.
 * The read-only bit lives in the file mode, while hidden, system and archived are kept in an
 * extended attribute, and a leading dot also makes a name hidden. The tests write through the
 * platform calls and then look at the mode, the raw attribute and the read result separately, so
 * an error shared by writer and reader would still show. Tests that need a special file system
 * mount one, and are skipped where mounting is refused.
 */
#include "platform/FileAttributes.h"
#include "platform/LocalTime.h"
#include "platform/ReturnCodes.h"

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using namespace platform;

std::string Root(const QTemporaryDir& dir) { return QFile::encodeName(dir.path()).toStdString(); }

// The mode passes through the umask. The usual 022 leaves 0644 as it is, which the round trip test
// below relies on.
void MakeFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    close(fd);
}

std::string RawDosAttribute(const std::string& path)
{
    char value[64];
    const ssize_t n = getxattr(path.c_str(), kDosAttributeXattr, value, sizeof value);
    return n < 0 ? std::string("<none>") : std::string(value, size_t(n));
}

uint32_t AttributesOf(const std::string& dir, const char* name)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    struct stat st {};
    // The flag 0 follows symbolic links, so for a link ReadAttributes is handed the status of the
    // target.
    EXPECT_EQ(fstatat(fd, name, &st, 0), 0);
    const uint32_t attrs = ReadAttributes(fd, name, st);
    close(fd);
    return attrs;
}

TEST(PlatformAttrTest, ParsesSambaDosAttribute)
{
    struct Case {
        std::string value;
        std::optional<uint32_t> bits;
    } cases[] = {
        {"0x2", 0x2u},
        {"0x20", 0x20u},
        {"0X26", 0x26u},
        {"0xa", 0xAu},
        {std::string("0x22\0\0\3\0\3\0\0\0\x11\0\0\0", 16), 0x22u},  // Samba's binary form
        {"", std::nullopt},
        {"2", std::nullopt},
        {"0x", std::nullopt},
        {"0xzz", std::nullopt},
        {"0x2 ", std::nullopt},
        {"0x123456789", std::nullopt},
        {std::string("\x05\x00\x05\x00", 4), std::nullopt},
    };
    // Length and data are passed separately because some values contain zero bytes; in the 16-byte
    // one the text up to the first zero counts and gives 0x22. A missing prefix, missing digits, a
    // trailing space or more than 32 bits make the whole value invalid, not partly used.
    for (const Case& c : cases)
        EXPECT_EQ(ParseDosAttribute(c.value.data(), c.value.size()), c.bits) << c.value;
}

TEST(PlatformAttrTest, ReadsModeNameAndXattr)
{
    QTemporaryDir dir;
    const std::string root = Root(dir);
    MakeFile(root + "/plain");
    MakeFile(root + "/ro");
    ASSERT_EQ(chmod((root + "/ro").c_str(), 0444), 0);
    MakeFile(root + "/.dot");
    MakeFile(root + "/sys");
    // 0x24 is system, 0x4, plus archived, 0x20; the length 4 leaves out the terminating zero.
    ASSERT_EQ(setxattr((root + "/sys").c_str(), kDosAttributeXattr, "0x24", 4, 0), 0);
    MakeFile(root + "/junk");
    ASSERT_EQ(setxattr((root + "/junk").c_str(), kDosAttributeXattr, "hidden", 6, 0), 0);
    ASSERT_EQ(mkdir((root + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sys", (root + "/link").c_str()), 0);

    EXPECT_EQ(AttributesOf(root, "plain"), FILE_NORMAL);
    EXPECT_EQ(AttributesOf(root, "ro"), FILE_READONLY);
    EXPECT_EQ(AttributesOf(root, ".dot"), FILE_HIDDEN);
    EXPECT_EQ(AttributesOf(root, "sys"), FILE_SYSTEM | FILE_ARCHIVED);
    // A value that cannot be parsed counts as no bits at all, even though its text says "hidden".
    EXPECT_EQ(AttributesOf(root, "junk"), FILE_NORMAL);
    EXPECT_EQ(AttributesOf(root, "sub"), FILE_DIRECTORY);
    EXPECT_EQ(AttributesOf(root, "link"), FILE_SYSTEM | FILE_ARCHIVED);  // the target's bits
    EXPECT_EQ(AttributesOf(root, "."), FILE_DIRECTORY);
    EXPECT_EQ(AttributesOf(root, ".."), FILE_DIRECTORY);
}

TEST(PlatformAttrTest, WriteRoundTripsEveryBit)
{
    QTemporaryDir dir;
    const std::string root = Root(dir);
    const std::string file = root + "/a file 'x'";
    MakeFile(file);
    ASSERT_EQ(mkdir((root + "/d").c_str(), 0755), 0);

    EXPECT_EQ(WriteAttributes(file, FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED).rc(), NO_ERROR);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);  // only the owner's write bit went
    // 0x01 read-only, 0x02 hidden, 0x04 system and 0x20 archived add up to 0x27, so the read-only
    // bit is recorded here as well as in the mode.
    EXPECT_EQ(RawDosAttribute(file), "0x27");
    EXPECT_EQ(AttributesOf(root, "a file 'x'"), FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);

    // The new set replaces the old one: bits that are not named are cleared, and the owner gets
    // the write permission back.
    EXPECT_EQ(WriteAttributes(file, FILE_ARCHIVED).rc(), NO_ERROR);
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(AttributesOf(root, "a file 'x'"), FILE_ARCHIVED);

    EXPECT_EQ(WriteAttributes(root + "/d/", FILE_HIDDEN).rc(), NO_ERROR);
    // A trailing '/' on the path is accepted. The stored value is hidden, 0x02, plus the directory
    // bit, 0x10, which the caller did not pass.
    EXPECT_EQ(RawDosAttribute(root + "/d"), "0x12");
    EXPECT_EQ(AttributesOf(root, "d"), FILE_DIRECTORY | FILE_HIDDEN);

    EXPECT_EQ(WriteAttributes(root + "/missing", FILE_HIDDEN).rc(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(WriteAttributes(root + "/no/such", FILE_HIDDEN).rc(), ERROR_PATH_NOT_FOUND);
}

// ramfs keeps no user xattrs: the read-only bit still works, h/s/a cannot be stored.
TEST(PlatformAttrTest, FileSystemWithoutXattrs)
{
    QTemporaryDir dir;
    const std::string mnt = Root(dir) + "/ram";
    ASSERT_EQ(mkdir(mnt.c_str(), 0755), 0);
    if (mount("ramfs", mnt.c_str(), "ramfs", 0, nullptr) != 0) GTEST_SKIP() << "cannot mount ramfs here";
    const std::string file = mnt + "/f";
    MakeFile(file);
    const int fd = open(mnt.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(ProbeDosBitsSource(fd), DosBitsSource::None);
    close(fd);

    EXPECT_EQ(WriteAttributes(file, FILE_READONLY).rc(), NO_ERROR);
    EXPECT_EQ(AttributesOf(mnt, "f"), FILE_READONLY);
    // The mode is changed even though the call fails, so an error here does not mean that the file
    // is untouched.
    EXPECT_EQ(WriteAttributes(file, FILE_HIDDEN).rc(), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(AttributesOf(mnt, "f"), FILE_NORMAL);  // r was still cleared
    // With no bits to store, the lack of extended attributes is no error.
    EXPECT_EQ(WriteAttributes(file, FILE_NORMAL).rc(), NO_ERROR);
    // Has to come before dir is destroyed, since a directory in use as a mount point cannot be
    // removed.
    umount2(mnt.c_str(), MNT_DETACH);
}

// ---- one path's information and its last write time ------------------------------------

// Dates far from the present either way, with odd seconds: full years and exact seconds come
// back; the access time stays as it was.
TEST(PlatformAttrTest, ModificationTimeKeepsFullYearsAndSeconds)
{
    QTemporaryDir dir;
    const std::string file = Root(dir) + "/dated file";
    MakeFile(file);
    // Sets a known access time and leaves the modification time alone; the loop then checks that
    // WriteModificationTime does not disturb it.
    const struct timespec access[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), access, 0), 0);
    // One date after and two before the 2001 access time, among them a leap day one second past
    // midnight.
    const LocalDateTime dates[] = {{2031, 7, 15, 13, 45, 59}, {1975, 3, 2, 8, 5, 7}, {2000, 2, 29, 0, 0, 1}};
    for (const LocalDateTime& when : dates) {
        const int64_t seconds = FromLocalDateTime(when);
        ASSERT_EQ(WriteModificationTime(file, seconds).rc(), NO_ERROR) << when.year;
        const Result<PathInformation> read = ReadPathInformation(file);
        ASSERT_TRUE(read.ok());
        const PathInformation& info = *read;
        EXPECT_EQ(info.mtimeSeconds, seconds);
        EXPECT_EQ(info.mtimeNanoseconds, 0u);
        const LocalDateTime back = ToLocalDateTime(info.mtimeSeconds);
        EXPECT_EQ(back.year, when.year);
        EXPECT_EQ(back.month, when.month);
        EXPECT_EQ(back.day, when.day);
        EXPECT_EQ(back.seconds, when.seconds);
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    }
    EXPECT_EQ(WriteModificationTime(Root(dir) + "/missing", 0).rc(), ERROR_FILE_NOT_FOUND);
    const Result<PathInformation> none = ReadPathInformation(Root(dir) + "/no/such");
    EXPECT_EQ(none.rc(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(none.error().path, Root(dir) + "/no/such");
    EXPECT_EQ(none.error().call, "ReadPathInformation");
}

TEST(PlatformAttrTest, PathInformationIsWhatAListingReads)
{
    QTemporaryDir dir;
    const std::string root = Root(dir);
    MakeFile(root + "/.dotted");
    ASSERT_EQ(WriteAttributes(root + "/.dotted", FILE_READONLY | FILE_SYSTEM).rc(), NO_ERROR);
    ASSERT_EQ(mkdir((root + "/d").c_str(), 0755), 0);
    const Result<PathInformation> dotted = ReadPathInformation(root + "/.dotted");
    ASSERT_TRUE(dotted.ok());
    EXPECT_EQ(dotted->attributes, AttributesOf(root, ".dotted"));
    // Hidden was not passed to WriteAttributes; it comes from the leading dot, so a dot file reads
    // as hidden whatever is stored for it.
    EXPECT_EQ(dotted->attributes, FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM);
    const Result<PathInformation> directory = ReadPathInformation(root + "/d/");
    ASSERT_TRUE(directory.ok());
    EXPECT_EQ(directory->attributes, FILE_DIRECTORY);
}

// A read-only bind: the writes fail with the write-protect code and change nothing; the test
// seam fails them the same way on a writable file.
TEST(PlatformAttrTest, RefusedWritesChangeNothing)
{
    QTemporaryDir dir;
    const std::string root = Root(dir);
    const std::string file = root + "/f";
    MakeFile(file);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    // The forced error stays in effect until it is reset with 0, which must happen before the
    // mount part below, or that would see EPERM instead of the real refusal.
    FailAttributeWrites(EPERM);
    EXPECT_EQ(WriteAttributes(file, FILE_READONLY | FILE_HIDDEN).rc(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(WriteModificationTime(file, 0).rc(), ERROR_ACCESS_DENIED);
    FailAttributeWrites(0);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // Neither half of the request may be applied: the mode is as before and no attribute has been
    // created.
    EXPECT_EQ(RawDosAttribute(file), "<none>");

    const std::string mnt = root + "/ro";
    ASSERT_EQ(mkdir(mnt.c_str(), 0755), 0);
    // Linux ignores the read-only flag when a bind mount is first made, so a second call has to
    // remount it read-only.
    if (mount(root.c_str(), mnt.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        // If only the remount failed, the writable bind is still in place and has to be taken away
        // before skipping.
        umount2(mnt.c_str(), MNT_DETACH);
        GTEST_SKIP() << "no read-only bind mount here";
    }
    EXPECT_EQ(WriteAttributes(mnt + "/f", FILE_READONLY | FILE_HIDDEN).rc(), ERROR_WRITE_PROTECT);
    EXPECT_EQ(WriteModificationTime(mnt + "/f", 0).rc(), ERROR_WRITE_PROTECT);
    // Checked through the original path, which leads to the same file as the one under the mount.
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(RawDosAttribute(file), "<none>");
    umount2(mnt.c_str(), MNT_DETACH);
}

}  // namespace
