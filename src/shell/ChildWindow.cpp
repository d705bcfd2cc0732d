#include "shell/ChildWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "ui/StockIcons.h"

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

void ChildWindow::command(int) {}

QIcon ChildWindow::frameIcon() const { return ui::StockIcons::get().FolderIcon; }

std::vector<ui::ItemRecord*> ChildWindow::selectionChain(int) { return {}; }

void ChildWindow::applyPresentation(const QFont*, const QColor*, const QColor*) {}

void ChildWindow::appendSaveBlocks(std::vector<core::DataFileBlock>&) const {}

ChildWindow* ChildWindowOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* child = qobject_cast<ChildWindow*>(w)) return child;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return qobject_cast<ChildWindow*>(sub->widget());
    }
    return nullptr;
}

}  // namespace shell
