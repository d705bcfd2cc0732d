// Tile and Cascade of the main window's child windows. The position rules are pure functions
// in the system's coordinates (origin bottom left of the client area); Tile/Cascade apply
// them to a QMdiArea.
#pragma once
#include <vector>

#include "ui/PmGeometry.h"

class QMdiArea;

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

}  // namespace shell
