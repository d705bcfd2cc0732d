#include "ops/CreateDirectoryCommand.h"
#include "ui/WindowText.h"
#include "platform/PathText.h"

#include "core/CommandRegistry.h"
#include "resources/CommandIds.h"
#include "resources/VDL.h"
#include "ui/CommandItems.h"
#include "core/Program.h"
#include "core/ServiceThread.h"
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "ops/OperationDialogs.h"
#include "platform/FileService.h"
#include "platform/ReturnCodes.h"
#include "platform/Trace.h"
#include "shell/InfoBar.h"
#include "shell/MainWindow.h"
#include "shell/OperationMessages.h"
#include "ui/Container.h"
#include "ui/ItemRecord.h"

#include <QFile>
#include <QPointer>

namespace ops {

namespace {

struct Made {
    int rc = platform::NO_ERROR;
    core::DirectoryChange change;
};

// Makes the directory on the service thread; the windows follow it on the GUI thread.
void PostMakeDirectory(QObject* window, const std::string& path)
{
    core::Program& program = core::TheProgram();
    if (!program.service) return;
    // Windows that show the parent get the entry read with it.
    const bool shown = program.directoryChanges.shown(platform::ParentDirectory(path));
    program.service->post(
        vdl::SM_EXPANDBRANCH, window,
        [path, shown](core::ServiceContext&) {
            Made made;
            made.rc = platform::MakeDirectory(path);
            if (made.rc != platform::NO_ERROR) platform::Trace("MakeDirProc\nDosCreateDir %s RC = %d\n", path.c_str(), made.rc);
            else if (shown) made.change = core::DirectoryChange::withEntry(core::DirectoryChange::Kind::Added, path, true);
            else made.change = core::DirectoryChange::added(path, true);
            return made;
        },
        [path](Made made) {
            if (made.rc != platform::NO_ERROR) {
                shell::ShowOperationMessage(shell::MainWindow::instance(), shell::MSG_CREATE_DIRECTORY_FAILED, path, made.rc);
                return;
            }
            shell::SetInfoBarMessage(QStringLiteral("CREATED directory ") + ui::DecodedName(path));
            core::TheProgram().directoryChanges.publish(made.change);
        });
}

void CreateInFileWindow(files::FileWindow& window)
{
    const std::string directory = window.record().WindowPath;
    if (directory.empty()) return;
    const std::string name = RunCreateDirectoryDialog(&window, directory);
    if (name.empty()) return;
    PostMakeDirectory(&window, platform::JoinPath(directory, name));
}

void CreateInTree(shell::ChildWindow& dirs, const std::vector<ui::ItemRecord*>& chain)
{
    const ui::ItemRecord* parent = chain.empty() ? nullptr : chain.front();
    // A node of the tree, or a drive record of the drives pane, which stands for the root of its tree.
    const int pane = parent && parent->Container ? parent->Container->id() : 0;
    if (pane != vdl::ID_DIRSBOX && pane != vdl::ID_DRIVESBOX) return;
    const std::string directory = parent->fullPath();
    const std::string name = RunCreateDirectoryDialog(&dirs, directory);
    if (name.empty()) return;
    // The tree shows the new directory as every window does: it follows the change.
    PostMakeDirectory(&dirs, platform::JoinPath(directory, name));
}

}  // namespace

void RegisterCreateDirectory(core::CommandRegistry& registry)
{
    // Ctrl+K reaches the window in front too: the main window's table lists the key, and a
    // key that does nothing would leave the user guessing.
    registry.add({.id = vdl::CMD_CREATE_DIRECTORY, .kinds = {vdl::WK_FILE}, .via = core::CommandVia::Own,
                  .handler = core::OnClient<files::FileWindow>([](files::FileWindow& window, auto&) { CreateInFileWindow(window); })});
    registry.add({.id = vdl::CMD_CREATE_DIRECTORY, .kinds = {vdl::WK_TREE}, .via = core::CommandVia::Tree,
                  .handler = core::OnClient<shell::ChildWindow>(
                      [](shell::ChildWindow& dirs, core::CommandTarget& t) { CreateInTree(dirs, ui::ItemsOf(t)); })});
}

}  // namespace ops
