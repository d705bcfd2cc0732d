// Compare of two file-class windows: on the service thread (SM_COMPARE), each window gets
// selected the entries that differ from the other's, and its counts line shows the selection.
#pragma once
#include <cstddef>

namespace files {
class FileWindow;
}

namespace viewer {

// Queues the comparison of `first` with `second`. The windows' entries are taken on the GUI
// thread when the request's turn comes (after the listings queued before it), compared on the
// service thread, and the differences selected in both windows on the GUI thread. False when
// the service thread takes no more requests.
bool CompareWindows(files::FileWindow& first, files::FileWindow& second);

// Item `n` (from 0) of `window`'s Compare submenu: the n-th of core::CompareCandidates. Does
// nothing when there is no such window or it is no file-class window.
void CompareWithCandidate(files::FileWindow& window, size_t n);

}  // namespace viewer
