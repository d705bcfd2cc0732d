// Geometry in the system's coordinates: origin at the bottom left, y upwards, 16-bit values.
// Conversion to Qt's top-left coordinates happens only in ToQtRect/FromQtRect.
#pragma once
#include "core/SetupRecord.h"

#include <QRect>

class QWidget;

namespace ui {

struct PmPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PmPoint&) const = default;
};

struct PmRect {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    bool operator==(const PmRect&) const = default;
};

// parentHeight: height of the area both rectangles are relative to (the screen for top-level
// windows, the parent's client area otherwise).
QRect ToQtRect(const PmRect& rect, int parentHeight);
PmRect FromQtRect(const QRect& rect, int parentHeight);

// Position of `window` centred over `reference`, kept 10 pixels inside the screen; a window
// at least as tall as the reference lines up with the reference's top.
PmPoint CenterPosition(PmRect window, PmRect reference, int screenWidth, int screenHeight);

// `rect` moved (and, when larger, shrunk) so that it lies wholly inside an area of the given
// size with its origin at 0, 0.
PmRect KeptInside(PmRect rect, int areaWidth, int areaHeight);

// Centres `window` over `reference` (nullptr: the screen) without resizing it, then shows and
// activates it. Returns false when window is null.
bool CenterWindow(QWidget* window, QWidget* reference = nullptr);

// A rectangle as a saved window position: the handle field set marks it as saved (handles
// mean nothing after a restart).
core::Swp SwpFromRect(const PmRect& r);
PmRect RectFromSwp(const core::Swp& swp);
// The height of the desktop that top-level positions are measured in.
int DesktopHeight();

}  // namespace ui
