// The kernel's mount table (/proc/self/mountinfo) as plain entries.
#pragma once
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

struct MountEntry {
    int mountId = 0;
    int parentId = 0;
    unsigned major = 0, minor = 0;
    dev_t dev = 0;              // makedev(major, minor): the st_dev of files on this mount
    std::string root;           // the directory of the file system seen at the mount point
    std::string mountPoint;
    std::string fsType;         // with its subtype, e.g. "fuse.sshfs"
    std::string source;         // device or share, "none" when the kernel has nothing better
    std::string options;        // per-mount options
    std::string superOptions;   // file-system options
};

// Undoes the kernel's octal escapes (\040 blank, \011 tab, \012 newline, \134 backslash, any
// other three-digit \ooo); a backslash not followed by three octal digits stays as it is.
std::string DecodeMountText(std::string_view text);

// One entry per sound line, in table order; a damaged line is skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// The mount table of this process; empty when it cannot be read.
std::vector<MountEntry> ReadMountTable(const std::string& path = "/proc/self/mountinfo");

}  // namespace platform
