#include "viewer/Commands.h"

#include "viewer/ViewerWindow.h"
#include "shell/ChildWindow.h"
#include "shell/MainWindow.h"
#include "shell/OperationMessages.h"
#include "core/CommandRegistry.h"
#include "core/WindowRecord.h"
#include "ui/ItemRecord.h"

namespace viewer {

namespace {

using core::CommandVia;

// The files of a selection, in container order; the up entry is no file to view.
std::vector<std::string> SelectedPaths(const std::vector<ui::ItemRecord*>& chain)
{
    std::vector<std::string> paths;
    for (const ui::ItemRecord* item : chain)
        if (item && !item->isUpDir()) paths.push_back(item->fullPath());
    return paths;
}

template <class Work>
core::CommandHandler OnViewer(Work work)
{
    return core::OnClient<ViewerWindow>(std::move(work));
}

}  // namespace

void RegisterCommands(core::CommandRegistry& registry)
{
    using namespace vdl;
    const core::CommandRegistrar add{registry};

    // View File: a file or find window views its selected items; the main window asks the
    // current one for them.
    add(CMD_VIEW_FILE, 0, {WK_FILE, WK_FIND}, CommandVia::Own,
        [](core::CommandTarget& t) { ViewerWindow::open(SelectedPaths(t.chain)); }, "View File", ID_FILEBOX);
    // With the Drives and Directory window current, the file window activated last is the one.
    add(CMD_VIEW_FILE, 0, {WK_TREE}, CommandVia::Main, [](core::CommandTarget& t) {
        auto* files = t.record ? qobject_cast<shell::ChildWindow*>(t.record->Client.data()) : nullptr;
        const std::vector<std::string> paths = files ? SelectedPaths(files->selectionChain(ID_FILEBOX)) : std::vector<std::string>{};
        if (paths.empty()) shell::ShowDirectMessage(shell::MainWindow::instance(), shell::msg::NoSelection);
        else ViewerWindow::open(paths);
    }, "View File");

    // The viewer's menu and keys.
    const auto V = CommandVia::Window;
    add(CMD_EXIT, 0, {WK_VIEWER}, V, OnViewer([](ViewerWindow& v, auto&) { v.close(); }));
    add(CMD_SETTINGS, 0, {WK_VIEWER}, V, OnViewer([](ViewerWindow& v, auto&) { v.runSettings(); }));
    add(CMD_VIEWER_SEARCH, 0, {WK_VIEWER}, V, OnViewer([](ViewerWindow& v, auto&) { v.runSearchDialog(); }));
    add(CMD_VIEWER_FIND_NEXT, 0, {WK_VIEWER}, V, OnViewer([](ViewerWindow& v, auto&) { v.findNext(); }));
    add(CMD_CHANGE_MAIN_FONT, 0, {WK_VIEWER}, V, OnViewer([](ViewerWindow& v, auto&) { v.changeFont(); }));
    add(CMD_VIEWER_FILE_FIRST, CMD_VIEWER_FILE_LAST, {WK_VIEWER}, V, OnViewer([](ViewerWindow& v, core::CommandTarget& t) {
            v.showEntry(static_cast<size_t>(t.id - CMD_VIEWER_FILE_FIRST));
        }));
}

}  // namespace viewer
