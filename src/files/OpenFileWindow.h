// Opening, reusing and restoring file windows.
#pragma once
#include "ui/PmGeometry.h"

#include <string>

class QWidget;

namespace core {
struct Program;
struct SetupRecord;
struct WindowRecord;
}

namespace shell {
class MainWindow;
struct ClientRecord;
}  // namespace shell

namespace ui {
struct ItemRecord;
}

namespace files {

class FileWindow;

// Opens `entry.fullPath()` (a directory) in the file window that shows it already, in a new
// window, or, at MaxOpenWindows, in the window activated last. An entry with an icon (a tree
// node) is listed through the service thread, one without by ListDirectory. Messages are owned
// by `requestingWindow`. The path is resolved on a thread of its own: returns the window that
// shows the directory when the file system answered at once, else nullptr (also on failure);
// a late answer opens the window then (marking the trees), one that never comes shows "not
// ready" after the drive time limit.
FileWindow* OpenFileWindow(QWidget* requestingWindow, const ui::ItemRecord& entry);

// In-use emphasis on the tree nodes of every drive whose directories file windows show, for
// when a window's directory changed without a tree node to start from (nothing without a
// Drives and Directory window).
void MarkOpenDirectoriesInTrees();

// The directory a path names, with ".", ".." and repeated slashes resolved in the text
// (as a shell's cd does, so a symbolic link the user went through stays in the path). The
// result is "/" or has no trailing slash. Relative paths are taken from the working directory.
std::string LogicalDirectory(const std::string& path);

// A new file window's record: the setup's sort and column defaults, filter "*", the directory.
void InitFileWindowRecord(shell::ClientRecord& record, const core::SetupRecord& setup, const std::string& directory);

// Where a new file window goes when no reference position is known: right of the Drives and
// Directory frame, as high as the main client (system coordinates of the client area).
ui::PmRect RectBesideDirsWindow(const ui::PmRect& dirsFrame, int clientWidth, int clientHeight);

// Re-creates the file windows of the FLEBOXRECORD blocks read at start-up; with
// SaveWindowsContents each is listed, otherwise titled and named "Empty Window".
void RestoreFileWindows(core::Program& program, shell::MainWindow& main);

}  // namespace files
