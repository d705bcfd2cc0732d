// Replacing a file's contents so that it is never left half written or missing.
#pragma once
#include "platform/Result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// The file a path finally names: a symbolic link is followed, link after link, to the first
// name that is no link (which need not exist). A path that is no link comes back as it is.
// An error with ELOOP when the links go round.
Result<std::string> FinalLinkTarget(const std::string& path);

// Writes data to a new file in the directory of the file that path finally names (links
// followed, the links stay), syncs it and renames it over that file, which keeps its mode; a
// first file gets the umask's. The new file is unnamed while it is written where the file system
// offers that, else it is path + ".tmp.PID.N". On failure the old file is untouched, no temporary is left and
// the error says what failed, naming path.
Result<void> ReplaceFile(const std::string& path, std::string_view data);

// Removes the temporaries that saves of `path` by processes that are gone left beside the file
// it finally names (a save killed between naming its new contents and renaming them); those of
// running processes stay. Returns how many were removed.
int RemoveStaleTemporaries(const std::string& path);

// Test seam: the write call ReplaceFile uses (a full disk is hard to come by); nullptr
// restores ::write.
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t count);
void SetReplaceFileWriteCall(WriteCall call);

}  // namespace platform
