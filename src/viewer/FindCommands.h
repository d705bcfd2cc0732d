// The commands of Find: Find (3506, Ctrl+E) from the main window, Find (311) of the drive
// row, Find Duplicate (5892), and Abort while a search runs.
#pragma once
#include <vector>

namespace core {
class CommandRegistry;
}
namespace ui {
struct ItemRecord;
}

namespace viewer {

void RegisterFindCommands(core::CommandRegistry& registry);

// Find Duplicate on `chain`: its first item's name becomes FindSpec and the result window of
// the Drives and Directory window's selected drives opens without the dialog. Nothing
// without a selection.
void FindDuplicate(const std::vector<ui::ItemRecord*>& chain);

}  // namespace viewer
