// The Drives and Directory window: the drives pane above, the directory tree below. It is the
// oldest window of the window list and cannot be closed.
#pragma once
#include "shell/ChildWindow.h"

namespace drives {

class DirsWindow : public shell::ChildWindow {
    Q_OBJECT
public:
    explicit DirsWindow(QWidget* parent = nullptr);

    bool closable() const override { return false; }
    void appendSaveBlocks(std::vector<shell::DataFileBlock>& blocks) const override;
};

}  // namespace drives
