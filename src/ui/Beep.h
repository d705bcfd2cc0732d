// The short warning tone of commands a window kind does not support.
#pragma once

namespace ui {

void Beep();
// How many times Beep() was called in this process, for tests.
int BeepCount();

}  // namespace ui
