// One entry of a directory as the readers give it: what a listing, a search, a comparison or a
// copy needs of a file, without the widget layer. The directory is not part of it: the entries
// of one listing share theirs.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// What the entry itself is (a link is a link, whatever it leads to).
enum class EntryType : uint8_t { File, Directory, Symlink, Other };

struct DirEntry {
    std::string name;           // bytes
    uint64_t size = 0;          // bytes; 0 for directories, as the system's searches report them
    int64_t mtimeSeconds = 0;   // last write, seconds since the epoch
    uint32_t mtimeNanoseconds = 0;
    uint32_t attributes = 0;  // FILE_* bits
    EntryType type = EntryType::File;
    // Identity and link count (a link's target's when it has one): the copy keeps hard links
    // and refuses to walk into itself by them.
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t links = 1;

    // A link: size, time and attributes are its target's when it has one.
    bool isSymlink() const { return type == EntryType::Symlink; }
    bool isDirectory() const;  // the FILE_DIRECTORY bit: also a link to a directory
    bool operator==(const DirEntry&) const = default;
};

// The type of an entry from its st_mode (lstat, so links stay links).
EntryType EntryTypeFromMode(uint32_t mode);

// The text a link holds (not resolved), read only when asked: listings do not read it.
// NO_ERROR, or the system's return code for the failure (also for an entry that is no link).
// 'dirfd' is a directory descriptor or AT_FDCWD; the target may be longer than PATH_MAX.
int ReadLinkTarget(int dirfd, const std::string& name, std::string& target);
int ReadLinkTarget(const std::string& path, std::string& target);

}  // namespace platform
