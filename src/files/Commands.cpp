#include "files/Commands.h"

#include "files/Fastpath.h"
#include "files/FileWindow.h"
#include "files/FilterDialog.h"
#include "files/Listing.h"
#include "files/Selection.h"
#include "files/Sorting.h"
#include "core/CommandRegistry.h"
#include "core/WindowRecord.h"
#include "resources/CommandIds.h"
#include "resources/ContextMenus.h"
#include "resources/VDL.h"
#include "ui/Container.h"
#include "ui/CommandItems.h"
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
    const auto Own = CommandVia::Own;

    // Views and columns.
    registry.add({.id = CMD_VIEW_TEXT, .kinds = kFileClass, .handler = OnWindow([](FileWindow& w, auto&) { ui::SetTextView(w.container()); })});
    registry.add({.id = CMD_VIEW_ICON, .kinds = kFileClass, .handler = OnWindow([](FileWindow& w, auto&) { ui::SetIconView(w.container()); })});
    registry.add({.id = CMD_VIEW_DETAILS, .kinds = kFileClass, .handler = OnWindow([](FileWindow& w, auto&) {
             ui::SetDetailsView(w.container());
             w.fitDetailColumns();
         })});
    registry.add({.id = SUB_ADD_FILE_COLUMN + 1, .last = SUB_ADD_FILE_COLUMN + kFileColumnItems, .kinds = kFileClass,
         .handler = OnWindow([](FileWindow& w, core::CommandTarget& t) { w.changeColumn(t.id - SUB_ADD_FILE_COLUMN, true); })});
    registry.add({.id = SUB_REMOVE_FILE_COLUMN + 1, .last = SUB_REMOVE_FILE_COLUMN + kFileColumnItems, .kinds = kFileClass,
         .handler = OnWindow([](FileWindow& w, core::CommandTarget& t) { w.changeColumn(t.id - SUB_REMOVE_FILE_COLUMN, false); })});

    // Sorting: the keys also through the main window, the preferences from the menus only.
    // The main window sends a deleted-files list's keys to the tree; its own menu sorts the list.
    for (auto [kinds, via] : {std::pair{Kinds{WK_FILE, WK_FIND, WK_ARCHIVE}, Own}, std::pair{Kinds{WK_DELETED}, CommandVia::Window}}) {
        registry.add({.id = CMD_SORT_EXTENSION, .kinds = kinds, .via = via, .handler = Sort([](core::WindowRecord& r) { r.SortKey = SortKeys::Extension; })});
        registry.add({.id = CMD_SORT_DATE, .kinds = kinds, .via = via, .handler = Sort([](core::WindowRecord& r) { r.SortKey = SortKeys::Date; })});
        registry.add({.id = CMD_SORT_SIZE, .kinds = kinds, .via = via, .handler = Sort([](core::WindowRecord& r) { r.SortKey = SortKeys::Size; })});
        registry.add({.id = CMD_SORT_NAME, .kinds = kinds, .via = via, .handler = Sort([](core::WindowRecord& r) { r.SortKey = SortKeys::Name; })});
    }
    registry.add({.id = CMD_SORT_DESCENDING, .kinds = kFileClass, .handler = Sort([](core::WindowRecord& r) { r.SortDescending = kSortDescending; })});
    registry.add({.id = CMD_SORT_ASCENDING, .kinds = kFileClass, .handler = Sort([](core::WindowRecord& r) { r.SortDescending = 0; })});
    registry.add({.id = CMD_DIRECTORIES_LAST, .kinds = kFileClass, .handler = Sort([](core::WindowRecord& r) { r.DirectoryPlacement = kDirectoriesLast; })});
    registry.add({.id = CMD_DIRECTORIES_FIRST, .kinds = kFileClass, .handler = Sort([](core::WindowRecord& r) { r.DirectoryPlacement = 0; })});

    // Filter and selection.
    for (int id : {CMD_USE_FILTER, CMD_RESET_FILTER, CMD_SET_SELECT_BY_FILTER}) registry.add({.id = id, .kinds = kFileClass, .handler = FilterCommand()});
    registry.add({.id = CMD_FILTER, .kinds = kFileClass, .via = Own, .handler = FilterCommand()});
    // The tree has no file container: the dialog only sets its record's pattern.
    registry.add({.id = CMD_FILTER, .kinds = {WK_TREE}, .via = CommandVia::Tree, .handler = [](core::CommandTarget& t) {
             if (t.record) ShowFilterDialog(ui::ClientWidget(t), *t.record);
         }});
    for (int id : {CMD_SELECT_ALL, CMD_DESELECT_ALL, CMD_SELECT_BY_FILTER}) registry.add({.id = id, .kinds = kSelecting, .via = Own, .handler = FilterCommand()});
    registry.add({.id = CMD_COPY_TO_CLIPBOARD, .kinds = kSelecting, .via = Own,
         .handler = [](core::CommandTarget& t) { ui::CopyNamesToClipboard(ui::ItemsOf(t)); }});

    // Refresh: the main window's Refresh reaches the window as 3212.
    registry.add({.id = CMD_REFRESH, .kinds = {WK_FILE, WK_FIND, WK_ARCHIVE, WK_EAS}, .via = Own, .forwardAs = CMD_REFRESH_FILES});
    registry.add({.id = CMD_REFRESH_FILES, .kinds = {WK_FILE}, .handler = OnWindow([](FileWindow& w, auto&) { PostListDirectory(&w, w.spec()); })});
    registry.add({.id = CMD_REFRESH_FILES, .kinds = {WK_ARCHIVE, WK_EAS}});  // find results: src/viewer
    registry.add({.id = CMD_CREATE_DIRECTORY, .kinds = {WK_FIND}});  // file windows: src/ops
    registry.add({.id = CMD_GO_TO_DIRECTORY, .kinds = kListing,
         .handler = OnWindow([](FileWindow& w, core::CommandTarget& t) { w.goToDirectory(ui::ItemsOf(t)); })});

    // Fastpath, from the main window whatever window is current.
    registry.add({.id = CMD_FASTPATH_DIALOG, .kinds = {core::WK_MAIN}, .via = CommandVia::Main,
         .handler = [](core::CommandTarget& t) { ShowFastpathDialog(ui::ClientWidget(t)); }});
    registry.add({.id = CMD_FASTPATH_FIRST, .last = CMD_FASTPATH_LAST, .kinds = {core::WK_MAIN}, .via = CommandVia::Main,
         .handler = [](core::CommandTarget& t) { OpenFastpathEntry(t.id - CMD_FASTPATH_FIRST); }});

    // The main window's Esc and the info bar's Stop end the current window's listing besides
    // what the other handlers of Abort stop, after them.
    registry.add({.id = CMD_ABORT, .kinds = {core::WK_MAIN}, .via = CommandVia::Main,
         .handler = [](core::CommandTarget& t) {
             if (auto* w = t.record ? qobject_cast<FileWindow*>(t.record->Client.data()) : nullptr) w->stopListing();
         }, .order = 2});

    // File operations, archives, programs, printing, viewing and searching, offered but carried
    // out by subsystems still to come.
    // Move, Copy and Delete of files and directories are the operation engine's; the
    // extended-attributes window moves, copies and deletes attributes.
    for (int id : {CMD_MOVE, CMD_COPY, CMD_DELETE}) registry.add({.id = id, .kinds = {WK_EAS}, .via = Own, .selectionContainer = ID_FILEBOX});
    registry.add({.id = CMD_DELETE, .kinds = {WK_ARCHIVE}, .via = Own});  // the archive view deletes members
    registry.add({.id = CMD_RENAME, .kinds = {WK_EAS}, .via = Own, .selectionContainer = ID_FILEBOX});  // file windows rename in src/ops
    registry.add({.id = CMD_PRINT, .kinds = {WK_FILE, WK_FIND, WK_ARCHIVE, WK_DELETED, WK_EAS, WK_TREE}, .via = Own});
    // Files are viewed by src/viewer; archive members, deleted files and EAs not yet.
    registry.add({.id = CMD_VIEW_FILE, .kinds = {WK_ARCHIVE, WK_DELETED, WK_EAS}, .via = Own});
    registry.add({.id = CMD_ARCHIVE_VIEW, .kinds = kListing, .via = Own, .selectionContainer = ID_FILEBOX, .othersQuiet = true});
    registry.add({.id = CMD_ARCHIVE_VIEW, .kinds = {WK_ARCHIVE}, .via = CommandVia::Beep});
    registry.add({.id = CMD_ARCHIVE, .kinds = kListing, .via = Own, .selectionContainer = ID_FILEBOX});
    // Change Attributes (3523): src/ops.
    registry.add({.id = CMD_CREATE_OBJECT, .kinds = {WK_FILE, WK_FIND, WK_DELETED}, .via = Own, .selectionContainer = ID_FILEBOX});
    registry.add({.id = CMD_MACRO_FIRST, .last = CMD_MACRO_LAST, .kinds = {WK_FILE, WK_FIND, WK_ARCHIVE, WK_EAS, WK_TREE}, .via = Own});
    // From the main window 2211 asks a file or find window to archive its items (2212).
    registry.add({.id = CMD_ARCHIVE_FROM_FIND, .kinds = kListing, .via = Own, .forwardAs = CMD_ARCHIVE_FROM_FIND_CLIENT, .othersQuiet = true});
    registry.add({.id = CMD_EXTRACT_OLD_SELECT, .last = CMD_EXTRACT_NONE_DEFAULT, .kinds = {WK_FILE, WK_FIND, WK_ARCHIVE}});
    registry.add({.id = CMD_EXTENDED_ATTRIBUTES, .last = CMD_DELETE_EA, .kinds = {WK_FILE, WK_FIND, WK_EAS}});
    registry.add({.id = CMD_OPEN_SETTINGS, .last = CMD_OPEN_DEFAULT, .kinds = kListing});
    registry.add({.id = CMD_RECOVER, .kinds = {WK_DELETED}});
    registry.add({.id = CMD_REMOVE_FILE, .kinds = {WK_DELETED}});
}

}  // namespace files
