// The picture a container drag carries: the icons of the first three items stacked 6 pixels
// apart up and to the right, and for a fourth item a fourth picture that says "and more".
#pragma once
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <vector>

class QObject;

namespace ui {

struct ItemRecord;

// Where image `index` (0-based; 0..3) lies against the pointer: its lower-left corner is this
// far right of and above the hot spot.
int DragImageOffset(int index);

// The icons of the drag: the record's own icon, else the folder icon for a directory, else the
// default file icon; for the first three records only, and a fourth entry (the "more" picture)
// when there are four or more.
std::vector<QIcon> DragImageIcons(const std::vector<ItemRecord*>& records);

// The icons drawn `side` pixels square at their offsets; `hotSpot` receives the pointer's place
// in the picture.
QPixmap ComposeDragImage(const std::vector<QIcon>& icons, int side, QPoint* hotSpot);

// The pixels of `image` that are at least half opaque.
QRegion DragImageShape(const QPixmap& image);

// Without a compositor the window that carries a drag's picture shows its whole rectangle,
// the transparent pixels filled: once the drag runs (the next turn of its event loop) that
// window is cut to the picture's shape, and it lets the pointer through to the window below.
// `context` ends the wait if it goes first.
void ShapeDragWindowLater(QObject* context, const QPixmap& image);

}  // namespace ui
