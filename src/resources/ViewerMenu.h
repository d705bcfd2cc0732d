// The file viewer's menu and accelerator table (both 2430).
#pragma once
#include "resources/MenuTables.h"

#include <vector>

namespace vdl {

// The items of the viewer's menu bar; the "~Window" submenu of the files follows them.
const std::vector<MenuItemSpec>& ViewerMenu();
inline constexpr const char* kViewerWindowMenuText = "~Window";
const std::vector<AcceleratorSpec>& ViewerAccelerators();

}  // namespace vdl
