/*
 * Looks up the file system's type number and says yes only to the listed ones; a failed fstatfs
 * counts as no.
 */
#include "platform/DirectoryLinks.h"

#include <sys/vfs.h>

namespace platform {

bool LinkCountTellsSubdirectories(int fd)
{
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // XFS
    case 0x01021994UL:  // tmpfs
    case 0xF2F52010UL:  // F2FS
        return true;
    default:
        return false;
    }
}

}  // namespace platform
