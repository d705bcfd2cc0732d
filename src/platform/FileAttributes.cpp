/*
 * Translates between the system's file attribute bits and what Linux keeps: the owner's write bit,
 * a leading dot in the name, an extended attribute, or the FAT directory entry. Reads and writes
 * by path open the parent directory and work on the last component relative to it; a probe of that
 * directory then picks where the DOS bits live. The inner functions return a return code and leave
 * the cause in errno, which the public wrappers join into a Result. Two process-wide atomics are
 * shared: one remembers that the kernel lacks the newer xattr calls, the other arms the test
 * failure.
 */
#include "platform/FileAttributes.h"

#include "platform/DirectorySearch.h"
#include "platform/ReturnCodes.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#ifndef __NR_getxattrat
#define __NR_getxattrat 464
#endif
#ifndef __NR_setxattrat
#define __NR_setxattrat 463
#endif

namespace platform {
namespace {

// The bits taken from the xattr or FAT entry, 0x26 together. Read-only and directory are left out
// because reading derives them from the stat.
constexpr uint32_t kDosBits = FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

// The kernel reads this layout directly and is told its size, so field order and widths must stay.
// The pointer travels as a 64-bit integer.
struct XattrArgs {  // struct xattr_args of the *xattrat calls
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

// getxattrat/setxattrat (Linux 6.13) spare the path walk through /proc per entry; older
// kernels answer ENOSYS once and the /proc route is used from then on.
std::atomic<bool> xattrAtMissing{false};

// For descriptor 5 and name "a" this gives "/proc/self/fd/5/a". It needs a real open descriptor,
// since AT_FDCWD has no entry there.
std::string ProcPath(int dirfd, const char* name)
{
    char prefix[40];
    std::snprintf(prefix, sizeof prefix, "/proc/self/fd/%d/", dirfd);
    return std::string(prefix) + name;
}

// Returns the value's length, or -1 with errno set, on either route. Links are followed on both.
ssize_t GetXattrAt(int dirfd, const char* name, const char* attr, void* value, size_t size)
{
    if (!xattrAtMissing.load(std::memory_order_relaxed)) {
        XattrArgs args{reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size), 0};
        const long r = syscall(__NR_getxattrat, dirfd, name, 0, attr, &args, sizeof args);
        // Any error but ENOSYS is a real answer about the entry, such as ENODATA or ERANGE, and
        // must reach the caller instead of switching routes.
        if (r >= 0 || errno != ENOSYS) return r;
        // Relaxed order is enough: threads that find out at the same time store the same value,
        // and no other data depends on the flag.
        xattrAtMissing.store(true, std::memory_order_relaxed);
    }
    return getxattr(ProcPath(dirfd, name).c_str(), attr, value, size);
}

// Flags of 0 on both routes create the attribute or replace an existing one.
int SetXattrAt(int dirfd, const char* name, const char* attr, const void* value, size_t size)
{
    if (!xattrAtMissing.load(std::memory_order_relaxed)) {
        XattrArgs args{reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size), 0};
        const long r = syscall(__NR_setxattrat, dirfd, name, 0, attr, &args, sizeof args);
        if (r >= 0 || errno != ENOSYS) return static_cast<int>(r);
        xattrAtMissing.store(true, std::memory_order_relaxed);
    }
    return setxattr(ProcPath(dirfd, name).c_str(), attr, value, size, 0);
}

bool IsFat(int fd)
{
    struct statfs fs {};
    // A failing fstatfs counts as not FAT, so the caller goes on to probe for xattrs.
    return fstatfs(fd, &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC;
}

int OpenForIoctl(int dirfd, const char* name)
{
    // O_NONBLOCK keeps a named pipe from waiting for a writer. Reading rights suffice, and
    // directories can be opened this way too.
    return openat(dirfd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

std::atomic<int> failWritesWith{0};

// The return code of the test seam's failure, or NO_ERROR when it is disarmed.
int FailedWrite()
{
    const int error = failWritesWith.load(std::memory_order_relaxed);
    // The public wrappers build their error from errno as well as the return code, so both must
    // tell of the same failure.
    if (error) errno = error;
    return error ? ReturnCodeFromErrno(error, ErrnoContext::File) : NO_ERROR;
}

// Runs call(dirfd, leaf) on the directory holding the last component of `path`, which stays
// open for the call alone; the call returns the return code.
template <class Call>
int InParentDirectory(const std::string& path, Call call)
{
    std::string leaf;
    const Result<UniqueFd> dir = OpenParentDirectory(path, leaf);
    if (ToErrno(dir) != 0) return dir.error().rc;
    return call(dir->get(), leaf.c_str());
}

bool HiddenByName(const char* name)
{
    // ".a" and "..." are hidden, "." and ".." are not. The tests run left to right and stop at the
    // terminator, so a short name is not read past its end.
    return name[0] == '.' && name[1] != '\0' && !(name[1] == '.' && name[2] == '\0');
}

}  // namespace

std::optional<uint32_t> ParseDosAttribute(const char* data, size_t size)
{
    // The size is tested first, so the two prefix bytes and one more are there to read.
    if (size < 3 || data[0] != '0' || (data[1] != 'x' && data[1] != 'X')) return std::nullopt;
    uint32_t bits = 0;
    size_t i = 2;
    for (; i < size && data[i] != '\0'; ++i) {
        const char c = data[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        // Digits sit at indexes 2 to 9, so the shift below cannot push bits out of the 32.
        if (i >= 10) return std::nullopt;  // more than 8 digits
        // "0x22" gives 2, then 2 * 16 + 2 = 34, which is hidden and archived.
        bits = bits << 4 | static_cast<uint32_t>(digit);
    }
    // A NUL straight after "0x" ends the loop with no digit read, which is no value rather than
    // zero.
    if (i == 2) return std::nullopt;
    return bits;
}

DosBitsSource ProbeDosBitsSource(int dirfd)
{
    if (IsFat(dirfd)) return DosBitsSource::Fat;
    // Only "not supported" rules the xattr out: ENODATA, EACCES and the like still mean
    // that entries may carry one.
    if (fgetxattr(dirfd, kDosAttributeXattr, nullptr, 0) < 0 && (errno == ENOTSUP || errno == ENOSYS))
        return DosBitsSource::None;
    return DosBitsSource::Xattr;
}

uint32_t ReadAttributes(int dirfd, const char* name, const struct stat& st)
{
    // Probes the directory on each call; a caller listing many entries should probe once and use
    // the overload below.
    return ReadAttributes(dirfd, name, st, ProbeDosBitsSource(dirfd));
}

uint32_t ReadAttributes(int dirfd, const char* name, const struct stat& st, DosBitsSource source)
{
    uint32_t attrs = 0;
    if (S_ISDIR(st.st_mode)) attrs |= FILE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR)) attrs |= FILE_READONLY;
    if (HiddenByName(name)) attrs |= FILE_HIDDEN;
    if (source == DosBitsSource::Xattr) {
        char value[128];
        const ssize_t n = GetXattrAt(dirfd, name, kDosAttributeXattr, value, sizeof value);
        if (n > 0) {
            // The mask keeps a stored read-only or directory bit from overriding the stat: 0x31
            // adds only archived, 0x20.
            if (const auto bits = ParseDosAttribute(value, static_cast<size_t>(n))) attrs |= *bits & kDosBits;
        } else if (n < 0 && errno == ERANGE) {
            // Samba's binary form can be longer than the buffer; the text leads it.
            std::string big(static_cast<size_t>(4096), '\0');
            // One larger try only: a value beyond 4096 bytes fails again and adds no bits.
            const ssize_t m = GetXattrAt(dirfd, name, kDosAttributeXattr, big.data(), big.size());
            if (m > 0)
                if (const auto bits = ParseDosAttribute(big.data(), static_cast<size_t>(m))) attrs |= *bits & kDosBits;
        }
    } else if (source == DosBitsSource::Fat) {
        const int fd = OpenForIoctl(dirfd, name);
        // An entry that cannot be opened still gets the bits known from its stat and name.
        if (fd >= 0) {
            uint32_t fat = 0;
            // FAT uses the same values for these bits as the FILE_ constants, so a mask is all the
            // translation needed.
            if (ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &fat) == 0) attrs |= fat & kDosBits;
            close(fd);
        }
    }
    return attrs;
}

static int WriteAttributesCode(const std::string& path, uint32_t attrs)
{
    if (const int rc = FailedWrite()) return rc;
    return InParentDirectory(path, [&](int dirfd, const char* name) {
        struct stat st {};
        // Follows links, as the later calls on this name do, so the mode compared and changed is
        // that of the link's target.
        if (fstatat(dirfd, name, &st, 0) != 0) return ReturnCodeForPath(errno, path);
        // None gets no branch of its own: the mode is still changed, and the xattr write's error
        // decides the result.
        const DosBitsSource source = ProbeDosBitsSource(dirfd);
        if (source == DosBitsSource::Fat) {
            // The ioctl sets read-only as well; the directory bit must stay as it is.
            const int fd = OpenForIoctl(dirfd, name);
            int rc = NO_ERROR;
            uint32_t fat = 0;
            if (fd < 0 || ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &fat) != 0) {
                rc = ReturnCodeFromErrno(errno, ErrnoContext::File);
            } else {
                // The ioctl replaces the whole set, so bits not asked for are cleared: a directory
                // holding 0x30 and given 0x03 ends with 0x13.
                fat = (fat & ATTR_DIR) | (attrs & (kDosBits | FILE_READONLY));
                if (ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &fat) != 0) rc = ReturnCodeFromErrno(errno, ErrnoContext::File);
            }
            if (fd >= 0) close(fd);
            return rc;
        }
        // Only the owner's bit moves: 0644 becomes 0444 and back, while group and others keep
        // theirs.
        const mode_t mode = (attrs & FILE_READONLY) ? (st.st_mode & ~S_IWUSR) : (st.st_mode | S_IWUSR);
        // An unchanged mode is not written, so a caller who may not chmod the file does not fail
        // over nothing.
        if ((mode & 07777) != (st.st_mode & 07777) && fchmodat(dirfd, name, mode & 07777, 0) != 0)
            return ReturnCodeFromErrno(errno, ErrnoContext::File);
        // Samba keeps the whole attribute word, directory and read-only bits included.
        const uint32_t word = (attrs & (kDosBits | FILE_READONLY)) | (S_ISDIR(st.st_mode) ? FILE_DIRECTORY : 0);
        char text[16];
        // Hidden and read-only on a directory give "0x13". Eight digits at most, so the text fits
        // the buffer.
        const int length = std::snprintf(text, sizeof text, "0x%x", word);
        // With no bits left a plain file gets "0x0"; the attribute is not removed.
        if (SetXattrAt(dirfd, name, kDosAttributeXattr, text, static_cast<size_t>(length)) != 0) {
            const int err = errno;
            if (err == ENOTSUP || err == ENOSYS) return (attrs & kDosBits) ? ERROR_NOT_SUPPORTED : NO_ERROR;
            if (err == EPERM && !(attrs & kDosBits)) return NO_ERROR;  // special files take no user xattrs: nothing to clear
            return ReturnCodeFromErrno(err, ErrnoContext::ExtendedAttribute);
        }
        return NO_ERROR;
    });
}

// ---- one path's information and its last write time ------------------------------------

static int ReadPathInformationCode(const std::string& path, PathInformation& info)
{
    return InParentDirectory(path, [&](int dirfd, const char* name) {
        struct stat st {};
        if (fstatat(dirfd, name, &st, 0) != 0) return ReturnCodeForPath(errno, path);
        // The name is the link's own while the stat is its target's, so a link called ".x" counts
        // as hidden whatever it points to.
        info.attributes = ReadAttributes(dirfd, name, st);
        info.mtimeSeconds = st.st_mtim.tv_sec;
        info.mtimeNanoseconds = static_cast<uint32_t>(st.st_mtim.tv_nsec);
        return NO_ERROR;
    });
}

static int WriteModificationTimeCode(const std::string& path, int64_t seconds)
{
    if (const int rc = FailedWrite()) return rc;
    return InParentDirectory(path, [&](int dirfd, const char* name) {
        // The first slot is the access time, which UTIME_OMIT leaves alone; the second sets whole
        // seconds with no fraction.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
        return utimensat(dirfd, name, times, 0) == 0 ? NO_ERROR : ReturnCodeForPath(errno, path);
    });
}

Result<void> WriteAttributes(const std::string& path, uint32_t attrs)
{
    // A statement of its own, because the order in which arguments are evaluated is not fixed and
    // errno must be read after the work.
    const int rc = WriteAttributesCode(path, attrs);
    return ResultOf(rc, errno, path, "WriteAttributes");
}

Result<PathInformation> ReadPathInformation(const std::string& path)
{
    PathInformation info;
    const int rc = ReadPathInformationCode(path, info);
    if (rc != NO_ERROR) return ResultOf(rc, errno, path, "ReadPathInformation").error();
    return info;
}

Result<void> WriteModificationTime(const std::string& path, int64_t seconds)
{
    const int rc = WriteModificationTimeCode(path, seconds);
    return ResultOf(rc, errno, path, "WriteModificationTime");
}

YearRange StoredYearRange(const std::string& path)
{
    struct statfs fs {};
    // When the file system cannot be asked, the default range of years 1 to 9999 applies.
    if (statfs(path.c_str(), &fs) != 0) return {};
    switch (static_cast<unsigned long>(fs.f_type)) {
    case MSDOS_SUPER_MAGIC:
    case 0x2011BAB0UL:  // exFAT
        // Seven bits of year counted from 1980: 1980 + 127 = 2107.
        return {1980, 2107};
    // Whole years only: these begin on 1901-12-13 and end in May 2446 or July 2486.
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3, whose small inodes end in 2038
        return {1902, 2445};
    case XFS_SUPER_MAGIC:  // big time stamps
        return {1902, 2485};
    case ISOFS_SUPER_MAGIC:
        // One byte of year counted from 1900: 1900 + 255 = 2155.
        return {1900, 2155};
    default:  // 64-bit times (btrfs, tmpfs, ...): what a four-digit year field holds
        return {};
    }
}

void FailAttributeWrites(int error) { failWritesWith.store(error, std::memory_order_relaxed); }

}  // namespace platform
