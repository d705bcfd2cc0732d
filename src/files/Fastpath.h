// The fastpath: remembered directories to jump to, the Fastpath dialog (5860) and the main
// window's fastpath entries.
#pragma once
#include "files/FilterDialog.h"

class QWidget;

namespace files {

class FileWindow;

class FastpathDialog : public TextListDialog {
    Q_OBJECT
public:
    // The entry field starts with the current window's directory.
    explicit FastpathDialog(QWidget* parent);
    int exec() override { return run(); }

protected:
    void act(bool fromList) override;
};

// Runs the Fastpath dialog modally over the main window (Ctrl+P, Space in the tree);
// kDialogDone after Switch To or a double-click, kDialogClosed after Close.
int ShowFastpathDialog(QWidget* owner);

// Opens the directory of the n-th fastpath entry (0-based) in a file window; nullptr when
// there is no such entry or it cannot be opened.
FileWindow* OpenFastpathEntry(int n);

}  // namespace files
