// The Compare commands of the file windows (2335..2354, one per window of the submenu).
#pragma once

namespace core {
class CommandRegistry;
}

namespace viewer {

void RegisterCompareCommands(core::CommandRegistry& registry);

}  // namespace viewer
