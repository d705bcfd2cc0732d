// The setup record's colours (blue, green, red, options byte) as Qt colours and back.
#pragma once
#include "core/SetupRecord.h"

#include <QColor>

namespace ui {

inline QColor ToQColor(const core::Rgb2& rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

inline core::Rgb2 ToRgb2(const QColor& c)
{
    return core::Rgb2{static_cast<uint8_t>(c.blue()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.red()), 0};
}

}  // namespace ui
