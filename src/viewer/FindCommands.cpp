#include "viewer/FindCommands.h"

#include "core/CommandRegistry.h"
#include "core/Program.h"
#include "core/WindowRecord.h"
#include "drives/DirsWindow.h"
#include "files/FileWindow.h"
#include "ops/FileOperation.h"
#include "ops/Walker.h"
#include "resources/ContextMenus.h"
#include "shell/MainWindow.h"
#include "ui/ItemRecord.h"
#include "viewer/FindDialog.h"
#include "viewer/FindWindow.h"

#include <QMdiSubWindow>

namespace viewer {

namespace {

using core::CommandVia;

drives::DirsWindow* TheDirsWindow()
{
    shell::MainWindow* main = shell::MainWindow::instance();
    QMdiSubWindow* frame = main ? main->dirsFrame() : nullptr;
    return frame ? qobject_cast<drives::DirsWindow*>(frame->widget()) : nullptr;
}

void FindWithDialog(QWidget* owner)
{
    drives::DirsWindow* dirs = TheDirsWindow();
    if (!dirs || RunFindDialog(owner) != 0) return;
    OpenFindWindow(*dirs);
}

// Abort reaches a running search as well as a running copy, move or delete.
void Abort(core::CommandTarget&)
{
    AbortFind();
    ops::AbortFileOperation();
}

void AbortInWindow(core::CommandTarget& target)
{
    if (target.record) target.record->OperationCode = ops::OP_ABORT;
    Abort(target);
}

}  // namespace

void FindDuplicate(const std::vector<ui::ItemRecord*>& chain)
{
    if (chain.empty()) return;
    // Kept in the setup, so that the next Find dialog starts with it.
    core::TheProgram().setupStore.set(&core::SetupRecord::FindSpec, chain.front()->FileName);
    if (drives::DirsWindow* dirs = TheDirsWindow()) OpenFindWindow(*dirs);
}

void RegisterFindCommands(core::CommandRegistry& registry)
{
    using namespace vdl;
    const core::CommandRegistrar add{registry};
    add(CMD_FIND, 0, {core::WK_MAIN}, CommandVia::Main, [](core::CommandTarget& t) { FindWithDialog(t.client); }, "Find");
    add(CMD_DRIVES_FIND, 0, {WK_TREE}, CommandVia::Window, [](core::CommandTarget& t) { FindWithDialog(t.client); },
        "Find");
    add(CMD_FIND_DUPLICATE, 0, {core::WK_MAIN}, CommandVia::Main, [](core::CommandTarget& t) { FindDuplicate(t.chain); },
        "Find Duplicate", ID_FILEBOX);
    add(CMD_FIND_DUPLICATE, 0, {WK_FILE}, CommandVia::Window, [](core::CommandTarget& t) { FindDuplicate(t.chain); },
        "Find Duplicate");
    add(CMD_REFRESH_FILES, 0, {WK_FIND}, CommandVia::Window,
        core::OnClient<files::FileWindow>([](files::FileWindow& window, core::CommandTarget&) { RefreshFindWindow(window); }),
        "Refresh");
    // Registered after the operation engine's, so these take its place for the same kinds.
    add(CMD_ABORT, 0, {WK_FIND}, CommandVia::Window, AbortInWindow);
    add(CMD_ABORT, 0, {core::WK_MAIN}, CommandVia::Main, Abort);
}

}  // namespace viewer
