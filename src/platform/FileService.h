// The file service: copy, rename, delete and create the way the operations need them, with
// results that carry the system's return codes. A copy carries the data (a reflink where the file
// system offers one, holes kept), mode, owner where permitted, access and write times with
// nanoseconds and every user. extended attribute. Nothing is lost on a failure: a copy is
// written into an unnamed file in the target's directory (under a temporary name beside the
// target where the file system has no unnamed files) and takes the target's name only when it
// is complete; a failed copy leaves the target as it was and no temporary file behind.
#pragma once
#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// The freedesktop Trash cannot hold the item: no trash directory could be made on its file
// system (read-only, no permission for .Trash-$uid). Callers ask before deleting for good.
inline constexpr int ERROR_NO_TRASH = 0x7F01;

// The source's size or modification time changed while it was copied (or another file took
// its name): the copy may hold neither what the file held nor what it holds now.
inline constexpr int ERROR_CHANGED_WHILE_COPIED = 0x7F02;

enum class Replace { No, Yes };

// Asked once the data of a copy is in when its source changed meanwhile, before the copy takes
// the target's name: true keeps the copy as the target. Without it such a copy is dropped.
using KeepChangedCopy = std::function<bool()>;

// Called between pieces of a copy with the bytes copied so far and the file's size; false
// stops the copy (ERROR_INTERRUPT, the target untouched).
using CopyProgress = std::function<bool(uint64_t copied, uint64_t total)>;

// Copies one file (a symbolic link as a link, a named pipe as a new pipe; sockets and devices
// are refused with ERROR_NOT_SUPPORTED) to `target`. With Replace::No an existing
// target is refused with ERROR_FILE_EXISTS; with Replace::Yes it is replaced in one step once
// the copy is complete. A source that changed while it was copied gives
// ERROR_CHANGED_WHILE_COPIED and leaves the target as it was, unless `keepChanged` keeps the
// copy (ok). A failure's Error carries the system's return code, the errno and the path.
Result<void> CopyFile(const std::string& source, const std::string& target, Replace replace,
                      const CopyProgress& progress = {}, const KeepChangedCopy& keepChanged = {});

// Moves a file: a rename on the same file system (RenameEntry unless `replace`), else a copy
// followed by removing the source for good (the source stays when the copy fails). A source
// that changed while it was copied is never removed: ERROR_CHANGED_WHILE_COPIED, with its copy
// at the target when `keepChanged` kept it.
Result<void> MoveFile(const std::string& source, const std::string& target, Replace replace,
                      const CopyProgress& progress = {}, const KeepChangedCopy& keepChanged = {});

// Creates one directory (mode 0777 less the umask).
Result<void> MakeDirectory(const std::string& path);

// Removes a file or symbolic link (unlink) or an empty directory (rmdir) for good.
Result<void> RemoveForGood(const std::string& path);

// Moves a file or directory to the freedesktop Trash: the home trash when the item is on the
// file system of $XDG_DATA_HOME, else the trash at the top of the item's own file system
// ($topdir/.Trash/$uid when an administrator made .Trash, else $topdir/.Trash-$uid), with a
// .trashinfo that records its former path (percent-encoded) and the local deletion time.
// ERROR_NO_TRASH when no trash can be made there; the item is then left in place.
Result<void> MoveToTrash(const std::string& path);

// The trash directory (holding files/ and info/) that MoveToTrash would use for `path`,
// created if needed; an error when there is none.
Result<std::string> TrashDirectoryFor(const std::string& path);

// True when both paths exist and lie on the same file system (same st_dev).
bool SameFileSystem(const std::string& a, const std::string& b);

// The former-path form of a .trashinfo: every byte but unreserved characters and '/'
// percent-encoded.
std::string PercentEncodePath(const std::string& path);

// Test seam: the `nth` system call the file service makes from now on (1 = the next) fails
// with `error` instead of running; 0 disarms. One relaxed atomic load per call when unarmed.
void FailFileServiceCall(int nth, int error);
// Whether a call or flush is set to fail: callers that would make calls on several threads
// then make them on one, so that the count stays the same from run to run.
bool FileServiceFaultArmed();
// System calls made since the last FailFileServiceCall (armed or not), for tests that look
// for the call to fail.
int FileServiceCallsMade();
// Test seam: before the `nth` read of a source's data from now on (1 = the next; each read is
// at most 1 MiB) `action` runs once on the copying thread, so that a test can change the
// source between two reads; 0 disarms.
void RunAtFileServiceRead(int nth, std::function<void()> action);
// Test seam for the flushes a move makes before it removes a source (the copy's data, then its
// directory): the `nth` of them from now on fails with `error`; 0 disarms. Flushes count as
// calls for FailFileServiceCall too.
void FailFileServiceFlush(int nth, int error);

}  // namespace platform

// ---- rename and clone of one entry in place ----------------------------------------------

namespace platform {

// Renames a file or directory to `target` and never replaces anything there: an existing
// target gives ERROR_FILE_EXISTS, another file system ERROR_NOT_SAME_DEVICE. Where the file
// system does not take RENAME_NOREPLACE (EINVAL), a file is renamed through a hard link, which
// fails on an existing name as well; a directory is renamed only after a look finds no target,
// so a directory made in that instant could be taken only if it is empty (rename refuses any
// other); without hard links a file is refused (ERROR_NOT_SUPPORTED) rather than risk
// overwriting a file that appears meanwhile.
Result<void> RenameEntry(const std::string& source, const std::string& target);

// Copies the file `source` to `target`, which it creates exclusively (O_EXCL) first, so that no
// existing file is ever replaced (ERROR_FILE_EXISTS); the copy then carries what CopyFile
// carries. A directory is refused with ERROR_ACCESS_DENIED. On a failure nothing is left at
// `target`.
Result<void> CloneFile(const std::string& source, const std::string& target);

}  // namespace platform
