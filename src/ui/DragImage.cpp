#include "ui/DragImage.h"

#include "ui/ItemRecord.h"
#include "ui/StockIcons.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace ui {
namespace {

constexpr int kShownIcons = 3;

// The "more items" picture: pages fanned out behind each other.
class MoreItemsEngine : public QIconEngine {
public:
    QIconEngine* clone() const override { return new MoreItemsEngine; }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    void paint(QPainter* p, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->translate(rect.topLeft());
        p->scale(rect.width() / 16.0, rect.height() / 16.0);
        p->setPen(QPen(QColor(60, 60, 60), 0.8));
        p->setBrush(QColor(250, 250, 250));
        for (int i = 2; i >= 0; --i) p->drawRect(QRectF(2 + 2.5 * i, 1 + 2.5 * (2 - i), 8, 9));
        p->setBrush(QColor(60, 60, 60));
        for (int i = 0; i < 3; ++i) p->drawEllipse(QPointF(8.5 + 2.2 * i, 10.5), 0.8, 0.8);
        p->restore();
    }
};

const QIcon& MoreItemsIcon()
{
    static const QIcon icon(new MoreItemsEngine);
    return icon;
}

}  // namespace

int DragImageOffset(int index) { return -6 + 6 * index; }

std::vector<QIcon> DragImageIcons(const std::vector<ItemRecord*>& records)
{
    std::vector<QIcon> icons;
    for (const ItemRecord* r : records) {
        if (icons.size() == size_t(kShownIcons)) {
            icons.push_back(MoreItemsIcon());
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
    QTimer::singleShot(0, context, [shape, size = image.deviceIndependentSize().toSize()] {
        // Qt's own window for the picture; it masks itself only where its mask takes effect.
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->inherits("QShapedPixmapWindow") && w->isVisible() && w->size() == size) w->setMask(shape);
    });
}

}  // namespace ui
