// The system's file attribute bits on Linux.
//
//  read-only  the owner has no write permission
//  hidden     the name begins with "." (not "." or ".."), or the DOS hidden bit is set
//  system, archived, and the DOS hidden bit: kept in the "user.DOSATTRIB" extended attribute
//             (Samba's "0x%x" text, which also opens Samba's binary form), on FAT (vfat, msdos)
//             in the directory entry itself through the FAT attribute ioctls
//  directory  S_ISDIR of the stat given (links followed by the caller when it wants that)
#pragma once
#include "platform/Result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct stat;

namespace platform {

inline constexpr uint32_t FILE_NORMAL = 0x00;
inline constexpr uint32_t FILE_READONLY = 0x01;
inline constexpr uint32_t FILE_HIDDEN = 0x02;
inline constexpr uint32_t FILE_SYSTEM = 0x04;
inline constexpr uint32_t FILE_DIRECTORY = 0x10;
inline constexpr uint32_t FILE_ARCHIVED = 0x20;

// Search mask bits that an entry must carry to be found (the bit above shifted left by 8).
inline constexpr uint32_t MUST_HAVE_READONLY = FILE_READONLY << 8;
inline constexpr uint32_t MUST_HAVE_HIDDEN = FILE_HIDDEN << 8;
inline constexpr uint32_t MUST_HAVE_SYSTEM = FILE_SYSTEM << 8;
inline constexpr uint32_t MUST_HAVE_DIRECTORY = FILE_DIRECTORY << 8;
inline constexpr uint32_t MUST_HAVE_ARCHIVED = FILE_ARCHIVED << 8;

inline constexpr char kDosAttributeXattr[] = "user.DOSATTRIB";

// Where the DOS bits of a directory's entries live; decided once per directory.
enum class DosBitsSource {
    None,   // the file system keeps no user xattrs: only the name tells "hidden"
    Xattr,  // user.DOSATTRIB
    Fat,    // the FAT directory entry
};
DosBitsSource ProbeDosBitsSource(int dirfd);

// Attributes of the entry 'name' of the open directory 'dirfd' whose stat is 'st'. The DOS
// bits are read through links (user xattrs cannot sit on a link itself).
uint32_t ReadAttributes(int dirfd, const char* name, const struct stat& st);
uint32_t ReadAttributes(int dirfd, const char* name, const struct stat& st, DosBitsSource source);

// Sets the attributes of the file or directory at 'path' (the directory bit is ignored):
// read-only clears or restores the owner's write bit; hidden, system and archived go into
// user.DOSATTRIB or the FAT entry; an error carries the system's return code. On a file
// system that keeps neither, the read-only bit is still applied and setting any of h, s, a
// gives ERROR_NOT_SUPPORTED (clearing them succeeds: there is nothing to clear).
Result<void> WriteAttributes(const std::string& path, uint32_t attrs);

// ---- one path's information and its last write time ------------------------------------

// The attributes and last write time of `path` as a fresh listing gives them (links followed).
struct PathInformation {
    uint32_t attributes = 0;
    int64_t mtimeSeconds = 0;
    uint32_t mtimeNanoseconds = 0;
};
Result<PathInformation> ReadPathInformation(const std::string& path);

// Sets the last write time of `path` (links followed) to `seconds` since the epoch, the access
// time kept. The file system stores what it can: FAT keeps even seconds, and each file system
// clamps to its own years.
Result<void> WriteModificationTime(const std::string& path, int64_t seconds);

// The whole years the file system holding `path` keeps in its time stamps.
struct YearRange {
    int first = 1;
    int last = 9999;
};
YearRange StoredYearRange(const std::string& path);

// Test seam: every WriteAttributes and WriteModificationTime from now on fails with `error`
// before it changes anything; 0 disarms.
void FailAttributeWrites(int error);

// The bits of a user.DOSATTRIB value: "0x" and hex digits, up to a NUL or the end (Samba's
// binary form starts with the same text). Anything else is no value.
std::optional<uint32_t> ParseDosAttribute(const char* data, size_t size);

}  // namespace platform
