/*
 * Scales a pixel size by a font's height, rounding to the nearest whole pixel.
 */
#include "ui/DesignPixels.h"

#include <QFontMetrics>
#include <QGuiApplication>

namespace ui {

int DesignPixels(int originalPixels, const QFont& font)
{
    const long long height = QFontMetrics(font).height();
    if (height <= 0) return originalPixels;
    const long long scaled = originalPixels * height;
    // Half the divisor is added away from zero: 10 at height 20 gives (200 + 8) / 16 = 13.
    return int((scaled + (scaled >= 0 ? 1 : -1) * kDesignFontHeight / 2) / kDesignFontHeight);
}

int DesignPixels(int originalPixels) { return DesignPixels(originalPixels, QGuiApplication::font()); }

}  // namespace ui
