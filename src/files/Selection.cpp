/*
 * Changes which records of a container are selected or shown, and maps command ids onto those
 * changes. Each helper does nothing for a null container and otherwise ends with invalidate.
 * HandleFilterCommand reads the pattern from the window's record after any dialog has returned,
 * then calls the summary callback last, once the selection or filter is in its new state.
 */
#include "files/Selection.h"

#include "files/Filter.h"
#include "files/FilterDialog.h"
#include "resources/ContextMenus.h"
#include "shell/ChildWindow.h"
#include "core/OperationState.h"
#include "ui/Container.h"

#include <QGuiApplication>

namespace files {

namespace {

constexpr int kStatusLine = 1;

}  // namespace

void SelectAllFiles(ui::Container* container)
{
    if (!container) return;
    // Directories are cleared by hand because the selectWhere call below keeps the state of
    // records its test rejects: a directory selected earlier would otherwise stay selected.
    for (ui::ItemRecord* r = container->firstRecord(); r; r = container->nextRecord(r))
        if (r->isDirectory()) r->Attr &= ~ui::Emphasis::Selected;
    // keepOthers: filtered files and the directories cleared above stay as they are.
    container->selectWhere([](const ui::ItemRecord& r) { return !r.isDirectory(); }, true);
    container->invalidate();
}

void DeselectAll(ui::Container* container)
{
    if (!container) return;
    container->deselectAll();
    container->invalidate();
}

void SelectByFilter(ui::Container* container, const std::string& pattern)
{
    if (!container) return;
    {
        // The inner block bounds this object's lifetime: it is destroyed after the cursor is
        // restored and before invalidate runs.
        core::FreezeSelectionStatus frozen;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // selectWhere leaves filtered records alone. The up entry names the parent: selecting it would hand the parent to the next command.
        container->selectWhere(
            [&pattern](const ui::ItemRecord& r) { return !r.isUpDir() && FilterByPattern(&r, pattern); },
            true);
        QGuiApplication::restoreOverrideCursor();
    }
    container->invalidate();
}

void UseFilter(ui::Container* container, const std::string& pattern)
{
    if (!container) return;
    container->setFilter(PatternFilter(pattern));
    container->invalidate();
}

void ResetFilter(ui::Container* container)
{
    if (!container) return;
    container->setFilter(nullptr);
    container->invalidate();
}

bool HandleFilterCommand(shell::ChildWindow* client, ui::Container* container, core::WindowRecord& record, int id,
                         const std::function<void(ui::Container*, int)>& summary)
{
    switch (id) {
    case vdl::CMD_USE_FILTER: UseFilter(container, record.FilterPattern); break;
    case vdl::CMD_FILTER:
        // A closed dialog leaves the container's filter alone and skips the summary, yet the
        // result is true because the id was recognised.
        if (ShowFilterDialog(client, record) == kDialogClosed) return true;
        UseFilter(container, record.FilterPattern);
        break;
    case vdl::CMD_RESET_FILTER: ResetFilter(container); break;
    case vdl::CMD_SELECT_ALL: SelectAllFiles(container); break;
    case vdl::CMD_DESELECT_ALL: DeselectAll(container); break;
    case vdl::CMD_SET_SELECT_BY_FILTER:
        ShowFilterDialog(client, record);  // goes on whatever the dialog returned
        [[fallthrough]];
    case vdl::CMD_SELECT_BY_FILTER: SelectByFilter(container, record.FilterPattern); break;
    default: return false;
    }
    // An empty callback or a null container skips the refresh; the command still counts as
    // handled.
    if (summary && container) summary(container, kStatusLine);
    return true;
}

}  // namespace files
