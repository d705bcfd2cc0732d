// Files that get a name only once they are complete: an O_TMPFILE file in its directory has
// no name while it is written, so a kill or a stuck source leaves nothing behind, and linking
// it in is the one step that makes it appear, whole.
#pragma once
#include "platform/UniqueFd.h"

#include <string>
#include <sys/types.h>

namespace platform {

// A new file without a name in `directory` (any length), opened with `flags` (O_WRONLY or
// O_RDWR) and created with `mode` less the umask. The file goes when its last descriptor closes
// unless it was linked in.
Result<UniqueFd> OpenUnnamedFile(const std::string& directory, int flags, mode_t mode);

// Whether OpenUnnamedFile failed because the kernel or the file system offers no such files
// (then a temporary name is the way), not for a reason that a named file would meet too.
bool UnnamedFilesRefused(int err);

// Gives the unnamed file `fd` the name `target`, which must not exist yet (EEXIST).
Result<void> LinkUnnamedFile(int fd, const std::string& target);

}  // namespace platform
