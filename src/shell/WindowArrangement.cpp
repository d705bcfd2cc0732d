/*
 * Computes cascade and tile layouts as plain rectangles and applies them to the subwindows of a
 * QMdiArea. Cascade and Tile gather the windows topmost first, and Place pairs them by index with
 * the computed rectangles, so both lists must keep the same order. ClearOfOthers collects the
 * rectangles in use and ClearOfTaken steps a new window off their corners. Rectangles have their
 * origin at the bottom left until Place converts them for Qt.
 */
#include "shell/WindowArrangement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace shell {
namespace {

// Subwindows taking part, topmost first (StackingOrder lists the topmost last).
std::vector<QMdiSubWindow*> ArrangedWindows(QMdiArea* area)
{
    std::vector<QMdiSubWindow*> windows;
    const QList<QMdiSubWindow*> stacking = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
        if (!(*it)->isHidden() && !(*it)->isMinimized()) windows.push_back(*it);
    return windows;
}

enum class ZOrder { Top, Bottom };

// Windows come topmost first, so lowering each in turn keeps their order with the first still in
// front, while raising each in turn reverses it.
void Place(QMdiArea* area, const std::vector<QMdiSubWindow*>& windows,
           const std::vector<ui::PmRect>& rects, ZOrder z)
{
    const int height = area->viewport()->height();
    for (size_t i = 0; i < windows.size() && i < rects.size(); ++i) {
        QMdiSubWindow* window = windows[i];
        if (window->isMaximized()) window->showNormal();
        window->setGeometry(ui::ToQtRect(rects[i], height));
        if (z == ZOrder::Top)
            window->raise();
        else
            window->lower();
    }
}

}  // namespace

// The first window starts n - 1 steps in from the top left and each later one moves back a step.
// In an 800 x 600 client with n 3 and step 25, the 400 x 300 windows stand at (50, 250), (25, 275)
// and (0, 300).
std::vector<ui::PmRect> CascadePositions(int W, int H, int n, int step)
{
    std::vector<ui::PmRect> rects;
    if (n <= 0) return rects;
    const int cx = W / 2;
    const int cy = H / 2;
    int x = (n - 1) * step;
    int y = H - cy - (n - 1) * step;
    for (int i = 0; i < n; ++i) {
        rects.push_back(ui::PmRect{x, y, cx, cy});
        x -= step;
        y += step;
    }
    return rects;
}

std::vector<ui::PmRect> TilePositions(int W, int H, int n)
{
    std::vector<ui::PmRect> rects;
    if (n <= 0) return rects;
    const double root = std::sqrt(static_cast<double>(n));
    int columns = static_cast<int>(root);
    if (columns != root) ++columns;
    const int columnWidth = W / columns;
    int x = 0;
    int remaining = n;
    while (columns > 0 && remaining > 0) {
        // Rounding down leaves the surplus to the later columns: 5 windows in 3 columns give 1, 2
        // and 2 rows. The last column divides by 1 and so takes all that remain.
        const int rows = std::max(1, remaining / columns);
        const int rowHeight = H / rows;
        int y = H - rowHeight;
        for (int r = 0; r < rows; ++r) {
            rects.push_back(ui::PmRect{x, y, columnWidth, rowHeight});
            y -= rowHeight;
        }
        remaining -= rows;
        x += columnWidth;
        --columns;
    }
    return rects;
}

int CascadeStep(QMdiArea* area)
{
    QStyle* style = area->style();
    return style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, area) +
           style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, area);
}

namespace {

struct Span {
    int start;  // from the client's left (top) edge
    int size;
};

// With extent 1000, size 600 and step 30, start 300 moves to 330 unchanged; start 420 moves to 450
// and is cut to 550; start 480 would leave 490, under half, so it goes back to 0 with size 600.
Span Stepped(Span span, int step, int extent)
{
    const int start = span.start + step;
    if (start + span.size <= extent) return {start, span.size};
    if (2 * (extent - start) >= extent) return {start, extent - start};
    return {0, std::min(span.size, extent)};
}

bool CornerTaken(const ui::PmRect& r, const std::vector<ui::PmRect>& taken)
{
    // y is the bottom edge, so y + cy is the top one; sizes alone play no part.
    return std::any_of(taken.begin(), taken.end(),
                       [&](const ui::PmRect& t) { return t.x == r.x && t.y + t.cy == r.y + r.cy; });
}

}  // namespace

ui::PmRect ClearOfTaken(ui::PmRect wanted, const std::vector<ui::PmRect>& taken, int step, int W, int H)
{
    ui::PmRect r = wanted;
    // Each step leaves a taken corner behind: one more try than windows finds a free one
    // unless the steps come round again.
    for (size_t tries = 0; tries <= taken.size() && CornerTaken(r, taken); ++tries) {
        // Each axis starts again on its own, and a size cut here is carried into the next try, not
        // restored from wanted.
        const Span x = Stepped({r.x, r.cx}, step, W);
        // Downwards from the client's top edge (y counts upwards from the bottom).
        const Span down = Stepped({H - (r.y + r.cy), r.cy}, step, H);
        r = {x.start, H - down.start - down.size, x.size, down.size};
    }
    return r;
}

ui::PmRect ClearOfOthers(QMdiArea* area, const QWidget* placed, const ui::PmRect& wanted)
{
    const int height = area->viewport()->height();
    std::vector<ui::PmRect> taken;
    // The comparison is with the subwindows, so placed has to be the QMdiSubWindow itself and not
    // the widget inside it; otherwise the window would count as its own obstacle.
    for (QMdiSubWindow* w : area->subWindowList())
        if (w != placed && !w->isHidden() && !w->isMinimized()) taken.push_back(ui::FromQtRect(w->geometry(), height));
    return ClearOfTaken(wanted, taken, CascadeStep(area), area->viewport()->width(), height);
}

void Cascade(QMdiArea* area)
{
    const std::vector<QMdiSubWindow*> windows = ArrangedWindows(area);
    const QSize client = area->viewport()->size();
    Place(area, windows,
          CascadePositions(client.width(), client.height(), static_cast<int>(windows.size()),
                           CascadeStep(area)),
          ZOrder::Bottom);
}

void Tile(QMdiArea* area)
{
    const std::vector<QMdiSubWindow*> windows = ArrangedWindows(area);
    const QSize client = area->viewport()->size();
    Place(area, windows,
          TilePositions(client.width(), client.height(), static_cast<int>(windows.size())),
          ZOrder::Top);
}

}  // namespace shell
