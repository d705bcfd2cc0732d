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
    return [work](core::CommandTarget& target) {
        if (auto* dirs = qobject_cast<DirsWindow*>(target.client)) work(*dirs, target);
    };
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
    const auto add = [&registry](int first, int last, Kinds kinds, CommandVia via, core::CommandHandler handler,
                                 const char* name = "", int selection = 0) {
        registry.add({first, last, std::move(kinds), via, selection, 0, false, std::move(handler), name});
    };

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
    const auto later = [&](int first, int last, Kinds kinds, CommandVia via, const char* name, int selection = 0) {
        add(first, last, std::move(kinds), via, nullptr, name, selection);
    };
    later(CMD_RENAME, 0, tree, Tree, "Rename", ID_DIRSBOX);
    later(CMD_ARCHIVE, 0, {WK_TREE, WK_DELETED, WK_EAS}, Tree, "Archive", ID_DIRSBOX);
    later(CMD_CHANGE_ATTRIBUTES, 0, {WK_TREE, WK_DELETED, WK_EAS}, Tree, "Change Attributes", ID_DIRSBOX);
    later(CMD_CREATE_OBJECT, 0, viaTree, Tree, "Create Object", ID_DIRSBOX);
    // Recover goes to the tree whatever window is current.
    later(CMD_RECOVER, 0, {core::WK_MAIN}, Tree, "Recover File");
    later(CMD_RECOVER, 0, tree, W, "Recover File");
    later(CMD_EXTENDED_ATTRIBUTES, 0, tree, W, "Extended Attributes");
    later(CMD_OPEN_SETTINGS, CMD_OPEN_DEFAULT, tree, W, "Open");
    later(CMD_LABEL, 0, tree, W, "Label");
    later(CMD_DRIVES_FIND, 0, tree, W, "Find");
    later(CMD_CHECK_DISK, 0, tree, W, "Check Disk");
    later(CMD_COPY_DISKETTE, 0, tree, W, "Copy Diskette");
    later(CMD_FORMAT_DISKETTE, 0, tree, W, "Format Diskette");
    later(CMD_QUICK_FORMAT, 0, tree, W, "Quick Format Diskette");
}

}  // namespace drives
