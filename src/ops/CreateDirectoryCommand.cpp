#include "ops/CreateDirectoryCommand.h"
#include "ui/WindowText.h"
#include "platform/PathText.h"

#include "core/CommandRegistry.h"
#include "resources/CommandIds.h"
#include "resources/VDL.h"
#include "ui/CommandItems.h"
#include "core/Program.h"
#include "core/ServiceThread.h"
#include "drives/DirsWindow.h"
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "ops/OperationDialogs.h"
#include "ops/WindowUpdates.h"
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
    files::ListingBatch entry;  // the new directory's record (file windows)
};

// Makes the directory on the service thread; `show` puts it into the window on the GUI thread.
template <class Show>
void PostMakeDirectory(QObject* window, const std::string& path, bool readEntry, bool icons, Show show)
{
    core::Program& program = core::TheProgram();
    if (!program.service) return;
    program.service->post(
        vdl::SM_EXPANDBRANCH, window,
        [path, readEntry, icons](core::ServiceContext&) {
            Made made;
            made.rc = platform::MakeDirectory(path);
            if (made.rc != platform::NO_ERROR) platform::Trace("MakeDirProc\nDosCreateDir %s RC = %d\n", path.c_str(), made.rc);
            else if (readEntry) made.entry = ReadEntryRecord(path, icons);
            return made;
        },
        [path, show](Made made) mutable {
            if (made.rc != platform::NO_ERROR) {
                shell::ShowOperationMessage(shell::MainWindow::instance(), shell::MSG_CREATE_DIRECTORY_FAILED, path, made.rc);
                return;
            }
            shell::SetInfoBarMessage(QStringLiteral("CREATED directory ") + ui::DecodedName(path));
            core::TheProgram().directoryChanges.publish(core::DirectoryChange::added(path, true));
            show(std::move(made.entry));
        });
}

void CreateInFileWindow(files::FileWindow& window)
{
    const std::string directory = window.record().WindowPath;
    if (directory.empty()) return;
    const std::string name = RunCreateDirectoryDialog(&window, directory);
    if (name.empty()) return;
    QPointer<files::FileWindow> guard(&window);
    PostMakeDirectory(&window, platform::JoinPath(directory, name), true, files::WantsIcons(window.record()),
                      [guard, directory](files::ListingBatch&& entry) {
                          // Not when the window has gone to another directory meanwhile.
                          if (guard && guard->record().WindowPath == directory &&
                              InsertRefreshed(guard->container(), nullptr, std::move(entry)))
                              files::ShowSelectionSummary(guard->container(), 1);  // one more directory
                      });
}

void CreateInTree(drives::DirsWindow& dirs, const std::vector<ui::ItemRecord*>& chain)
{
    ui::ItemRecord* parent = chain.empty() ? nullptr : chain.front();
    // A drive record of the drives pane stands for the root of its tree.
    if (parent && parent->Container == dirs.drivesContainer()) parent = dirs.driveTreeRoot(parent->fullPath());
    if (!parent || parent->Container != dirs.treeContainer()) return;
    const std::string directory = parent->fullPath();
    const std::string name = RunCreateDirectoryDialog(&dirs, directory);
    if (name.empty()) return;
    // The tree shows the new directory as every window does: it follows the change.
    PostMakeDirectory(&dirs, platform::JoinPath(directory, name), false, false, [](files::ListingBatch&&) {});
}

}  // namespace

void RegisterCreateDirectory(core::CommandRegistry& registry)
{
    // Ctrl+K reaches the window in front too: the main window's table lists the key, and a
    // key that does nothing would leave the user guessing.
    registry.add({.id = vdl::CMD_CREATE_DIRECTORY, .kinds = {vdl::WK_FILE}, .via = core::CommandVia::Own,
                  .handler = core::OnClient<files::FileWindow>([](files::FileWindow& window, auto&) { CreateInFileWindow(window); })});
    registry.add({.id = vdl::CMD_CREATE_DIRECTORY, .kinds = {vdl::WK_TREE}, .via = core::CommandVia::Tree,
                  .handler = core::OnClient<drives::DirsWindow>(
                      [](drives::DirsWindow& dirs, core::CommandTarget& t) { CreateInTree(dirs, ui::ItemsOf(t)); })});
}

}  // namespace ops
