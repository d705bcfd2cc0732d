#include "viewer/FindCommands.h"

#include "core/CommandRegistry.h"
#include "core/Program.h"
#include "core/WindowRecord.h"
#include "files/FileWindow.h"
#include "shell/MainWindow.h"
#include "resources/ContextMenus.h"
#include "resources/VDL.h"
#include "ui/Beep.h"
#include "ui/CommandItems.h"
#include "ui/ItemRecord.h"
#include "viewer/FindDialog.h"
#include "viewer/FindWindow.h"

namespace viewer {

namespace {

using core::CommandVia;

void FindWithDialog(QWidget* owner)
{
    shell::ChildWindow* dirs = shell::MainWindow::dirsClient();
    if (FindRunning()) {
        ui::Beep();  // one search at a time; the others' windows go on meanwhile
        return;
    }
    if (!dirs || RunFindDialog(owner) != 0) return;
    OpenFindWindow(*dirs);
}

}  // namespace

void FindDuplicate(const std::vector<ui::ItemRecord*>& chain)
{
    if (chain.empty()) return;
    // Kept in the setup, so that the next Find dialog starts with it.
    core::TheProgram().setupStore.set(&core::SetupRecord::FindSpec, chain.front()->FileName);
    if (shell::ChildWindow* dirs = shell::MainWindow::dirsClient()) OpenFindWindow(*dirs);
}

void RegisterFindCommands(core::CommandRegistry& registry)
{
    using namespace vdl;
    const auto Main = CommandVia::Main;
    registry.add({.id = CMD_FIND, .kinds = {core::WK_MAIN}, .via = Main,
                  .handler = [](core::CommandTarget& t) { FindWithDialog(ui::ClientWidget(t)); }});
    registry.add({.id = CMD_DRIVES_FIND, .kinds = {WK_TREE}, .handler = [](core::CommandTarget& t) { FindWithDialog(ui::ClientWidget(t)); }});
    registry.add({.id = CMD_FIND_DUPLICATE, .kinds = {core::WK_MAIN}, .via = Main, .selectionContainer = ID_FILEBOX,
                  .handler = [](core::CommandTarget& t) { FindDuplicate(ui::ItemsOf(t)); }});
    registry.add({.id = CMD_FIND_DUPLICATE, .kinds = {WK_FILE}, .handler = [](core::CommandTarget& t) { FindDuplicate(ui::ItemsOf(t)); }});
    registry.add({.id = CMD_REFRESH_FILES, .kinds = {WK_FIND},
                  .handler = core::OnClient<files::FileWindow>([](files::FileWindow& window, auto&) { RefreshFindWindow(window); })});
    // Abort stops a running search besides what the other handlers of Abort stop (a copy, move
    // or delete), after them.
    for (auto [kind, via] : {std::pair{WK_FIND, CommandVia::Window}, std::pair{core::WK_MAIN, Main}})
        registry.add({.id = CMD_ABORT, .kinds = {kind}, .via = via, .handler = [](core::CommandTarget&) { AbortFind(); }, .order = 1});
}

}  // namespace viewer
