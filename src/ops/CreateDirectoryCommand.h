// Create Directory (2071): a new directory inside a file window's directory, or inside the
// node selected in the Drives and Directory window's tree. The name comes from dialog 5500;
// the directory is made off the GUI thread and appears in the window at once.
#pragma once

namespace core {
class CommandRegistry;
}

namespace ops {

void RegisterCreateDirectory(core::CommandRegistry& registry);

}  // namespace ops
