// What the Drives and Directory window lends a dialog that shows the drives and their trees
// too: its settings, its records to copy and how it reads directories. Valid while the
// window lives and the dialog is being set up.
#pragma once
#include "files/TreeReader.h"

#include <string>

namespace core {
struct WindowRecord;
}
namespace ui {
class Container;
}

namespace files {

struct DriveTreesView {
    const core::WindowRecord* record = nullptr;
    const ui::Container* drives = nullptr;
    const ui::Container* tree = nullptr;
    std::string currentDrive;  // the mount point of the drive shown last
    TreeReadOptions options;
};

}  // namespace files
