/*
 * Turns a path into a directory and gets a file window to show it. OpenFileWindow resolves the
 * path on a worker thread through StartResolving; a quick answer goes straight to ShowDirectory, a
 * slow one reaches it later through the callback of OpenWhenResolved. ShowDirectory works on the
 * GUI thread and picks a window by the name of its list node, which is the directory plus mask:
 * the one with that name, a reused one at the window limit, or a new one. StartListing then fills
 * it. RestoreFileWindows skips the resolving and builds its windows directly from the saved
 * blocks, sharing NewFileWindow and Place with the normal path.
 */
#include "files/OpenFileWindow.h"

#include "files/FileWindow.h"
#include "files/Listing.h"
#include "files/Sorting.h"
#include "platform/CurrentDirectory.h"
#include "platform/DirectorySearch.h"
#include "platform/DriveSpace.h"
#include "platform/PathText.h"
#include "platform/ReturnCodes.h"
#include "platform/Trace.h"
#include "platform/WatchedCall.h"
#include "shell/MainWindow.h"
#include "shell/OperationMessages.h"
#include "core/AwaitCall.h"
#include "core/Program.h"
#include "shell/WindowArrangement.h"
#include "ui/Container.h"
#include "resources/VDL.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstdlib>
#include <sys/stat.h>
#include <QPointer>
#include <cerrno>
#include <climits>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace files {

namespace {

constexpr shell::DirectMessage kPathNotFound{"Path not found.", "Vandrel - Path Error", ui::MessageBox::Buttons::Ok,
                                             ui::MessageBox::Icon::Warning};

// Qt stacks override cursors, so every set needs one restore. Tying the pair to a scope covers
// each early return in ShowDirectory; a copy would restore twice, hence the deleted copy
// operations.
class WaitPointer {
public:
    WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QApplication::restoreOverrideCursor(); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};

// The directory a path names, resolved on a thread of its own: a dead mount may never answer.
struct Resolution {
    std::mutex mutex;
    // Reads as not ready until the worker has stored its answer.
    int rc = platform::ERROR_NOT_READY;  // under mutex
    std::string directory;               // under mutex
    // Outside the mutex: StartResolving sets it on the starting thread, and the worker touches
    // just rc and directory.
    std::shared_ptr<platform::WatchedCall> call;

    // Code and directory are read under one lock so that they belong together. `resolved` is
    // overwritten on failure too and may then hold a path that could not be opened, so use it only
    // with NO_ERROR.
    int result(std::string& resolved)
    {
        std::lock_guard lock(mutex);
        resolved = directory;
        return rc;
    }
};

// A shown path is the logical one (a symbolic link the user went through stays in it) when it
// is a directory one can read, else the physical one. Blocking calls: any thread but the GUI's.
int ResolveDirectory(const std::string& typed, std::string& directory)
{
    // Also keeps front() below from being called on an empty string.
    if (typed.empty()) return platform::ERROR_PATH_NOT_FOUND;
    // Relative to the program's current directory, not the process's.
    const std::string path = typed.front() == '/' ? typed : platform::CurrentDirectory() + "/" + typed;
    // Opened just to learn whether it is a directory one can read; the descriptor is not kept.
    if (const platform::Result<platform::UniqueFd> fd = platform::OpenDirectory(path); !fd)
        return platform::ReturnCodeFromErrno(fd.error().err);
    // Reported after each blocking step, so that a slow file system which still answers is told
    // apart from one that stands still.
    platform::MarkProgress();
    directory = LogicalDirectory(path);
    // Collapsing ".." in the text can name another place than the file system does: with /a/link
    // pointing to /x/y, "/a/link/../z" becomes "/a/z" here but is /x/z on disk. The collapsed path
    // is therefore opened as well, and when that fails the physical path is used.
    const bool logical = platform::OpenDirectory(directory).ok();
    platform::MarkProgress();
    if (logical) return platform::NO_ERROR;
    // With a null buffer realpath allocates the result, which has to be freed once it is copied.
    char* physical = realpath(path.c_str(), nullptr);
    platform::MarkProgress();
    if (!physical) return platform::ReturnCodeFromErrno(errno);
    directory = physical;
    free(physical);
    return platform::NO_ERROR;
}

// The worker's closure holds its own share of the Resolution, so a call that hangs on a dead mount
// still has valid memory to write to after the GUI side has given up.
std::shared_ptr<Resolution> StartResolving(const std::string& path)
{
    auto resolution = std::make_shared<Resolution>();
    resolution->call = platform::WatchedCall::start([resolution, path] {
        // Resolved into a local first and stored under the lock afterwards. Locking around
        // ResolveDirectory would let result() block the GUI thread for as long as the file system
        // does.
        std::string directory;
        const int rc = ResolveDirectory(path, directory);
        std::lock_guard lock(resolution->mutex);
        resolution->rc = rc;
        resolution->directory = std::move(directory);
    });
    return resolution;
}

// The not-ready group passes rc twice: as the number of the message to show and as the code
// reported in it. Codes outside both groups share the general I/O message.
void ReportOpenFailure(QWidget* owner, const std::string& path, int rc)
{
    platform::Trace("cannot open %s RC = %d\n", path.c_str(), rc);
    if (rc == platform::ERROR_PATH_NOT_FOUND || rc == platform::ERROR_FILE_NOT_FOUND)
        shell::ShowDirectMessage(owner, kPathNotFound);
    else if (rc == platform::ERROR_NOT_READY || rc == platform::ERROR_DISK_CHANGE || rc == platform::ERROR_NOT_DOS_DISK)
        shell::ShowOperationMessage(owner, rc, path, rc);
    else
        shell::ShowOperationMessage(owner, shell::MSG_IO_ERROR, path, rc);
}

void Activate(shell::MainWindow& main, FileWindow* window)
{
    main.setCurrentWindow(&window->record());
    if (QMdiSubWindow* frame = window->frame()) {
        // A minimised frame would stay minimised after show() and raise() alone.
        if (frame->isMinimized()) frame->showNormal();
        frame->show();
        frame->raise();
        main.mdiArea()->setActiveSubWindow(frame);
    }
    window->focusTarget()->setFocus();
}

// A tree node (a record with an icon in the tree container) is listed through the service
// thread and marked in use; any other entry is listed here and now.
void StartListing(FileWindow* window, const ui::ItemRecord& entry, const std::string& spec)
{
    // The window keeps the address of a tree node, not a copy, so this branch is taken only for an
    // entry that belongs to the tree container itself.
    ui::Container* owner = entry.Container;
    if (!entry.Icon.isNull() && owner && owner->id() == vdl::ID_DIRSBOX) {
        window->setTreeRecord(const_cast<ui::ItemRecord*>(&entry), owner);
        PostListDirectory(window, spec);
        return;
    }
    // Drops the node a reused window may still hold from its previous directory. An entry with an
    // icon from elsewhere still goes through the service thread.
    window->setTreeRecord(nullptr, nullptr);
    if (!entry.Icon.isNull()) PostListDirectory(window, spec);
    else ListDirectory(window, spec);
}

// With both options set the windows are cascaded first and then tiled, so the tiling is what
// remains.
void ArrangeIfAsked(shell::MainWindow& main, uint16_t flags)
{
    if (flags & core::OPT_AUTO_CASCADE) shell::Cascade(main.mdiArea());
    if (flags & core::OPT_AUTO_TILE) shell::Tile(main.mdiArea());
}

ui::PmRect DefaultRect(shell::MainWindow& main)
{
    QWidget* viewport = main.mdiArea()->viewport();
    if (QMdiSubWindow* dirs = main.dirsFrame())
        return RectBesideDirsWindow(main.childFrameRect(dirs), viewport->width(), viewport->height());
    return {0, 0, viewport->width(), viewport->height()};
}

// The record has to be filled before the last two calls, which take columns and sort order from
// it. `name` becomes the name ShowDirectory compares with. The window is neither positioned nor
// shown yet; callers follow with Place.
FileWindow* NewFileWindow(core::Program& program, shell::MainWindow& main, const std::string& directory,
                          const std::string& name)
{
    auto* window = new FileWindow(vdl::WK_FILE);
    InitFileWindowRecord(window->record(), program.setup, directory);
    main.addChildWindow(window, name);
    ++program.fileWindowCount;
    BuildDetailColumns(window->container());
    ApplySort(window->container(), window->record());
    return window;
}

// A new window goes to `rect`; a restored one where its saved position says, in its state.
void Place(core::Program& program, shell::MainWindow& main, FileWindow* window, const ui::PmRect& rect,
           const core::Swp* saved = nullptr)
{
    QMdiSubWindow* frame = window->frame();
    if (saved) main.restoreChildFrame(frame, *saved);
    else main.placeChildFrame(frame, rect);
    frame->show();
    main.mdiArea()->setActiveSubWindow(frame);
    window->trackActivation();
    // Stores the rectangle read back from the frame, not the one asked for. ShowDirectory falls
    // back on it when no activated window is left to start from.
    program.setupStore.set(&core::SetupRecord::FileWindowRefPos, ui::SwpFromRect(main.childFrameRect(frame)));
}

}  // namespace

// Splits at slashes and keeps a stack of names. "/a/./b//../c" pushes a, skips ".", pushes b,
// skips the empty part, pops b for ".." and pushes c, giving "/a/c". The disk is not consulted, so
// the result need not exist.
std::string LogicalDirectory(const std::string& path)
{
    std::string absolute = path;
    if (absolute.empty() || absolute.front() != '/') absolute = platform::CurrentDirectory() + "/" + absolute;
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= absolute.size()) {
        size_t slash = absolute.find('/', at);
        // The end of the text counts as a slash, so the last name is handled like the others; a
        // trailing slash merely yields an empty part, which is dropped.
        if (slash == std::string::npos) slash = absolute.size();
        std::string part = absolute.substr(at, slash - at);
        if (part == "..") {
            // A ".." at the root is ignored: "/../x" gives "/x".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        at = slash + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

void MarkOpenDirectoriesInTrees()
{
    shell::MainWindow* main = shell::MainWindow::instance();
    if (!main || !main->dirsFrame()) return;
    if (auto* dirs = qobject_cast<shell::ChildWindow*>(main->dirsFrame()->widget())) dirs->openDirectoriesChanged();
}

// WindowPath is the bare directory, while the window's list node carries directory plus mask.
// TreeRecord stays null until StartListing sets it.
void InitFileWindowRecord(shell::ClientRecord& record, const core::SetupRecord& setup, const std::string& directory)
{
    record.WindowKind = vdl::WK_FILE;
    record.SortKey = setup.FileSortKey;
    record.SortDescending = setup.FileSortOrder;
    record.CaseSensitiveSort = setup.CaseSensitiveSort;
    record.DirectoryPlacement = setup.DirectoryPlacement;
    record.ColumnLayout = setup.ColumnLayout;
    record.FilterPattern.assign(1, '*');  // assign from a literal trips a false -Wrestrict in GCC 12
    record.WindowPath = directory;
    record.TreeRecord = nullptr;
}

ui::PmRect RectBesideDirsWindow(const ui::PmRect& dirsFrame, int clientWidth, int clientHeight)
{
    // A frame at x 0, 300 wide, in a client area of 1000 by 700 gives {300, 0, 700, 700}. If the
    // frame reaches beyond the right edge, the width is held at 1 instead of going to zero or
    // below.
    const int x = dirsFrame.x + dirsFrame.cx;
    return {x, 0, std::max(1, clientWidth - x), clientHeight};
}

namespace {

// The directory resolved: shown in the window that shows it, a new one or a reused one.
FileWindow* ShowDirectory(shell::MainWindow* main, const ui::ItemRecord& entry, const std::string& directory)
{
    core::Program& program = core::TheProgram();
    // Relative paths opened later are taken from this directory.
    platform::SetCurrentDirectory(directory);
    WaitPointer wait;
    const std::string spec = MakeSpec(directory, program.setup.DefaultMask);

    // The window showing it already, else the window to reuse at the limit.
    FileWindow* lastFileWindow = nullptr;
    // The walk runs from newest to oldest and overwrites lastFileWindow each time, so without a
    // match it ends with the oldest window of kind WK_FILE. A window of another kind can match by
    // name but is not remembered for reuse.
    for (core::WindowListNode* node : program.windows.newestFirst()) {
        auto* client = node->record ? qobject_cast<FileWindow*>(node->record->Client.data()) : nullptr;
        if (!client) continue;
        if (node->name == spec) {
            // A window that already shows the directory is listed again, not just brought forward.
            Activate(*main, client);
            StartListing(client, entry, spec);
            return client;
        }
        if (client->kind() == vdl::WK_FILE) lastFileWindow = client;
    }

    if (program.fileWindowCount >= int(program.setup.MaxOpenWindows)) {
        FileWindow* reused = FileWindow::lastActivated();
        // The window activated last qualifies only if it is of kind WK_FILE and has a list node,
        // because the node is renamed below. If no candidate exists at all, a new window is made
        // despite the limit.
        if (!reused || reused->kind() != vdl::WK_FILE || !reused->record().ListNode) reused = lastFileWindow;
        if (reused) {
            // Name and path change together before the listing starts, so the next search finds
            // this window under its new directory.
            reused->record().ListNode->name = spec;
            reused->record().WindowPath = directory;
            Activate(*main, reused);
            StartListing(reused, entry, spec);
            return reused;
        }
    }

    FileWindow* window = NewFileWindow(program, *main, directory, spec);
    // On the window activated last (when that one is gone, on its saved position), a cascade
    // step away from any window already standing there.
    const core::Swp& ref = program.setup.FileWindowRefPos;
    // Used only when there is neither another activated window nor a saved position with a
    // positive size.
    ui::PmRect rect = DefaultRect(*main);
    if (FileWindow* last = FileWindow::lastActivated(); last && last != window && last->frame())
        rect = main->childFrameRect(last->frame());
    else if (ref.cx > 0 && ref.cy > 0)
        rect = {ref.x, ref.y, ref.cx, ref.cy};
    Place(program, *main, window, shell::ClearOfOthers(main->mdiArea(), window->frame(), rect));
    StartListing(window, entry, spec);
    ArrangeIfAsked(*main, program.setup.OptionFlags);
    return window;
}

// GUI thread: a directory whose resolution did not answer at once opens when it does; one
// that stands still for the drive time limit is not ready.
void OpenWhenResolved(QWidget* requestingWindow, const ui::ItemRecord& entry, std::shared_ptr<Resolution> resolution)
{
    shell::MainWindow* main = shell::MainWindow::instance();
    QPointer<QWidget> owner(requestingWindow);
    // The entry may be gone by then; a tree node is found again by its path.
    auto copy = std::make_shared<ui::ItemRecord>();
    // Container is not carried over: StartListing keeps an entry's address only when it belongs to
    // the tree, and this copy need not outlive the callback.
    copy->setFullPath(entry.fullPath());
    copy->Attributes = entry.Attributes;
    copy->Icon = entry.Icon;
    core::AwaitWatchedCall(main, resolution->call, [main, owner, copy, resolution](platform::WatchedCall::Outcome outcome) {
        // The requesting window may have been closed while waiting; the QPointer is then null and
        // the main window owns the messages.
        QWidget* messagesOwner = owner ? owner.data() : main;
        if (outcome == platform::WatchedCall::Outcome::Stuck) {
            shell::ShowMessage(messagesOwner, shell::NotReadyMessage(copy->fullPath()));
            return;
        }
        std::string directory;
        if (const int rc = resolution->result(directory); rc != platform::NO_ERROR) {
            ReportOpenFailure(messagesOwner, copy->fullPath(), rc);
            return;
        }
        // The caller got nullptr long ago and cannot mark the tree nodes itself, so it is done
        // here.
        if (ShowDirectory(main, *copy, directory)) MarkOpenDirectoriesInTrees();
    });
}

}  // namespace

FileWindow* OpenFileWindow(QWidget* requestingWindow, const ui::ItemRecord& entry)
{
    shell::MainWindow* main = shell::MainWindow::instance();
    if (!main) return nullptr;
    const std::string path = entry.fullPath();
    auto resolution = StartResolving(path);
    // Waits briefly on the GUI thread. Past that the entry is handed over for copying, since the
    // caller's reference is good only during this call.
    if (!resolution->call->waitFor(platform::AnswerAtOnce())) {
        OpenWhenResolved(requestingWindow, entry, std::move(resolution));
        return nullptr;
    }
    std::string directory;
    if (const int rc = resolution->result(directory); rc != platform::NO_ERROR) {
        ReportOpenFailure(requestingWindow, path, rc);
        return nullptr;
    }
    return ShowDirectory(main, entry, directory);
}

void RestoreFileWindows(core::Program& program, shell::MainWindow& main)
{
    const bool withContents = program.setup.OptionFlags & core::OPT_SAVE_WINDOWS_CONTENTS;
    for (const core::DataFileBlock& block : program.fileWindowBlocks) {
        const std::string spec = MakeSpec(block.Text, program.setup.DefaultMask);
        // Without contents the window gets the empty name instead of a spec, so ShowDirectory does
        // not take it for one that already shows the directory.
        FileWindow* window = NewFileWindow(program, main, block.Text, withContents ? spec : core::kEmptyWindowName);
        // NewFileWindow filled the record with the setup's defaults; the block's own filter and
        // columns replace them here.
        window->record().FilterPattern = block.FilterPattern.empty() ? "*" : block.FilterPattern;
        window->record().ColumnLayout = block.ColumnLayout;
        const core::Swp& pos = block.FramePos;
        // A saved position without a positive width and height is treated as absent.
        if (pos.cx > 0 && pos.cy > 0) Place(program, main, window, {}, &pos);
        else Place(program, main, window, DefaultRect(main));

        ui::Container* container = window->container();
        // A block without settings (all zero) keeps the window's own view.
        if (const uint32_t attributes = block.ContainerInfo.flWindowAttr(); attributes != 0)
            container->applySettings({attributes, block.ContainerInfo.xVertSplitbar(), 0},
                                     ui::CnrMask::CMA_FLWINDOWATTR | ui::CnrMask::CMA_XVERTSPLITBAR);
        // The columns were already built from the default layout, so they are removed and rebuilt
        // from the block's layout, and the sort is applied again.
        RemoveDetailColumns(container);
        BuildDetailColumns(container);
        ApplySort(container, window->record());
        container->invalidate();
        if (withContents) ListDirectory(window, spec);
        else window->setTitleText(core::kEmptyWindowName);
    }
}

}  // namespace files
