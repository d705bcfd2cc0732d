#include "ops/CreateDirectoryCommand.h"
#include "ui/WindowText.h"
#include "platform/PathText.h"

#include "core/CommandRegistry.h"
#include "core/Program.h"
#include "core/ServiceThread.h"
#include "drives/DirsWindow.h"
#include "drives/TreeReader.h"
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "ops/OperationDialogs.h"
#include "ops/RecordSearch.h"
#include "ops/WindowUpdates.h"
#include "platform/FileService.h"
#include "platform/ReturnCodes.h"
#include "platform/Trace.h"
#include "shell/InfoBar.h"
#include "shell/MainWindow.h"
#include "shell/OperationMessages.h"
#include "ui/Container.h"
#include "ui/ItemRecord.h"
#include "ui/StockIcons.h"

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
    ui::Container* tree = dirs.treeContainer();
    ui::ItemRecord* parent = chain.empty() ? nullptr : chain.front();
    // A drive record of the drives pane stands for the root of its tree.
    if (parent && parent->Container == dirs.drivesContainer()) parent = dirs.driveTreeRoot(parent->fullPath());
    if (!parent || parent->Container != tree) return;
    const std::string directory = parent->fullPath();
    const std::string name = RunCreateDirectoryDialog(&dirs, directory);
    if (name.empty()) return;
    const std::string path = platform::JoinPath(directory, name);
    const uint16_t kind = parent->extraOrEmpty().DriveKind;
    QPointer<ui::Container> guard(tree);
    PostMakeDirectory(&dirs, path, false, false, [guard, parent, directory, name, kind](files::ListingBatch&&) {
        // The branch may have been read anew or thrown away meanwhile.
        if (!guard || !HoldsRecord(guard, parent, directory)) return;
        for (ui::ItemRecord* r : guard->childrenOf(parent))
            if (r->fullPath() == platform::JoinPath(directory, name)) guard->removeRecord(r);
        std::unique_ptr<ui::ItemRecord> node = drives::MakeTreeNode(directory, name, kind);
        node->Icon = ui::StockIcons::get().FolderIcon;
        node->extra().ChildrenRead = true;  // new and empty: nothing to read when expanded
        // Under a collapsed branch it shows when the branch is opened; expanding it here would
        // read the branch while this request still keeps the program busy.
        guard->insertRecord(std::move(node), parent, ui::Container::Position::First);
        guard->invalidate(parent);
    });
}

}  // namespace

void RegisterCreateDirectory(core::CommandRegistry& registry)
{
    // Ctrl+K reaches the window in front too: the main window's table lists the key, and a
    // key that does nothing would leave the user guessing.
    registry.add({vdl::CMD_CREATE_DIRECTORY, 0, {vdl::WK_FILE}, core::CommandVia::Own, 0, 0, false,
                  [](core::CommandTarget& t) {
                      if (auto* window = qobject_cast<files::FileWindow*>(t.client)) CreateInFileWindow(*window);
                  },
                  "Create Directory"});
    registry.add({vdl::CMD_CREATE_DIRECTORY, 0, {vdl::WK_TREE}, core::CommandVia::Tree, 0, 0, false,
                  [](core::CommandTarget& t) {
                      if (auto* dirs = qobject_cast<drives::DirsWindow*>(t.client)) CreateInTree(*dirs, t.chain);
                  },
                  "Create Directory"});
}

}  // namespace ops
