// What a directory's link count tells about it.
#pragma once

namespace platform {

// Whether the file system of the open descriptor `fd` counts a directory's subdirectories in
// its link count (2 + subdirectories: ext2/3/4, XFS, tmpfs, F2FS), so that a directory with 2
// links holds no subdirectory (links to directories do not count). Others (Btrfs gives 1,
// network file systems give what their server says) tell nothing by it.
bool LinkCountTellsSubdirectories(int fd);

}  // namespace platform
