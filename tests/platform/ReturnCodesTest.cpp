/*
 * Checks how errno values become return codes, first from a table, then from real open and mkdir
 * calls that fail, and last inside Error, which keeps the code together with the errno and the
 * path. One errno can stand for several codes, so a context or the path always goes with it. In
 * the tests with real calls errno has to be used right after the failure, before another call can
 * overwrite it.
 */
#include "platform/ReturnCodes.h"
#include "platform/CurrentDirectory.h"
#include "platform/Error.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// The context decides where an errno is ambiguous: ENOENT is a missing file for File but a missing
// path for Path, and EINVAL is a bad name for File but a bad parameter for Other.
TEST(PlatformReturnCodesTest, ErrnoTable)
{
    using C = ErrnoContext;
    struct Case {
        int err;
        C context;
        int expected;
    } cases[] = {
        {0, C::File, NO_ERROR},
        {ENOENT, C::File, ERROR_FILE_NOT_FOUND},
        {ENOENT, C::Path, ERROR_PATH_NOT_FOUND},
        {ENOTDIR, C::File, ERROR_PATH_NOT_FOUND},
        {EACCES, C::File, ERROR_ACCESS_DENIED},
        {EPERM, C::Path, ERROR_ACCESS_DENIED},
        {ENOMEDIUM, C::File, ERROR_NOT_READY},
        {EROFS, C::File, ERROR_WRITE_PROTECT},
        {ENOSPC, C::File, ERROR_DISK_FULL},
        {EDQUOT, C::File, ERROR_DISK_FULL},
        {EFBIG, C::File, ERROR_DISK_FULL},
        {EINVAL, C::File, ERROR_INVALID_NAME},
        {EINVAL, C::Other, ERROR_INVALID_PARAMETER},
        {ENAMETOOLONG, C::File, ERROR_FILENAME_EXCED_RANGE},
        {EEXIST, C::File, ERROR_FILE_EXISTS},
        {EBUSY, C::File, ERROR_SHARING_VIOLATION},
        {EXDEV, C::File, ERROR_NOT_SAME_DEVICE},
        {ENOTEMPTY, C::Path, ERROR_DIR_NOT_EMPTY},
        {ENOEXEC, C::File, ERROR_INVALID_EXE_SIGNATURE},
        {EMFILE, C::File, ERROR_TOO_MANY_OPEN_FILES},
        {ENOTSUP, C::File, ERROR_NOT_SUPPORTED},
        {ENOTSUP, C::ExtendedAttribute, ERROR_EAS_NOT_SUPPORTED},
        {E2BIG, C::ExtendedAttribute, ERROR_EAS_DIDNT_FIT},
        {ESTALE, C::File, ERROR_UNEXP_NET_ERR},
        {EIO, C::File, ERROR_GEN_FAILURE},
        {EDOM, C::File, ERROR_GEN_FAILURE},  // no row: the generic code
        {-1, C::File, ERROR_GEN_FAILURE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReturnCodeFromErrno(c.err, c.context), c.expected) << "errno " << c.err;
}

// open answers ENOENT both for a missing file and for a missing directory above it, so the errno
// alone cannot tell the first two cases apart; the path has to. The name of 300 characters is over
// the usual limit of 255 for one component and gives ENAMETOOLONG.
TEST(PlatformReturnCodesTest, MissingFileOrMissingDirectoryFromRealCalls)
{
    QTemporaryDir dir;
    const std::string base = QFile::encodeName(dir.path()).toStdString();
    struct Case {
        std::string path;
        int expected;
    } cases[] = {
        {base + "/missing.txt", ERROR_FILE_NOT_FOUND},
        {base + "/missing-dir/file.txt", ERROR_PATH_NOT_FOUND},
        {base + "/missing-dir/sub/", ERROR_PATH_NOT_FOUND},
        {base + "/" + std::string(300, 'n'), ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Case& c : cases) {
        // Cleared so that a value left by the previous case cannot pass for this one's.
        errno = 0;
        ASSERT_LT(open(c.path.c_str(), O_RDONLY), 0);
        EXPECT_EQ(ReturnCodeForPath(errno, c.path), c.expected) << c.path.substr(0, 80);
    }
    ASSERT_EQ(mkdir((base + "/d").c_str(), 0755), 0);
    // The directory exists since the line above, so this call fails with EEXIST, which the next
    // line reads from errno.
    ASSERT_NE(mkdir((base + "/d").c_str(), 0755), 0);
    EXPECT_EQ(ReturnCodeForPath(errno, base + "/d"), ERROR_FILE_EXISTS);
}

TEST(PlatformReturnCodesTest, ErrorKeepsCodeErrnoAndPathOfTheFailedCall)
{
    QTemporaryDir dir;
    const std::string missing = QFile::encodeName(dir.path()).toStdString() + "/no such dir";
    ASSERT_LT(::open(missing.c_str(), O_RDONLY), 0);
    // Last is given only the path and takes the errno from the failed open, so no other call may
    // come between the two.
    const Error error = Error::Last(missing);
    EXPECT_TRUE(error.failed());
    // The parent directory exists and only the last component is missing, hence file and not path
    // not found.
    EXPECT_EQ(error.rc, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(error.err, ENOENT);
    EXPECT_EQ(error.path, missing);
    // The current directory is stored without a look at the file system; only an empty path
    // is refused.
    EXPECT_EQ(SetCurrentDirectory("").rc(), ERROR_PATH_NOT_FOUND);

    const Error full = Error::FromErrno(ENOSPC, "/srv/VDL.VDL");
    EXPECT_EQ(full.rc, ERROR_DISK_FULL);
    // The text is the path, the system's message for the errno and the return code, here 112 for
    // ERROR_DISK_FULL. The wording in the middle depends on the C library and its locale.
    EXPECT_EQ(full.text(), "/srv/VDL.VDL: No space left on device (RC = 112)");
    // An errno of 0 means success, even with a path given.
    EXPECT_FALSE(Error::FromErrno(0, "/srv").failed());
}

}  // namespace
