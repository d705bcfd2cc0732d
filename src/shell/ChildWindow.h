// The client of a child window of the main window. Each window class derives from it; the
// main window routes commands to it by id and reads its record.
#pragma once
#include "shell/ClientRecord.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <atomic>
#include <memory>
#include <vector>

class QMdiSubWindow;

namespace core {
struct DataFileBlock;
}

namespace shell {

class ChildWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChildWindow(vdl::WindowKind kind, QWidget* parent = nullptr);
    ~ChildWindow() override;

    ClientRecord& record() { return record_; }
    const ClientRecord& record() const { return record_; }
    vdl::WindowKind kind() const { return record_.WindowKind; }

    // The frame that holds this client inside the main window's MDI area (nullptr before it
    // is placed).
    QMdiSubWindow* frame() const;

    // The frame's place in the MDI area when it is neither minimized nor maximized (Qt keeps
    // none that one can read for a subwindow); the main window keeps it up to date.
    QRect normalFrameGeometry() const { return normalFrameGeometry_; }
    void setNormalFrameGeometry(const QRect& geometry) { normalFrameGeometry_ = geometry; }

    // Whether this is the window the user is in (the active child of the main window); work
    // that ends later gives the focus to its window only then. True for a window without frame.
    bool isActiveChild() const;

    // One command of the window class, run through the program's command registry on the
    // record's SelectionChain; ids the class does not take are ignored, and so is every
    // command but Abort while OperationBusy is set, and what the window refuses while it is
    // not ready (core::WindowRefuses), or what an enabled test of the command refuses.
    virtual void command(int id);

    // While work of the window's own runs (a listing, a tree build) the window is not ready:
    // it shows the wait pointer and refuses what conflicts with that work; the rest of the
    // program goes on.
    bool notReady() const;

    // The widget that takes the focus when the window is activated.
    virtual QWidget* focusTarget() { return this; }

    // The selected items of a container of this window, in container order.
    virtual std::vector<ui::ItemRecord*> selectionChain(int containerId);

    // Blocks this window contributes to VDL.VDL when windows are saved.
    virtual void appendSaveBlocks(std::vector<core::DataFileBlock>& blocks) const;

    // A font given to the main window's presentation reaches the window's containers (colours
    // given to it become the setup's, which the windows follow).
    virtual void applyPresentationFont(const QFont& font);

    // Whether the user may close the window (the Drives and Directory window cannot be closed).
    virtual bool closable() const { return true; }

    // The icon of the window's frame.
    virtual QIcon frameIcon() const;

    // A file window opened, closed or changed its directory: windows that mark open
    // directories (the directory trees) mark them again.
    virtual void openDirectoriesChanged() {}

protected:
    // The records of `chain` that the window still holds (a listing may have replaced them
    // since the chain was taken), in chain order.
    virtual std::vector<ui::ItemRecord*> presentRecords(const std::vector<ui::ItemRecord*>& chain) const;

    ClientRecord record_;

private:
    friend class NotReadyHold;
    void changeNotReady(int holds);

    QRect normalFrameGeometry_;
};

// Keeps a child window not ready for its lifetime or until release(). Made on the GUI thread;
// it may end on any thread (a request's closures go where the request ends), and the window
// follows on the GUI thread.
class NotReadyHold {
public:
    explicit NotReadyHold(ChildWindow& window);
    ~NotReadyHold();
    NotReadyHold(const NotReadyHold&) = delete;
    NotReadyHold& operator=(const NotReadyHold&) = delete;
    // GUI thread: the window's work is over (once; later calls change nothing).
    void release();

private:
    QPointer<ChildWindow> window_;
    std::atomic<bool> released_{false};
};

// The child window whose client is `widget` or one of its ancestors, or nullptr.
ChildWindow* ChildWindowOf(QWidget* widget);

}  // namespace shell
