// The windows route their containers' drag-over and drop notifications here; the operations
// subsystem installs what answers them. While OperationBusy is set, or the window is not
// ready, no drop is taken.
#pragma once
#include <Qt>
#include <functional>

class QMimeData;

namespace ui {
class Container;
struct ItemRecord;
}  // namespace ui

namespace shell {

class ChildWindow;

struct DragAndDropHandlers {
    // The action the container takes (Qt::IgnoreAction: none).
    std::function<Qt::DropAction(ChildWindow& window, ui::Container& container, ui::ItemRecord* target,
                                 const QMimeData& mime, Qt::DropAction proposed, Qt::KeyboardModifiers modifiers)>
        dragOver;
    std::function<void(ChildWindow& window, ui::Container& container, ui::ItemRecord* target, const QMimeData& mime,
                       Qt::DropAction action)>
        drop;
};

void SetDragAndDropHandlers(DragAndDropHandlers handlers);

// Connects the container's drag-over hook and drop notification of `window` to the handlers.
void RouteDragAndDrop(ChildWindow& window, ui::Container& container);

// The child window that holds `container`, or nullptr.
ChildWindow* WindowOfContainer(const ui::Container* container);

}  // namespace shell
