// The Find result window: a file window of kind WK_FIND titled "Find - " and the mask, which
// a search of the selected drives fills with every matching file, shown by its full path.
#pragma once
#include "ui/PmGeometry.h"
#include "core/SetupRecord.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace shell {
class ChildWindow;
}
namespace files {
class FileWindow;
}

namespace viewer {

// Opens the result window for the drives selected in the drive row of `dirs` and starts the
// search with the setup's FindSpec and FindAttributes. Without a selected drive it shows
// "No drive selected." and opens nothing. The program is busy until the search ends.
files::FileWindow* OpenFindWindow(shell::ChildWindow& dirs);
// The same for `roots` (the drives' mount points or any directories), searched in that order;
// `owner` owns the messages.
files::FileWindow* OpenFindWindow(QWidget* owner, const std::vector<std::string>& roots);

// Searches again into the result window `window` with the roots, mask and switches it was
// opened with. False (nothing done) while a search runs or for another window.
bool RefreshFindWindow(files::FileWindow& window);

// GUI thread. Stops the running search at its next directory or entry; what it found stays
// in the window. False when no search runs.
bool AbortFind();
// GUI thread. Whether a search runs (started and its end not yet applied).
bool FindRunning();

// The info bar's message at the end of a search: that it ended or was stopped, and how many
// files it found.
std::string SearchEndMessage(size_t found, bool stopped);

// Where a result window opens: over the file-window position the setup remembers, else right
// of the Drives and Directory frame, `gap` away, as high as the client area and filling its
// width (system coordinates of the main window's client area).
ui::PmRect FindWindowRect(const core::Swp& remembered, const ui::PmRect* dirsFrame, int clientWidth,
                          int clientHeight, int gap);

}  // namespace viewer
