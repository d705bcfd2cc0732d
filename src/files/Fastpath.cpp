#include "files/Fastpath.h"

#include "files/FileWindow.h"
#include "files/OpenFileWindow.h"
#include "resources/VDL.h"
#include "shell/MainWindow.h"
#include "core/Program.h"
#include "ui/ItemRecord.h"

namespace files {

namespace {

std::string CurrentWindowPath()
{
    const shell::MainWindow* main = shell::MainWindow::instance();
    const core::WindowRecord* current = main ? main->currentWindow() : nullptr;
    return current ? current->WindowPath : std::string();
}

// A record naming no icon and no tree node: the listing runs at once on this thread. An
// empty path too goes to OpenFileWindow, which reports it like any path that is not there.
FileWindow* OpenDirectory(const std::string& path)
{
    shell::MainWindow* main = shell::MainWindow::instance();
    if (!main) return nullptr;
    ui::ItemRecord entry;
    entry.setFullPath(path);
    entry.Attributes = ui::FileAttr::Directory;
    FileWindow* window = OpenFileWindow(main, entry);
    // Without a tree node to start from, the window's directory is found in the trees, so
    // that it carries in-use emphasis like a directory opened from the tree.
    if (window) MarkOpenDirectoriesInTrees();
    return window;
}

}  // namespace

FastpathDialog::FastpathDialog(QWidget* parent)
    : TextListDialog(parent, vdl::DLG_FASTPATH, tr("Fastpath"), ID_FASTPATH_ENTRY, ID_FASTPATH_LIST,
                     tr("&Switch To"), core::TheProgram().fastpaths, CurrentWindowPath(), nullptr)
{
}

void FastpathDialog::act(bool)
{
    const std::string path = entryBytes();
    // Closed first, so that the window opened (or a message about the path) is not under a
    // modal dialog; the dialog closes in every case.
    done(kDialogDone);
    OpenDirectory(path);
}

int ShowFastpathDialog(QWidget* owner)
{
    FastpathDialog dialog(owner ? owner : shell::MainWindow::instance());
    return dialog.exec();
}

FileWindow* OpenFastpathEntry(int n)
{
    const core::TextList& list = core::TheProgram().fastpaths;
    if (n < 0 || size_t(n) >= list.size()) return nullptr;
    return OpenDirectory(list[size_t(n)]);
}

}  // namespace files
