/*
 * Connects a container's drag-over hook and drop signal to one program-wide pair of handlers. The
 * pair is looked up at each event, so it may be installed after the windows are routed; until then
 * drags get Qt::IgnoreAction and drops do nothing.
 */
#include "shell/DragAndDrop.h"

#include "core/OperationState.h"
#include "shell/ChildWindow.h"
#include "ui/Container.h"

#include <QMimeData>
#include <QPointer>

namespace shell {
namespace {

DragAndDropHandlers& Handlers()
{
    static DragAndDropHandlers handlers;
    return handlers;
}

}  // namespace

void SetDragAndDropHandlers(DragAndDropHandlers handlers) { Handlers() = std::move(handlers); }

void RouteDragAndDrop(ChildWindow& window, ui::Container& container)
{
    // The hook stays with the container, so it watches the window through a QPointer instead of
    // trusting the reference.
    QPointer<ChildWindow> guard(&window);
    container.setDragOverHook([guard, &container](ui::ItemRecord* target, const QMimeData* mime, Qt::DropAction proposed,
                                                  Qt::KeyboardModifiers modifiers) {
        if (!guard || !mime || !Handlers().dragOver || core::OperationBusy.load() || guard->notReady())
            return Qt::IgnoreAction;
        return Handlers().dragOver(*guard, container, target, *mime, proposed, modifiers);
    });
    QObject::connect(&container, &ui::Container::dropped, &window,
                     [guard, &container](ui::ItemRecord* target, const QMimeData* mime, Qt::DropAction action) {
                         // The conditions are tested again because a request may have started
                         // since the last drag-over.
                         if (!guard || !mime || !Handlers().drop || core::OperationBusy.load() || guard->notReady()) return;
                         Handlers().drop(*guard, container, target, *mime, action);
                     });
}

ChildWindow* WindowOfContainer(const ui::Container* container)
{
    for (QWidget* w = container ? container->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* window = qobject_cast<ChildWindow*>(w)) return window;
    return nullptr;
}

}  // namespace shell
