// The main menu (menu 1) and the main frame's accelerator table (table 1).
#pragma once
#include "resources/MenuTables.h"

#include <vector>

namespace vdl {

const std::vector<vdl::SubmenuSpec>& MainMenu();
const std::vector<vdl::AcceleratorSpec>& MainAccelerators();

inline constexpr const char* kShowToolbarText = "Show ~Toolbar";
inline constexpr const char* kHideToolbarText = "Hide ~Toolbar";
inline constexpr const char* kShowInfobarText = "Show ~Infobar";
inline constexpr const char* kHideInfobarText = "Hide ~Infobar";

}  // namespace vdl
