// Rename (file windows and the directory tree) and Clone (file windows): the entry's text is
// edited in place, and the end of the edit renames or copies the entry on the service thread.
#pragma once

namespace core {
class CommandRegistry;
}

namespace ops {

void RegisterRenameAndClone(core::CommandRegistry& registry);

}  // namespace ops
