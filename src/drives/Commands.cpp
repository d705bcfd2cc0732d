#include "drives/Commands.h"

#include "drives/DirsWindow.h"
#include "files/Sorting.h"
#include "core/CommandRegistry.h"
#include "resources/ContextMenus.h"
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
    const auto W = CommandVia::Window;
    const auto Tree = CommandVia::Tree;
    const core::CommandRegistrar add{registry};

    // Drives pane.
    add(CMD_VIEW_TEXT, 0, tree, W, OnDirs([](DirsWindow& d, core::CommandTarget& t) { d.setDrivesView(t.id); }));
    add(CMD_VIEW_ICON, 0, tree, W, OnDirs([](DirsWindow& d, core::CommandTarget& t) { d.setDrivesView(t.id); }));
    add(CMD_VIEW_DETAILS, 0, tree, W, OnDirs([](DirsWindow& d, core::CommandTarget& t) { d.setDrivesView(t.id); }));
    add(CMD_REFRESH_DRIVES, 0, tree, W, OnDirs([](DirsWindow& d, auto&) { d.listDrives(); }));
    add(SUB_ADD_DRIVE_COLUMN + 1, SUB_ADD_DRIVE_COLUMN + kDriveColumnItems, tree, W,
        OnDirs([](DirsWindow& d, core::CommandTarget& t) { d.changeColumn(t.id - SUB_ADD_DRIVE_COLUMN, true); }));
    add(SUB_REMOVE_DRIVE_COLUMN + 1, SUB_REMOVE_DRIVE_COLUMN + kDriveColumnItems, tree, W,
        OnDirs([](DirsWindow& d, core::CommandTarget& t) { d.changeColumn(t.id - SUB_REMOVE_DRIVE_COLUMN, false); }));

    // Tree.
    add(CMD_TREE_VIEW_TEXT, 0, tree, W, OnDirs([](DirsWindow& d, auto&) { d.setTreeView(false); }));
    add(CMD_TREE_VIEW_ICON, 0, tree, W, OnDirs([](DirsWindow& d, auto&) { d.setTreeView(true); }));
    // The main window sends the sort keys of the kinds without a sort of their own here too.
    const Kinds sorts{WK_TREE, WK_DELETED, WK_EAS};
    add(CMD_SORT_NAME, 0, sorts, Tree, OnDirs([](DirsWindow& d, auto&) { d.setSort(files::SortKeys::Name, -1); }));
    add(CMD_SORT_DATE, 0, sorts, Tree, OnDirs([](DirsWindow& d, auto&) { d.setSort(files::SortKeys::Date, -1); }));
    for (int id : {CMD_SORT_EXTENSION, CMD_SORT_SIZE}) add(id, 0, sorts, Tree, NothingToDo);
    add(CMD_SORT_ASCENDING, 0, tree, W, OnDirs([](DirsWindow& d, auto&) { d.setSort(-1, 0); }));
    add(CMD_SORT_DESCENDING, 0, tree, W, OnDirs([](DirsWindow& d, auto&) { d.setSort(-1, files::kSortDescending); }));
    add(CMD_REFRESH_TREE, 0, tree, W, OnDirs([](DirsWindow& d, auto&) { d.refreshTree(); }));
    registry.add({CMD_REFRESH, 0, tree, Tree, 0, CMD_REFRESH_TREE});

    // Selection and clipboard for the kinds whose own client does not take them.
    const Kinds viaTree{WK_TREE, WK_EAS};
    for (int id : {CMD_SELECT_ALL, CMD_DESELECT_ALL, CMD_SELECT_BY_FILTER}) add(id, 0, viaTree, Tree, NothingToDo);
    add(CMD_COPY_TO_CLIPBOARD, 0, viaTree, Tree, [](core::CommandTarget& t) { ui::CopyNamesToClipboard(t.chain); });

    // Directory and drive commands carried out by subsystems still to come.
    add.later(CMD_ARCHIVE, 0, {WK_TREE, WK_DELETED, WK_EAS}, Tree, "Archive", ID_DIRSBOX);
    // Change Attributes (3523): src/ops.
    add.later(CMD_CREATE_OBJECT, 0, viaTree, Tree, "Create Object", ID_DIRSBOX);
    // Recover goes to the tree whatever window is current.
    add.later(CMD_RECOVER, 0, {core::WK_MAIN}, Tree, "Recover File");
    add.later(CMD_RECOVER, 0, tree, W, "Recover File");
    add.later(CMD_EXTENDED_ATTRIBUTES, 0, tree, W, "Extended Attributes");
    add.later(CMD_OPEN_SETTINGS, CMD_OPEN_DEFAULT, tree, W, "Open");
    add.later(CMD_LABEL, 0, tree, W, "Label");
    add.later(CMD_CHECK_DISK, 0, tree, W, "Check Disk");
    add.later(CMD_COPY_DISKETTE, 0, tree, W, "Copy Diskette");
    add.later(CMD_FORMAT_DISKETTE, 0, tree, W, "Format Diskette");
    add.later(CMD_QUICK_FORMAT, 0, tree, W, "Quick Format Diskette");
}

}  // namespace drives
