#include "drives/Commands.h"

#include "drives/DirsWindow.h"
#include "files/Sorting.h"
#include "core/CommandRegistry.h"
#include "resources/ContextMenus.h"
#include "resources/VDL.h"
#include "ui/CommandItems.h"
#include "ui/ContainerCommands.h"

namespace drives {

namespace {

using core::CommandVia;
using Kinds = std::vector<vdl::WindowKind>;

template <class Work>
core::CommandHandler OnDirs(Work work)
{
    return core::OnClient<DirsWindow>(std::move(work));
}

// Commands that the tree takes from the main window without anything to do: it sorts by name
// or date only and holds one selected node at most.
void NothingToDo(core::CommandTarget&) {}

}  // namespace

void RegisterCommands(core::CommandRegistry& registry)
{
    using namespace vdl;
    const Kinds tree{WK_TREE};
    const auto Tree = CommandVia::Tree;

    // Drives pane.
    for (int id : {CMD_VIEW_TEXT, CMD_VIEW_ICON, CMD_VIEW_DETAILS})
        registry.add({.id = id, .kinds = tree, .handler = OnDirs([](DirsWindow& d, core::CommandTarget& t) { d.setDrivesView(t.id); })});
    registry.add({.id = CMD_REFRESH_DRIVES, .kinds = tree, .handler = OnDirs([](DirsWindow& d, auto&) { d.listDrives(); })});
    registry.add({.id = SUB_ADD_DRIVE_COLUMN + 1, .last = SUB_ADD_DRIVE_COLUMN + kDriveColumnItems, .kinds = tree,
                  .handler = OnDirs([](DirsWindow& d, core::CommandTarget& t) { d.changeColumn(t.id - SUB_ADD_DRIVE_COLUMN, true); })});
    registry.add({.id = SUB_REMOVE_DRIVE_COLUMN + 1, .last = SUB_REMOVE_DRIVE_COLUMN + kDriveColumnItems, .kinds = tree,
                  .handler = OnDirs([](DirsWindow& d, core::CommandTarget& t) { d.changeColumn(t.id - SUB_REMOVE_DRIVE_COLUMN, false); })});

    // Tree.
    registry.add({.id = CMD_TREE_VIEW_TEXT, .kinds = tree, .handler = OnDirs([](DirsWindow& d, auto&) { d.setTreeView(false); })});
    registry.add({.id = CMD_TREE_VIEW_ICON, .kinds = tree, .handler = OnDirs([](DirsWindow& d, auto&) { d.setTreeView(true); })});
    // The main window sends the sort keys of the kinds without a sort of their own here too.
    const Kinds sorts{WK_TREE, WK_DELETED, WK_EAS};
    registry.add({.id = CMD_SORT_NAME, .kinds = sorts, .via = Tree, .handler = OnDirs([](DirsWindow& d, auto&) { d.setSort(files::SortKeys::Name, -1); })});
    registry.add({.id = CMD_SORT_DATE, .kinds = sorts, .via = Tree, .handler = OnDirs([](DirsWindow& d, auto&) { d.setSort(files::SortKeys::Date, -1); })});
    for (int id : {CMD_SORT_EXTENSION, CMD_SORT_SIZE}) registry.add({.id = id, .kinds = sorts, .via = Tree, .handler = NothingToDo});
    registry.add({.id = CMD_SORT_ASCENDING, .kinds = tree, .handler = OnDirs([](DirsWindow& d, auto&) { d.setSort(-1, 0); })});
    registry.add({.id = CMD_SORT_DESCENDING, .kinds = tree, .handler = OnDirs([](DirsWindow& d, auto&) { d.setSort(-1, files::kSortDescending); })});
    registry.add({.id = CMD_REFRESH_TREE, .kinds = tree, .handler = OnDirs([](DirsWindow& d, auto&) { d.refreshTree(); })});
    registry.add({.id = CMD_REFRESH, .kinds = tree, .via = Tree, .forwardAs = CMD_REFRESH_TREE});

    // Selection and clipboard for the kinds whose own client does not take them.
    const Kinds viaTree{WK_TREE, WK_EAS};
    for (int id : {CMD_SELECT_ALL, CMD_DESELECT_ALL, CMD_SELECT_BY_FILTER}) registry.add({.id = id, .kinds = viaTree, .via = Tree, .handler = NothingToDo});
    registry.add({.id = CMD_COPY_TO_CLIPBOARD, .kinds = viaTree, .via = Tree,
                  .handler = [](core::CommandTarget& t) { ui::CopyNamesToClipboard(ui::ItemsOf(t)); }});

    // Directory and drive commands carried out by subsystems still to come.
    registry.add({.id = CMD_ARCHIVE, .kinds = {WK_TREE, WK_DELETED, WK_EAS}, .via = Tree, .selectionContainer = ID_DIRSBOX});
    // Change Attributes (3523): src/ops.
    registry.add({.id = CMD_CREATE_OBJECT, .kinds = viaTree, .via = Tree, .selectionContainer = ID_DIRSBOX});
    // Recover goes to the tree whatever window is current.
    registry.add({.id = CMD_RECOVER, .kinds = {core::WK_MAIN}, .via = Tree});
    for (int id : {CMD_RECOVER, CMD_EXTENDED_ATTRIBUTES, CMD_LABEL, CMD_CHECK_DISK, CMD_COPY_DISKETTE, CMD_FORMAT_DISKETTE, CMD_QUICK_FORMAT})
        registry.add({.id = id, .kinds = tree});
    registry.add({.id = CMD_OPEN_SETTINGS, .last = CMD_OPEN_DEFAULT, .kinds = tree});
}

}  // namespace drives
