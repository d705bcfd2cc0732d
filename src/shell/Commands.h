// Running registered commands, and the main window's own commands.
#pragma once
#include "core/CommandRegistry.h"

namespace shell {

// Runs the registration's handler on the target; a command that is offered but not built
// yet says so in the info bar.
void RunCommand(const core::CommandSpec& spec, core::CommandTarget& target);

// The main window's own commands: exit, windows, setup, bars, help.
void RegisterCommands(core::CommandRegistry& registry);

}  // namespace shell
