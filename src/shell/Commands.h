// Running registered commands, and the main window's own commands.
#pragma once
#include "core/CommandRegistry.h"

namespace shell {

// Runs the handlers on the target one after the other; a command that is offered but not
// built yet says so in the info bar.
void RunCommand(const core::CommandHandlers& handlers, core::CommandTarget& target);

// The main window's own commands: exit, windows, setup, bars, help.
void RegisterCommands(core::CommandRegistry& registry);

}  // namespace shell
