// The commands of the Drives and Directory window: drives pane, tree and the drive utilities.
#pragma once

namespace core {
class CommandRegistry;
}

namespace drives {

void RegisterCommands(core::CommandRegistry& registry);

}  // namespace drives
