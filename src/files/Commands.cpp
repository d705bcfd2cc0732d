#include "files/Commands.h"

#include "files/Fastpath.h"
#include "files/FileWindow.h"
#include "files/FilterDialog.h"
#include "files/Listing.h"
#include "files/Selection.h"
#include "files/Sorting.h"
#include "core/CommandRegistry.h"
#include "core/WindowRecord.h"
#include "resources/ContextMenus.h"
#include "ui/Container.h"
#include "ui/ContainerCommands.h"

namespace files {

namespace {

using core::CommandVia;
using vdl::WindowKind;
using Kinds = std::vector<WindowKind>;

const Kinds kFileClass{vdl::WK_FILE, vdl::WK_FIND, vdl::WK_ARCHIVE, vdl::WK_DELETED, vdl::WK_EAS};
const Kinds kListing{vdl::WK_FILE, vdl::WK_FIND};
// The kinds whose own client takes the selection commands and the clipboard.
const Kinds kSelecting{vdl::WK_FILE, vdl::WK_DELETED, vdl::WK_ARCHIVE, vdl::WK_FIND};

// A handler that runs `work` on the file-class window the command was given to.
template <class Work>
core::CommandHandler OnWindow(Work work)
{
    return core::OnClient<FileWindow>(std::move(work));
}

core::CommandHandler Sort(void (*change)(core::WindowRecord&))
{
    return OnWindow([change](FileWindow& w, core::CommandTarget&) {
        change(w.record());
        ApplySort(w.container(), w.record());
    });
}

core::CommandHandler FilterCommand()
{
    return OnWindow([](FileWindow& w, core::CommandTarget& t) {
        HandleFilterCommand(&w, w.container(), w.record(), t.id, ShowSelectionSummary);
    });
}

}  // namespace

void RegisterCommands(core::CommandRegistry& registry)
{
    using namespace vdl;
    const core::CommandRegistrar add{registry};
    const auto W = CommandVia::Window;
    const auto Own = CommandVia::Own;

    // Views and columns.
    add(CMD_VIEW_TEXT, 0, kFileClass, W, OnWindow([](FileWindow& w, auto&) { ui::SetTextView(w.container()); }));
    add(CMD_VIEW_ICON, 0, kFileClass, W, OnWindow([](FileWindow& w, auto&) { ui::SetIconView(w.container()); }));
    add(CMD_VIEW_DETAILS, 0, kFileClass, W, OnWindow([](FileWindow& w, auto&) {
            ui::SetDetailsView(w.container());
            w.fitDetailColumns();
        }));
    add(SUB_ADD_FILE_COLUMN + 1, SUB_ADD_FILE_COLUMN + kFileColumnItems, kFileClass, W,
        OnWindow([](FileWindow& w, core::CommandTarget& t) { w.changeColumn(t.id - SUB_ADD_FILE_COLUMN, true); }));
    add(SUB_REMOVE_FILE_COLUMN + 1, SUB_REMOVE_FILE_COLUMN + kFileColumnItems, kFileClass, W,
        OnWindow([](FileWindow& w, core::CommandTarget& t) { w.changeColumn(t.id - SUB_REMOVE_FILE_COLUMN, false); }));

    // Sorting: the keys also through the main window, the preferences from the menus only.
    // The main window sends a deleted-files list's keys to the tree; its own menu sorts the list.
    for (auto [kinds, via] : {std::pair{Kinds{WK_FILE, WK_FIND, WK_ARCHIVE}, Own}, std::pair{Kinds{WK_DELETED}, W}}) {
        add(CMD_SORT_EXTENSION, 0, kinds, via, Sort([](core::WindowRecord& r) { r.SortKey = SortKeys::Extension; }));
        add(CMD_SORT_DATE, 0, kinds, via, Sort([](core::WindowRecord& r) { r.SortKey = SortKeys::Date; }));
        add(CMD_SORT_SIZE, 0, kinds, via, Sort([](core::WindowRecord& r) { r.SortKey = SortKeys::Size; }));
        add(CMD_SORT_NAME, 0, kinds, via, Sort([](core::WindowRecord& r) { r.SortKey = SortKeys::Name; }));
    }
    add(CMD_SORT_DESCENDING, 0, kFileClass, W, Sort([](core::WindowRecord& r) { r.SortDescending = kSortDescending; }));
    add(CMD_SORT_ASCENDING, 0, kFileClass, W, Sort([](core::WindowRecord& r) { r.SortDescending = 0; }));
    add(CMD_DIRECTORIES_LAST, 0, kFileClass, W, Sort([](core::WindowRecord& r) { r.DirectoryPlacement = kDirectoriesLast; }));
    add(CMD_DIRECTORIES_FIRST, 0, kFileClass, W, Sort([](core::WindowRecord& r) { r.DirectoryPlacement = 0; }));

    // Filter and selection.
    for (int id : {CMD_USE_FILTER, CMD_RESET_FILTER, CMD_SET_SELECT_BY_FILTER}) add(id, 0, kFileClass, W, FilterCommand());
    add(CMD_FILTER, 0, kFileClass, Own, FilterCommand());
    // The tree has no file container: the dialog only sets its record's pattern.
    add(CMD_FILTER, 0, {WK_TREE}, CommandVia::Tree, [](core::CommandTarget& t) {
        if (t.record) ShowFilterDialog(t.client, *t.record);
    });
    for (int id : {CMD_SELECT_ALL, CMD_DESELECT_ALL, CMD_SELECT_BY_FILTER}) add(id, 0, kSelecting, Own, FilterCommand());
    add(CMD_COPY_TO_CLIPBOARD, 0, kSelecting, Own, [](core::CommandTarget& t) { ui::CopyNamesToClipboard(t.chain); });

    // Refresh: the main window's Refresh reaches the window as 3212.
    registry.add({CMD_REFRESH, 0, {WK_FILE, WK_FIND, WK_ARCHIVE, WK_EAS}, Own, 0, CMD_REFRESH_FILES});
    add(CMD_REFRESH_FILES, 0, {WK_FILE}, W, OnWindow([](FileWindow& w, auto&) { PostListDirectory(&w, w.spec()); }));
    add.later(CMD_REFRESH_FILES, 0, {WK_ARCHIVE, WK_EAS}, W, "Refresh");  // find results: src/viewer
    add.later(CMD_CREATE_DIRECTORY, 0, {WK_FIND}, W, "Create Directory");  // file windows: src/ops
    add(CMD_GO_TO_DIRECTORY, 0, kListing, W, OnWindow([](FileWindow& w, core::CommandTarget& t) { w.goToDirectory(t.chain); }));

    // Fastpath, from the main window whatever window is current.
    registry.add({CMD_FASTPATH_DIALOG, 0, {core::WK_MAIN}, CommandVia::Main, 0, 0, false,
                  [](core::CommandTarget& t) { ShowFastpathDialog(t.client); }});
    registry.add({CMD_FASTPATH_FIRST, CMD_FASTPATH_LAST, {core::WK_MAIN}, CommandVia::Main, 0, 0, false,
                  [](core::CommandTarget& t) { OpenFastpathEntry(t.id - CMD_FASTPATH_FIRST); }});

    // File operations, archives, programs, printing, viewing and searching.
    // Move, Copy and Delete of files and directories are the operation engine's; the
    // extended-attributes window moves, copies and deletes attributes.
    add.later(CMD_MOVE, 0, {WK_EAS}, Own, "Move", ID_FILEBOX);
    add.later(CMD_COPY, 0, {WK_EAS}, Own, "Copy", ID_FILEBOX);
    add.later(CMD_DELETE, 0, {WK_EAS}, Own, "Delete", ID_FILEBOX);
    add.later(CMD_DELETE, 0, {WK_ARCHIVE}, Own, "Delete");  // the archive view deletes members
    add.later(CMD_RENAME, 0, {WK_EAS}, Own, "Rename", ID_FILEBOX);  // file windows rename in src/ops
    const Kinds everywhere{WK_FILE, WK_FIND, WK_ARCHIVE, WK_DELETED, WK_EAS, WK_TREE};
    add.later(CMD_PRINT, 0, everywhere, Own, "Print File");
    // Files are viewed by src/viewer; archive members, deleted files and EAs not yet.
    add.later(CMD_VIEW_FILE, 0, {WK_ARCHIVE, WK_DELETED, WK_EAS}, Own, "View File");
    registry.add({CMD_ARCHIVE_VIEW, 0, kListing, Own, ID_FILEBOX, 0, true, nullptr, "Archive View"});
    registry.add({CMD_ARCHIVE_VIEW, 0, {WK_ARCHIVE}, CommandVia::Beep});
    add.later(CMD_ARCHIVE, 0, kListing, Own, "Archive", ID_FILEBOX);
    // Change Attributes (3523): src/ops.
    add.later(CMD_CREATE_OBJECT, 0, {WK_FILE, WK_FIND, WK_DELETED}, Own, "Create Object", ID_FILEBOX);
    add.later(CMD_MACRO_FIRST, CMD_MACRO_LAST, {WK_FILE, WK_FIND, WK_ARCHIVE, WK_EAS, WK_TREE}, Own, "Macros");
    // From the main window 2211 asks a file or find window to archive its items (2212).
    registry.add({CMD_ARCHIVE_FROM_FIND, 0, kListing, Own, 0, CMD_ARCHIVE_FROM_FIND_CLIENT, true});
    add.later(CMD_EXTRACT_OLD_SELECT, CMD_EXTRACT_NONE_DEFAULT, {WK_FILE, WK_FIND, WK_ARCHIVE}, W, "Extract");
    add.later(CMD_EXTENDED_ATTRIBUTES, CMD_DELETE_EA, {WK_FILE, WK_FIND, WK_EAS}, W, "Extended Attributes");
    add.later(CMD_OPEN_SETTINGS, CMD_OPEN_DEFAULT, kListing, W, "Open");
    add.later(CMD_RECOVER, 0, {WK_DELETED}, W, "Recover");
    add.later(CMD_REMOVE_FILE, 0, {WK_DELETED}, W, "Remove File");
}

}  // namespace files
