/*
 * Builds one shared set of icons on first use and hands out references to it. Each lookup tries
 * the desktop's icon theme first and falls back to an icon engine that paints the picture with
 * QPainter, so a sparse theme still leaves no icon empty. The engine holds just the kind of
 * picture; its paint step scales a 16 by 16 grid to the wanted size, and the shape helpers draw in
 * grid units.
 */
#include "ui/StockIcons.h"

#include "ui/ItemRecord.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ui {

namespace {

enum class Drawn { Folder, UpDir, File, FixedDrive, RemovableDrive, RemoteDrive, CdRom, MoreItems };

// Draws the fallback icons at any size, so nothing is rasterised before it is painted.
class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(Drawn kind) : kind_(kind) {}
    // QIcon clones its engine when a shared icon has to detach; the kind is the whole state, so a
    // new engine of the same kind is a full copy.
    QIconEngine* clone() const override { return new DrawnIconEngine(kind_); }
    QString key() const override { return QStringLiteral("vandrel-drawn"); }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new QPixmap has undefined contents, and the shapes leave parts of the square
        // uncovered.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The picture stays square and centred in whatever rectangle comes in: 32 by 20 gives side
        // 20, a shift of 6 to the right and a scale of 1.25.
        const int side = std::min(rect.width(), rect.height());
        p->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        p->scale(side / 16.0, side / 16.0);
        if (mode == QIcon::Disabled) p->setOpacity(0.5);
        // The pen width is in grid units too, so outlines thicken with the icon: 0.8 becomes 1.6
        // pixels at size 32.
        p->setPen(QPen(QColor(60, 60, 60), 0.8));
        switch (kind_) {
        case Drawn::Folder: folder(p); break;
        case Drawn::UpDir:
            // Folder first: the arrow is painted over its front.
            folder(p);
            arrowUp(p);
            break;
        case Drawn::File: file(p); break;
        case Drawn::FixedDrive: drive(p, QColor(170, 170, 170)); break;
        case Drawn::RemovableDrive:
            drive(p, QColor(200, 200, 150));
            p->fillRect(QRectF(4, 8, 8, 1.2), QColor(40, 40, 40));
            break;
        case Drawn::RemoteDrive:
            drive(p, QColor(150, 180, 210));
            p->drawLine(QPointF(8, 12), QPointF(8, 15.5));
            p->drawLine(QPointF(3, 15.5), QPointF(13, 15.5));
            break;
        case Drawn::CdRom: disc(p); break;
        case Drawn::MoreItems: moreItems(p); break;
        }
        p->restore();
    }

private:
    static void folder(QPainter* p)
    {
        QPainterPath path;
        path.moveTo(1, 4);
        path.lineTo(6, 4);
        path.lineTo(7.5, 5.5);
        path.lineTo(15, 5.5);
        path.lineTo(15, 14);
        path.lineTo(1, 14);
        path.closeSubpath();
        p->setBrush(QColor(230, 190, 90));
        p->drawPath(path);
    }
    static void arrowUp(QPainter* p)
    {
        QPainterPath a;
        a.moveTo(8, 6.5);
        a.lineTo(11.5, 10);
        a.lineTo(9.2, 10);
        a.lineTo(9.2, 13);
        a.lineTo(6.8, 13);
        a.lineTo(6.8, 10);
        a.lineTo(4.5, 10);
        a.closeSubpath();
        p->setBrush(QColor(40, 110, 40));
        p->drawPath(a);
    }
    static void file(QPainter* p)
    {
        QPainterPath path;
        path.moveTo(3, 1);
        path.lineTo(10, 1);
        path.lineTo(13, 4);
        path.lineTo(13, 15);
        path.lineTo(3, 15);
        path.closeSubpath();
        p->setBrush(Qt::white);
        p->drawPath(path);
        p->drawLine(QPointF(10, 1), QPointF(10, 4));
        p->drawLine(QPointF(10, 4), QPointF(13, 4));
        // Text lines at y = 7, 9 and 11.
        for (int y = 7; y <= 12; y += 2) p->drawLine(QPointF(5, y), QPointF(11, y));
    }
    static void drive(QPainter* p, const QColor& body)
    {
        p->setBrush(body);
        p->drawRoundedRect(QRectF(1, 5, 14, 7), 1.5, 1.5);
        p->setBrush(QColor(40, 200, 40));
        p->drawEllipse(QRectF(11.5, 9.5, 1.8, 1.8));
    }
    static void disc(QPainter* p)
    {
        p->setBrush(QColor(210, 210, 230));
        p->drawEllipse(QRectF(1, 1, 14, 14));
        p->setBrush(Qt::white);
        p->drawEllipse(QRectF(6, 6, 4, 4));
    }

    // Pages fanned out behind each other.
    static void moreItems(QPainter* p)
    {
        p->setBrush(QColor(250, 250, 250));
        // Back to front, so each page covers part of the one before: corners at (7, 1), (4.5, 3.5)
        // and last (2, 6).
        for (int i = 2; i >= 0; --i) p->drawRect(QRectF(2 + 2.5 * i, 1 + 2.5 * (2 - i), 8, 9));
        p->setBrush(QColor(60, 60, 60));
        for (int i = 0; i < 3; ++i) p->drawEllipse(QPointF(8.5 + 2.2 * i, 10.5), 0.8, 0.8);
    }

    Drawn kind_;
};

// A null alternative means there is no second theme name to try. The QIcon takes ownership of the
// engine made here.
QIcon themed(const char* name, const char* alternative, Drawn fallback)
{
    QIcon icon = QIcon::fromTheme(QLatin1String(name));
    if (icon.isNull() && alternative) icon = QIcon::fromTheme(QLatin1String(alternative));
    return icon.isNull() ? QIcon(new DrawnIconEngine(fallback)) : icon;
}

}  // namespace

const StockIcons& StockIcons::get()
{
    // The values fill the members by position, so their order must match the declaration order in
    // StockIcons; a swap would still compile, as all are QIcon.
    static const StockIcons icons{
        themed("folder", nullptr, Drawn::Folder),
        themed("go-up", nullptr, Drawn::UpDir),
        themed("text-x-generic", nullptr, Drawn::File),
        themed("drive-harddisk", nullptr, Drawn::FixedDrive),
        themed("drive-removable-media", nullptr, Drawn::RemovableDrive),
        themed("network-server", "folder-remote", Drawn::RemoteDrive),
        themed("media-optical", nullptr, Drawn::CdRom),
        QIcon(new DrawnIconEngine(Drawn::MoreItems)),
    };
    return icons;
}

const QIcon& StockIcons::driveIcon(uint16_t driveKind)
{
    // The references stay valid until the statics are destroyed. Kinds without a case of their
    // own, fixed drives among them, get the fixed drive icon.
    const StockIcons& s = get();
    switch (driveKind) {
    case DriveKinds::Removable: return s.RemovableDriveIcon;
    case DriveKinds::Remote: return s.RemoteDriveIcon;
    case DriveKinds::CdRom: return s.CdRomDriveIcon;
    default: return s.FixedDriveIcon;
    }
}

}  // namespace ui
