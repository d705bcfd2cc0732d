// The commands of the file-class windows (file window, find results, archive view, deleted
// files, extended attributes) and the fastpath commands of the main window.
#pragma once

namespace core {
class CommandRegistry;
}

namespace files {

void RegisterCommands(core::CommandRegistry& registry);

}  // namespace files
