// The system's return codes and the one mapping from errno to them.
#pragma once
#include <string>

namespace platform {

inline constexpr int NO_ERROR = 0;
inline constexpr int ERROR_INVALID_FUNCTION = 1;
inline constexpr int ERROR_FILE_NOT_FOUND = 2;
inline constexpr int ERROR_PATH_NOT_FOUND = 3;
inline constexpr int ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr int ERROR_ACCESS_DENIED = 5;
inline constexpr int ERROR_INVALID_HANDLE = 6;
inline constexpr int ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr int ERROR_INVALID_DRIVE = 15;
inline constexpr int ERROR_CURRENT_DIRECTORY = 16;
inline constexpr int ERROR_NOT_SAME_DEVICE = 17;
inline constexpr int ERROR_NO_MORE_FILES = 18;
inline constexpr int ERROR_WRITE_PROTECT = 19;
inline constexpr int ERROR_NOT_READY = 21;
inline constexpr int ERROR_SEEK = 25;
inline constexpr int ERROR_NOT_DOS_DISK = 26;
inline constexpr int ERROR_WRITE_FAULT = 29;
inline constexpr int ERROR_READ_FAULT = 30;
inline constexpr int ERROR_GEN_FAILURE = 31;
inline constexpr int ERROR_SHARING_VIOLATION = 32;
inline constexpr int ERROR_LOCK_VIOLATION = 33;
inline constexpr int ERROR_NOT_SUPPORTED = 50;
inline constexpr int ERROR_UNEXP_NET_ERR = 59;
inline constexpr int ERROR_FILE_EXISTS = 80;
inline constexpr int ERROR_INVALID_PARAMETER = 87;
inline constexpr int ERROR_INTERRUPT = 95;
inline constexpr int ERROR_DISK_CHANGE = 107;
inline constexpr int ERROR_BROKEN_PIPE = 109;
inline constexpr int ERROR_DISK_FULL = 112;
inline constexpr int ERROR_INVALID_NAME = 123;
inline constexpr int ERROR_DIR_NOT_EMPTY = 145;
inline constexpr int ERROR_INVALID_EXE_SIGNATURE = 191;
inline constexpr int ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr int ERROR_EAS_DIDNT_FIT = 275;
inline constexpr int ERROR_EAS_NOT_SUPPORTED = 282;

// What the failed call was about; it decides the few errno values that mean different things.
enum class ErrnoContext {
    File,               // a file name: ENOENT = file not found (2), EINVAL = invalid name (123)
    Path,               // a directory or a path: ENOENT = path not found (3)
    Other,              // no name involved: EINVAL = invalid parameter (87)
    ExtendedAttribute,  // xattr calls: ENOTSUP = EAs not supported (282), E2BIG/ERANGE = did not fit (275)
};

// Errno values without a row of their own give ERROR_GEN_FAILURE.
int ReturnCodeFromErrno(int err, ErrnoContext context = ErrnoContext::File);

// For a failed call on 'path': ENOENT gives ERROR_PATH_NOT_FOUND when the directory part of
// the path does not exist, else ERROR_FILE_NOT_FOUND; other values as ReturnCodeFromErrno.
int ReturnCodeForPath(int err, const std::string& path);

}  // namespace platform
