// The rules of drag and drop that need no window: the answer while a drag moves over a
// container, and the drops that must never start.
#pragma once
#include "resources/VDL.h"

#include <Qt>
#include <string>
#include <vector>

namespace platform {
struct Drive;
}

namespace ops {

// The answer a container gives while the pointer moves over it.
enum class DropAnswer { NoDrop = 0, NeverDrop = 3, Copy = 0x100001, Move = 0x200001 };

struct DragOverRequest {
    vdl::WindowKind targetKind = vdl::WK_FILE;  // WK_TREE for both panes of the Drives and Directory window
    bool overRecord = false;                    // false: the container's background
    bool overFirstItem = false;                 // the record is the first dragged item itself
    std::string targetName;                     // the record's name
    bool carriesFiles = false;                  // the drag names files (text/uri-list)
    bool sourceRemovable = false;               // the first item lies on a removable drive
    bool targetRemovable = false;               // the target directory does
    Qt::KeyboardModifiers modifiers;
    bool linkRequested = false;  // the drag asks for a link (another program's choice, or our keys)
};

// Find, deleted-files and attribute windows never take a drop; nor does a record dropped on
// itself, the tree's background or a dot-name of a file window. Copy is the default when either
// side is on a removable drive, move otherwise; Ctrl asks for copy, Shift for move, and a link
// (Ctrl+Shift, Alt) is not offered. Archive views take no drop here (their drops are archiver
// runs).
DropAnswer AnswerDragOver(const DragOverRequest& request);

enum class DropRefusal { None, IntoItself, OntoItself };
// A drop that would write into its own source: a directory into itself or its subtree, or an
// item into the directory that holds it under the same name. Decided on the text alone: a
// target inside `source` can only be a directory's subtree, so the type need not be known.
DropRefusal RefuseDrop(const std::string& source, const std::string& targetDirectory);

// Whether `path` lies on a removable drive of `drives`, by the longest mount point holding it.
bool OnRemovableDrive(const std::vector<platform::Drive>& drives, const std::string& path);

}  // namespace ops
