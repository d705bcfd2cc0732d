#include "ui/PmGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace ui {
namespace {

int ClampShort(int value)
{
    return std::clamp<int>(value, std::numeric_limits<int16_t>::min(),
                           std::numeric_limits<int16_t>::max());
}

// Outer rectangle of a widget in global (screen) coordinates, Qt orientation.
QRect GlobalFrame(const QWidget* widget)
{
    if (widget->isWindow()) return widget->frameGeometry();
    return QRect(widget->parentWidget()->mapToGlobal(widget->pos()), widget->size());
}

QScreen* ScreenOf(const QWidget* widget)
{
    if (widget != nullptr && widget->screen() != nullptr) return widget->screen();
    return QGuiApplication::primaryScreen();
}

}  // namespace

QRect ToQtRect(const PmRect& rect, int parentHeight)
{
    // Positions come from data files too: a damaged one may hold any 32-bit figures, which
    // must neither overflow here nor leave Qt's coordinate range.
    static constexpr int64_t kLimit = QWIDGETSIZE_MAX;
    const auto coordinate = [](int64_t v) { return int(std::clamp(v, -kLimit, kLimit)); };
    const int64_t cx = std::clamp<int64_t>(rect.cx, 0, kLimit);
    const int64_t cy = std::clamp<int64_t>(rect.cy, 0, kLimit);
    return QRect(coordinate(rect.x), coordinate(int64_t(parentHeight) - (int64_t(rect.y) + cy)), int(cx), int(cy));
}

PmRect FromQtRect(const QRect& rect, int parentHeight)
{
    return PmRect{rect.x(), parentHeight - (rect.y() + rect.height()), rect.width(),
                  rect.height()};
}

PmPoint CenterPosition(PmRect window, PmRect reference, int screenWidth, int screenHeight)
{
    const int w = window.cx;
    const int h = window.cy;
    int y = h < reference.cy ? reference.y + (reference.cy - h) / 2 : reference.y - (h - reference.cy);
    int x = w < reference.cx ? reference.x + (reference.cx - w) / 2 : reference.x;
    x = std::max(x, 10);
    y = std::max(y, 10);
    if (x + w > screenWidth - 10) x = screenWidth - 10 - w;
    if (y + h > screenHeight - 10) y = screenHeight - 10 - h;
    x = std::max(x, 0);
    y = std::max(y, 0);
    return PmPoint{ClampShort(x), ClampShort(y)};
}

PmRect KeptInside(PmRect rect, int areaWidth, int areaHeight)
{
    rect.cx = std::clamp(rect.cx, 1, std::max(1, areaWidth));
    rect.cy = std::clamp(rect.cy, 1, std::max(1, areaHeight));
    rect.x = std::clamp(rect.x, 0, std::max(0, areaWidth - rect.cx));
    rect.y = std::clamp(rect.y, 0, std::max(0, areaHeight - rect.cy));
    return rect;
}

bool CenterWindow(QWidget* window, QWidget* reference)
{
    if (window == nullptr) return false;
    QScreen* screen = ScreenOf(reference != nullptr ? reference : window);
    if (screen == nullptr) return false;
    const QRect screenRect = screen->geometry();
    const int screenHeight = screenRect.height();

    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized)) window->adjustSize();
    // The frame of a top-level window is only known once its native window exists.
    if (window->isWindow()) window->winId();
    QRect windowRect = GlobalFrame(window).translated(-screenRect.topLeft());
    QRect referenceRect = reference != nullptr
                              ? GlobalFrame(reference).translated(-screenRect.topLeft())
                              : QRect(QPoint(0, 0), screenRect.size());

    const PmPoint pos = CenterPosition(FromQtRect(windowRect, screenHeight),
                                       FromQtRect(referenceRect, screenHeight),
                                       screenRect.width(), screenHeight);
    QRect target = ToQtRect(PmRect{pos.x, pos.y, windowRect.width(), windowRect.height()},
                            screenHeight);
    // A window taller than the screen sits on the bottom edge in the system's terms; keep its
    // title bar on the screen instead, or it could not be moved any more.
    if (target.top() < 0) target.moveTop(0);
    QPoint global = target.topLeft() + screenRect.topLeft();
    if (window->isWindow())
        window->move(global);  // move() places the frame of a top-level window
    else
        window->move(window->parentWidget()->mapFromGlobal(global));
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

core::Swp SwpFromRect(const PmRect& r)
{
    core::Swp swp;
    swp.x = r.x;
    swp.y = r.y;
    swp.cx = r.cx;
    swp.cy = r.cy;
    swp.hwnd = 1;
    return swp;
}

PmRect RectFromSwp(const core::Swp& swp) { return PmRect{swp.x, swp.y, swp.cx, swp.cy}; }

int DesktopHeight()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 768;
}

}  // namespace ui
