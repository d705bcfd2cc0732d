#include "ui/DragImage.h"

#include "ui/ItemRecord.h"
#include "ui/StockIcons.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace ui {
namespace {

constexpr int kShownIcons = 3;

}  // namespace

int DragImageOffset(int index) { return -6 + 6 * index; }

std::vector<QIcon> DragImageIcons(const std::vector<ItemRecord*>& records)
{
    std::vector<QIcon> icons;
    for (const ItemRecord* r : records) {
        if (icons.size() == size_t(kShownIcons)) {
            icons.push_back(StockIcons::get().MoreItemsIcon);
            break;
        }
        if (!r->Icon.isNull())
            icons.push_back(r->Icon);
        else
            icons.push_back(r->isDirectory() ? StockIcons::get().FolderIcon : StockIcons::get().DefaultFileIcon);
    }
    return icons;
}

QPixmap ComposeDragImage(const std::vector<QIcon>& icons, int side, QPoint* hotSpot)
{
    if (icons.empty()) return {};
    const int first = DragImageOffset(0);
    const int last = DragImageOffset(int(icons.size()) - 1);
    const int spread = last - first;
    QPixmap image(side + spread, side + spread);
    image.fill(Qt::transparent);
    // The offsets go right and up from the hot spot; the picture's y axis goes down.
    const QPoint hot(-first, side + last);
    QPainter painter(&image);
    for (size_t i = 0; i < icons.size(); ++i) {
        const int offset = DragImageOffset(int(i));
        // Stretched to the side: an icon paints itself no larger than its largest size.
        painter.drawPixmap(QRect(hot.x() + offset, hot.y() - offset - side, side, side), icons[i].pixmap(side));
    }
    if (hotSpot) *hotSpot = hot;
    return image;
}

QRegion DragImageShape(const QPixmap& image)
{
    if (image.isNull()) return {};
    if (!image.hasAlphaChannel()) return QRegion(image.rect());
    return QRegion(QBitmap::fromImage(image.toImage().createAlphaMask(Qt::ThresholdAlphaDither)));
}

void ShapeDragWindowLater(QObject* context, const QPixmap& image)
{
    const QRegion shape = DragImageShape(image);
    if (shape.isEmpty()) return;
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    QTimer::singleShot(0, context, [shape, x11, size = image.deviceIndependentSize().toSize()] {
        // Qt's own window for the picture; it masks itself only where its mask takes effect.
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (!w->inherits("QShapedPixmapWindow") || !w->isVisible() || w->size() != size) continue;
            w->setMask(shape);
            // The picture lies under the hot spot; the window below it is the one to drop on.
            // On X11 the window carries the flag that says so, yet its input shape covers the
            // picture: set anew, the flag empties it.
            if (x11) {
                w->setFlag(Qt::WindowTransparentForInput, false);
                w->setFlag(Qt::WindowTransparentForInput, true);
            }
        }
    });
}

}  // namespace ui
