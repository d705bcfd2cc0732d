// Drag and drop between the program's containers and with other programs: the drag-over
// answer on the GUI thread and the drop, a copy or move request run on the service thread
// (SM_DROP) with the walkers, their operation state and the windows following each item.
#pragma once

namespace ops {

// Installs the answers for the containers that shell::RouteDragAndDrop connects.
void InstallDragAndDrop();

}  // namespace ops
