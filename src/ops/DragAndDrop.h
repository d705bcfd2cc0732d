// Drag and drop between the program's containers and with other programs: the drag-over
// answer on the GUI thread and the drop, a copy or move request run on the service thread
// (SM_DROP) with the walkers, their operation state and the windows following each item.
#pragma once
#include "platform/Drives.h"

#include <functional>
#include <vector>

namespace ops {

// Installs the answers for the containers that shell::RouteDragAndDrop connects.
void InstallDragAndDrop();

// The drives as the drives pane lists them, with their kinds (no file-system call): a drag
// between a removable drive and another copies. Set at start-up.
using DriveLister = std::function<std::vector<platform::Drive>()>;
void SetDriveLister(DriveLister lister);

}  // namespace ops
