// Change Attributes (3523): the attributes and last-write date of the selected items, one
// dialog per item unless "Repeat for all files" is checked. A file window's pass runs on the
// service thread (SM_APPLYATTRIBUTES); the tree's runs at once on the GUI thread, changes a
// date without asking and shows only the nodes' dates.
#pragma once

namespace core {
class CommandRegistry;
}

namespace ops {

void RegisterChangeAttributes(core::CommandRegistry& registry);

}  // namespace ops
