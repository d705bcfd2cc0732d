// The copy, move, delete and abort commands of the file windows and the Drives and Directory
// window.
#pragma once

namespace core {
class CommandRegistry;
}

namespace ops {

void RegisterCommands(core::CommandRegistry& registry);

}  // namespace ops
