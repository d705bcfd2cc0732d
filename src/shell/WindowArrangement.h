// Tile and Cascade of the main window's child windows. The position rules are pure functions
// in the system's coordinates (origin bottom left of the client area); Tile/Cascade apply
// them to a QMdiArea.
#pragma once
#include <vector>

#include "ui/PmGeometry.h"

class QMdiArea;
class QWidget;

namespace shell {

// Rectangles for n windows in a W x H client, in placement order: the first one is placed
// first and ends front-most at the lower right, the last at the top left. step is the offset
// between neighbours.
std::vector<ui::PmRect> CascadePositions(int W, int H, int n, int step);

// Rectangles for n windows in columns of ceil(sqrt(n)); leftmost columns hold the fewest
// windows, each column filled top to bottom.
std::vector<ui::PmRect> TilePositions(int W, int H, int n);

// Apply to the area's visible, non-minimized subwindows, topmost first. Maximized windows are
// restored. Cascade leaves the first one on top; Tile raises each as it places it.
void Cascade(QMdiArea* area);
void Tile(QMdiArea* area);

// Offset between cascaded windows: title bar height plus frame border width.
int CascadeStep(QMdiArea* area);

// Where a new window goes that should stand on `wanted` in a W x H client: there when no
// window of `taken` has its top-left corner there, else one `step` further right and down,
// until a corner is free. A window that would leave the client is narrowed (or lowered) to
// stay inside while it keeps half the client's width (height); past that it starts again at
// the client's left (top) edge.
ui::PmRect ClearOfTaken(ui::PmRect wanted, const std::vector<ui::PmRect>& taken, int step, int W, int H);

// The same over the area's windows that are shown and not minimized, `placed` left out.
ui::PmRect ClearOfOthers(QMdiArea* area, const QWidget* placed, const ui::PmRect& wanted);

}  // namespace shell
