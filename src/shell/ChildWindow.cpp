/*
 * Gives the windows inside the MDI area their common behaviour: finding their frame, running
 * commands and counting the work that keeps them not ready. A command has to pass the busy check,
 * the registry's choice for this window kind and the enabled test before RunCommand gets it. The
 * count in the record changes through NotReadyHold, whose end on another thread is handed to the
 * GUI thread's inbox.
 */
#include "shell/ChildWindow.h"

#include "shell/Commands.h"
#include "core/GuiInbox.h"
#include "core/OperationState.h"
#include "core/Program.h"
#include "core/WindowReadiness.h"
#include "resources/CommandIds.h"
#include "ui/CommandItems.h"
#include "ui/StockIcons.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThread>
#include <algorithm>

namespace shell {

ChildWindow::ChildWindow(vdl::WindowKind kind, QWidget* parent) : QWidget(parent)
{
    record_.WindowKind = kind;
    record_.Client = this;
}

ChildWindow::~ChildWindow() = default;

QMdiSubWindow* ChildWindow::frame() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub;
    return nullptr;
}

bool ChildWindow::isActiveChild() const
{
    QMdiSubWindow* own = frame();
    return !own || !own->mdiArea() || own->mdiArea()->activeSubWindow() == own;
}


void ChildWindow::command(int id)
{
    // Abort is the one command a running request must hear.
    if (core::OperationBusy.load() && id != vdl::CMD_ABORT) return;
    const core::CommandHandlers handlers = core::TheProgram().commands.forWindow(id, kind());
    if (handlers.empty()) return;
    // The chain was set by the context menu or by the main window when it passed the command on.
    core::CommandTarget target = ui::MakeTarget(id, this, &record_, presentRecords(record_.SelectionChain));
    if (!core::CommandEnabled(handlers, target, &record_)) return;
    RunCommand(handlers, target);
}

bool ChildWindow::notReady() const { return core::WindowNotReady(record_); }

void ChildWindow::changeNotReady(int holds)
{
    // Holds may overlap: two of them take the count through 1, 2, 1, 0, and the pointer is touched
    // only where notReady() changes.
    const bool was = notReady();
    record_.NotReadyHolds = std::max(0, record_.NotReadyHolds + holds);
    if (was == notReady()) return;
    // Over this window only: the others take the user's commands meanwhile.
    if (notReady()) setCursor(Qt::WaitCursor);
    else unsetCursor();
}

NotReadyHold::NotReadyHold(ChildWindow& window) : window_(&window) { window.changeNotReady(+1); }

NotReadyHold::~NotReadyHold()
{
    if (released_.load()) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        release();
        return;
    }
    // The closure carries its own copy of the QPointer, because this hold is gone by the time it
    // runs and the window may be too.
    if (core::GuiInbox* inbox = core::GuiInbox::program())
        inbox->post([window = window_] { if (window) window->changeNotReady(-1); });
}

void NotReadyHold::release()
{
    // The exchange lets one caller through, so a release() followed by the destructor lowers the
    // count once.
    if (released_.exchange(true)) return;
    if (window_) window_->changeNotReady(-1);
}

std::vector<ui::ItemRecord*> ChildWindow::presentRecords(const std::vector<ui::ItemRecord*>& chain) const
{
    return chain;
}

QIcon ChildWindow::frameIcon() const { return ui::StockIcons::get().FolderIcon; }

std::vector<ui::ItemRecord*> ChildWindow::selectionChain(int) { return {}; }

void ChildWindow::applyPresentationFont(const QFont&) {}

void ChildWindow::appendSaveBlocks(std::vector<core::DataFileBlock>&) const {}

ChildWindow* ChildWindowOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* child = qobject_cast<ChildWindow*>(w)) return child;
        // A frame's client is its child, not its ancestor, so a walk that reaches the frame first
        // has to step down to it.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return qobject_cast<ChildWindow*>(sub->widget());
    }
    return nullptr;
}

}  // namespace shell
