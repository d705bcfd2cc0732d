// The design's default sizes (split bars, default frames, pane heights) were chosen in pixels
// for a system font of 10-point Helv, about 8 x 16 pixels per character at 96 dpi. Today's
// fonts are larger: a default keeps its proportion to the text it holds by scaling with the
// font. Sizes the user set and the data file holds are used as they stand.
#pragma once

class QFont;

namespace ui {

// Character height of the font the design's pixel sizes were chosen for.
constexpr int kDesignFontHeight = 16;

// `originalPixels` scaled by the height of `font` against kDesignFontHeight, rounded.
int DesignPixels(int originalPixels, const QFont& font);
// The same with the program's font (the application font).
int DesignPixels(int originalPixels);

}  // namespace ui
