/*
 * Translates errno values into the system's return codes through one switch, with the caller's
 * context settling the values that have more than one meaning. ReturnCodeForPath adds a look at
 * the file system for ENOENT and hands the rest to the switch.
 */
#include "platform/ReturnCodes.h"

#include "platform/PathText.h"

#include <cerrno>

namespace platform {

int ReturnCodeFromErrno(int err, ErrnoContext context)
{
    // Both name contexts blame EINVAL on the name (123); without a name it is a bad parameter
    // (87).
    const bool named = context == ErrnoContext::File || context == ErrnoContext::Path;
    switch (err) {
    case 0: return NO_ERROR;
    case ENOENT: return context == ErrnoContext::Path ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    // These two concern a component on the way to the file, so they give 3 in every context,
    // unlike ENOENT.
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV: return ERROR_NOT_READY;
    case EMEDIUMTYPE: return ERROR_NOT_DOS_DISK;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EINVAL: return named ? ERROR_INVALID_NAME : ERROR_INVALID_PARAMETER;
    case EILSEQ: return ERROR_INVALID_NAME;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    // On Linux EAGAIN is also EWOULDBLOCK, which a non-blocking lock attempt gives when another
    // holder has the lock.
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINTR: return ERROR_INTERRUPT;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ESPIPE: return ERROR_SEEK;
    case ENOEXEC: return ERROR_INVALID_EXE_SIGNATURE;
    case ENOSYS: return ERROR_INVALID_FUNCTION;
    // A separate ENOTSUP label would be a duplicate case and not compile.
    case EOPNOTSUPP:  // == ENOTSUP on Linux
        return context == ErrnoContext::ExtendedAttribute ? ERROR_EAS_NOT_SUPPORTED : ERROR_NOT_SUPPORTED;
    case E2BIG:
    case ERANGE:
        return context == ErrnoContext::ExtendedAttribute ? ERROR_EAS_DIDNT_FIT : ERROR_INVALID_PARAMETER;
    case EFAULT: return ERROR_INVALID_PARAMETER;
    case ESTALE:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ECONNABORTED:
    case ECONNRESET:
    case ECONNREFUSED:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENOLINK:
    case ECOMM:
    case EREMOTEIO: return ERROR_UNEXP_NET_ERR;
    case EIO:
    default: return ERROR_GEN_FAILURE;
    }
}

// ENOENT alone does not tell which part is missing. For /a/b.txt the result is 2 if /a is a
// directory and 3 if it is not. The directory is examined after the failed call, so the answer
// reflects its state at that later moment.
int ReturnCodeForPath(int err, const std::string& path)
{
    if (err != ENOENT) return ReturnCodeFromErrno(err, ErrnoContext::File);
    return IsDirectory(ParentDirectory(path)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

}  // namespace platform
