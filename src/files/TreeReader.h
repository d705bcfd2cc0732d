// Reading directory trees into tree nodes. Runs on any thread: it builds records and touches
// no widget; the GUI thread inserts what it returns.
#pragma once
#include "ui/ItemRecord.h"

namespace core {
class WorkerPool;
}

#include <QIcon>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace files {

struct TreeReadOptions {
    // The setup's SearchAttributes: directories with the hidden or system bit are shown only
    // when it carries that bit. Names beginning with "." are never shown.
    uint32_t searchAttributes = 0;
    // "Display Directory Info": the whole tree below the path is read at once, with file
    // counts and bytes for every directory; other mounted file systems and linked
    // directories are not entered (they are read when expanded).
    bool directoryInfo = false;
    // Given to every node (implicitly shared: copying it is safe on any thread).
    QIcon icon;
    // The full scan spreads its directories over these threads; none: the calling thread
    // reads them all. The results are the same either way.
    core::WorkerPool* pool = nullptr;
    // Mount points of the drives, sorted. A subdirectory that is one of them is another file
    // system, perhaps a dead one: it is never opened or examined while its parent is read,
    // only given a placeholder child, and is read when expanded.
    std::vector<std::string> mountPoints;
    // Nodes whose link count says they hold no subdirectory are not looked into for their
    // placeholder but left in TreeRead::unprobed, for the caller to look into once it has
    // shown them (FindLinkedSubdirectories).
    bool leaveUnprobed = false;
};

// A directory the reader could not read (other than one it may not search, which simply has
// no children); its node is left unread, so expanding it reads it again.
struct TreeReadFailure {
    std::string path;
    int rc = 0;  // the system's return code
    bool operator==(const TreeReadFailure&) const = default;
};

struct TreeRead {
    std::vector<std::unique_ptr<ui::ItemRecord>> children;  // container order as found
    uint32_t fileCount = 0;  // files directly in the path (directoryInfo only)
    uint64_t fileBytes = 0;
    int rc = 0;              // the system's return code when the path could not be read
    // Directories below the path whose read failed, sorted by path.
    std::vector<TreeReadFailure> failures;
    // With leaveUnprobed, the nodes left without a look inside: their link count says they
    // hold no subdirectory, so a huge directory of files is not read through for its
    // placeholder. Only a link to a directory would still make one expandable.
    std::vector<std::string> unprobed;
};

// The subdirectories of `path` as nodes of drive kind `driveKind`. A node that has
// subdirectories of its own gets one child (the first found), which makes it expandable.
TreeRead ReadSubdirectories(const std::string& path, uint16_t driveKind, const TreeReadOptions& options);

// ReadSubdirectories on a thread of its own, waited for here: a read whose system call does not
// return within the drive time limit gives ERROR_NOT_READY and no children (the thread is left
// to itself), and so does `abandon` (polled a few times a second) returning true.
TreeRead ReadSubdirectoriesWatched(const std::string& path, uint16_t driveKind, const TreeReadOptions& options,
                                   const std::function<bool()>& abandon = {});

// The node of a directory that has just appeared at `path` (the program made it or moved it
// there), as the reader of its parent would make it, with its own subdirectories read as an
// expanded node's are. No node when the tree does not show the entry (gone, not a directory, a
// dot name, hidden or system bits the search attributes refuse); rc is the system's return code
// of a directory whose subdirectories could not be read (the node then has none).
struct NodeRead {
    std::unique_ptr<ui::ItemRecord> node;
    int rc = 0;
    std::vector<TreeReadFailure> failures;
};
NodeRead ReadNewNode(const std::string& path, uint16_t driveKind, const TreeReadOptions& options);
// ReadNewNode as ReadSubdirectoriesWatched runs ReadSubdirectories: ERROR_NOT_READY and no node
// when the drive does not answer in time.
NodeRead ReadNewNodeWatched(const std::string& path, uint16_t driveKind, const TreeReadOptions& options,
                            const std::function<bool()>& abandon = {});
// Of the directories `paths` (TreeRead::unprobed, on one file system), those that hold a shown
// subdirectory.
std::vector<std::string> FindLinkedSubdirectories(const std::vector<std::string>& paths, uint16_t driveKind,
                                                  const TreeReadOptions& options);

// A tree node for the directory `name` of `parentPath` (display text, names, full path).
std::unique_ptr<ui::ItemRecord> MakeTreeNode(const std::string& parentPath, const std::string& name,
                                             uint16_t driveKind);

// The root node of a drive's tree: the mount point as text, names and path, the folder `icon`,
// no date (every field 99), read-only text (a root is not renamed in place).
std::unique_ptr<ui::ItemRecord> MakeDriveTreeRoot(const std::string& mountPoint, uint16_t driveKind, const QIcon& icon);

// Directories opened for reading by this reader since the program started (any thread).
uint64_t DirectoryReads();

// Keeps a record visible when it belongs to the tree of `root` (none: every record hidden).
bool SameDriveFilter(const ui::ItemRecord& record, const ui::ItemRecord* root);

}  // namespace files
