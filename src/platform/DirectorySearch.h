// Directory search the way the system's file search works: a directory, a name mask and an
// attribute mask, entries delivered in batches.
#pragma once
#include "platform/DirEntry.h"
#include "platform/FileAttributes.h"
#include "platform/Result.h"
#include "platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// 'spec' is a directory, '/' and a name mask ("/home/u/*"); without a '/' the directory is
// the working directory, and an empty mask is "*". Names match the mask as WildcardMatch says.
//
// Attribute mask: entries with the hidden, system or directory bit are found only when the
// mask carries that bit; read-only and archived never keep an entry out; MUST_HAVE_* bits
// demand the bit. "." and ".." come as the directory gives them, except that a root without
// a parent (whose ".." is itself) has no "..", and that ".." always carries the directory
// bit alone (whatever bits the parent has). A link to a directory is a directory; a link
// whose target is missing (or loops) is reported as a file with the link's own data.
//
// Entries reach 'batch' in groups of at most batchSize (0 counts as 1), on the calling thread.
// Ok when something was found, else an error with the system's return code:
// ERROR_PATH_NOT_FOUND for a missing directory, ERROR_FILE_NOT_FOUND when a mask without
// wildcards names nothing, ERROR_NO_MORE_FILES when a mask with wildcards matches nothing,
// ERROR_ACCESS_DENIED, ERROR_NOT_READY, ... A failure after some batches is returned too.
//
// With `watch`, the entries that are mount points of other file systems are examined apart (see
// MountPointWatch).
struct MountPointWatch;
Result<void> SearchDirectory(const std::string& spec, uint32_t attributeMask,
                             const std::function<void(std::vector<DirEntry>&&)>& batch, size_t batchSize = 1000,
                             const MountPointWatch* watch = nullptr);

class WatchedCall;

// A mount point among a directory's entries whose file system has not answered at once: `call`
// goes on asking it; once the call is done, `answer` holds what it found.
struct PendingEntry {
    struct Answer {
        bool found = false;  // false: gone, or kept out by the attribute mask
        DirEntry entry;
    };
    std::string name;
    std::string path;  // the directory's path and the name
    std::shared_ptr<WatchedCall> call;
    std::shared_ptr<Answer> answer;  // written by the call before it ends
};

// Examining a mount point asks the file system mounted there, which may never answer (a dead
// network mount), while the rest of the directory is its own file system's. The entries whose
// paths are among `mountPoints` (sorted) are examined each on a watched call of its own, all
// at once, after the other entries; those that answer within AnswerAtOnce() come in the last
// batch, the others go to `pending` (when the attribute mask would find a directory of that name).
struct MountPointWatch {
    std::vector<std::string> mountPoints;
    std::function<void(PendingEntry&&)> pending;
};

// The entry `name` (of `length` bytes) of the open directory `dirfd`, examined as SearchDirectory
// examines the entries whose names match the mask: its data (a link's target's when it has
// one), its attributes from `source`, and whether `attributeMask` finds it. False when it is
// gone or the mask keeps it out.
bool ExamineEntry(int dirfd, const char* name, size_t length, uint32_t attributeMask, DosBitsSource source,
                  DirEntry& entry);
// The entry of `path` itself, exactly as SearchDirectory reports it, without reading its
// directory (which may hold a million others); ERROR_FILE_NOT_FOUND when it is missing or the
// attribute mask keeps it out, or the error of a directory that cannot be opened.
Result<DirEntry> ReadDirectoryEntry(const std::string& path, uint32_t attributeMask);

// Opens a directory for reading (O_DIRECTORY, close-on-exec), also when the path is longer
// than PATH_MAX (then one component at a time). Errors are a path's (ENOENT: path not found).
Result<UniqueFd> OpenDirectory(const std::string& path);

// Opens the directory holding the last component of 'path' and stores that component in
// 'leaf' ("/" gives "/" and ".").
Result<UniqueFd> OpenParentDirectory(const std::string& path, std::string& leaf);

// Opens the subdirectory `name` of the directory open as `dirfd` for reading, as OpenDirectory
// does; `path` is its full path (for the read hook and the error).
Result<UniqueFd> OpenSubdirectory(int dirfd, const char* name, const std::string& path);

// A hook called before a directory (or a file the viewer shows) is opened for reading, with
// its path, on the reading thread (tests stand in a slow or dead file system with it). Empty removes it; unused, it
// costs one atomic load per directory opened.
using DirectoryReadHook = std::function<void(const std::string& path)>;
void SetDirectoryReadHook(DirectoryReadHook hook);
void RunDirectoryReadHook(const std::string& path);


}  // namespace platform
