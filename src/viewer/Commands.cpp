#include "viewer/Commands.h"

#include "viewer/ViewerWindow.h"
#include "shell/ChildWindow.h"
#include "shell/MainWindow.h"
#include "shell/OperationMessages.h"
#include "core/CommandRegistry.h"
#include "core/WindowRecord.h"
#include "resources/CommandIds.h"
#include "resources/VDL.h"
#include "ui/CommandItems.h"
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

    // View File: a file or find window views its selected items; the main window asks the
    // current one for them.
    registry.add({.id = CMD_VIEW_FILE, .kinds = {WK_FILE, WK_FIND}, .via = CommandVia::Own, .selectionContainer = ID_FILEBOX,
                  .handler = [](core::CommandTarget& t) { ViewerWindow::open(SelectedPaths(ui::ItemsOf(t))); }});
    // With the Drives and Directory window current, the file window activated last is the one.
    registry.add({.id = CMD_VIEW_FILE, .kinds = {WK_TREE}, .via = CommandVia::Main, .handler = [](core::CommandTarget& t) {
        auto* files = t.record ? qobject_cast<shell::ChildWindow*>(t.record->Client.data()) : nullptr;
        const std::vector<std::string> paths = files ? SelectedPaths(files->selectionChain(ID_FILEBOX)) : std::vector<std::string>{};
        if (paths.empty()) shell::ShowDirectMessage(shell::MainWindow::instance(), shell::msg::NoSelection);
        else ViewerWindow::open(paths);
    }});

    // The viewer's menu and keys.
    const auto viewer = [&registry](int id, int last, core::CommandHandler handler) {
        registry.add({.id = id, .last = last, .kinds = {WK_VIEWER}, .handler = std::move(handler)});
    };
    viewer(CMD_EXIT, 0, OnViewer([](ViewerWindow& v, auto&) { v.close(); }));
    viewer(CMD_SETTINGS, 0, OnViewer([](ViewerWindow& v, auto&) { v.runSettings(); }));
    viewer(CMD_VIEWER_SEARCH, 0, OnViewer([](ViewerWindow& v, auto&) { v.runSearchDialog(); }));
    registry.add({.id = CMD_VIEWER_FIND_NEXT, .kinds = {WK_VIEWER}, .handler = OnViewer([](ViewerWindow& v, auto&) { v.findNext(); }),
                  .enabled = [](const core::CommandTarget& t) {
                      auto* v = qobject_cast<ViewerWindow*>(t.client);
                      return v && v->findNextReady();
                  }});
    viewer(CMD_CHANGE_MAIN_FONT, 0, OnViewer([](ViewerWindow& v, auto&) { v.changeFont(); }));
    viewer(CMD_VIEWER_FILE_FIRST, CMD_VIEWER_FILE_LAST, OnViewer([](ViewerWindow& v, core::CommandTarget& t) {
               v.showEntry(static_cast<size_t>(t.id - CMD_VIEWER_FILE_FIRST));
           }));
}

}  // namespace viewer
