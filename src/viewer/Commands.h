// View File of the file windows and the main window, and the viewer's own commands.
#pragma once

namespace core {
class CommandRegistry;
}

namespace viewer {

void RegisterCommands(core::CommandRegistry& registry);

}  // namespace viewer
