/*
 * Shows the drives in one pane and the directory tree of the current drive in the other. Choosing
 * a drive leads through buildDriveTree, which shows a tree already held or has postBuild read one
 * on the service thread; deeper levels are read when a branch is expanded. The trees share one
 * container, with roots_ naming their roots and a filter showing one of them. Results arrive
 * later, so they are matched by generation_, a ticket or a path before a node is touched.
 * Directory changes reported by the program are worked into all held trees.
 */
#include "drives/DirsWindow.h"

#include "files/DriveRecords.h"
#include "files/ContextMenu.h"
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "files/OpenFileWindow.h"
#include "files/Sorting.h"
#include "platform/Drives.h"
#include "platform/PathText.h"
#include "platform/ReturnCodes.h"
#include "platform/WatchedCall.h"
#include "resources/ContextMenus.h"
#include "core/AwaitCall.h"
#include "core/DataFile.h"
#include "ui/SetupColors.h"
#include "shell/DragAndDrop.h"
#include "shell/InfoBar.h"
#include "shell/MainWindow.h"
#include "shell/OperationMessages.h"
#include "core/Program.h"
#include "core/OperationState.h"
#include "core/ServiceThread.h"
#include "ui/Container.h"
#include "ui/DesignPixels.h"
#include "ui/DialogSupport.h"
#include "ui/StockIcons.h"
#include "ui/WindowText.h"

#include <QFile>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>
#include <mutex>
#include <unordered_map>

namespace drives {

using files::ColumnLayout;
using files::NodeRead;
using files::TreeRead;
using files::TreeReadFailure;
using files::TreeReadOptions;

namespace {

// The Drive column's width before the user moves the drives pane's split bar, design pixels.
constexpr int kDrivesSplitBar = 35;

constexpr const char* kBuildingMessage = "BUILDING directory tree, please wait ...";

// The node and every record below it, the node first.
std::vector<ui::ItemRecord*> BranchOf(ui::ItemRecord* node)
{
    std::vector<ui::ItemRecord*> branch{node};
    // The vector grows while it is walked, so it is indexed: an iterator would not survive
    // push_back. A parent always comes before its children.
    for (size_t i = 0; i < branch.size(); ++i)
        for (const auto& child : branch[i]->children()) branch.push_back(child.get());
    return branch;
}

// The root of the tree that a record belongs to; the record itself when it has no parent, null for
// null.
const ui::ItemRecord* TopOf(const ui::ItemRecord* r)
{
    while (r && r->ParentRecord) r = r->ParentRecord;
    return r;
}

// The directories from just below `root` down to `path`: "/a/b/c" under "/a" gives "/a/b", "/a/b/c".
std::vector<std::string> PathsBelow(const std::string& root, const std::string& path)
{
    // Under "/" the path "/usr/lib" gives "/usr" and "/usr/lib". "/ab" under "/a" gives nothing,
    // as the character after the base must be a slash. The root itself and paths outside it give
    // an empty list too, so a caller that needs to tell them apart compares paths afterwards, as
    // findNode does.
    std::vector<std::string> out;
    const std::string base = root.size() > 1 && root.back() == '/' ? root.substr(0, root.size() - 1) : root;
    if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return out;
    if (base != "/" && path[base.size()] != '/') return out;
    for (size_t i = base.size() + 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            if (path[i - 1] != '/') out.push_back(path.substr(0, i));
    return out;
}

// Looks one level down only and compares the whole path text; callers go deeper by calling it for
// each entry of PathsBelow.
ui::ItemRecord* ChildWithPath(const ui::ItemRecord* parent, const std::string& path)
{
    for (const auto& c : parent->children())
        if (c->fullPath() == path) return c.get();
    return nullptr;
}

// The child that leaves `node` expandable, to be read when it is expanded.
std::unique_ptr<ui::ItemRecord> Placeholder(const ui::ItemRecord& node)
{
    return files::MakeTreeNode(node.fullPath(), ".", node.extraOrEmpty().DriveKind);
}

// An unread node whose children are real nodes read with its level: a directory that appears in
// it shows when the node is read. One with only a placeholder (expandable, nothing read) takes
// the new node in the placeholder's place.
bool ShowsUnreadChildren(const ui::ItemRecord& node)
{
    if (node.extraOrEmpty().ChildrenRead || !node.hasChildren()) return false;
    for (const auto& child : node.children())
        if (child->FileName != ".") return true;
    return false;
}

// What the service thread read for a tree: the first level, and the levels down to a
// directory to be selected.
struct BuiltTree {
    TreeRead first;
    std::vector<TreeRead> levels;  // levels[i]: children of the i-th directory on the path
    // The answer of the query made before the walk. When the drive is not ready, `first` carries
    // the same code and nothing has been read.
    platform::DriveSpace space;
};

// Hangs each level's children under its directory's node, replacing the placeholder.
ui::ItemRecord* AttachLevels(std::vector<std::unique_ptr<ui::ItemRecord>>& first, std::vector<TreeRead>& levels,
                             const std::vector<std::string>& paths)
{
    // For the paths "/a" and "/a/b", "/a" is looked up in the first level and given levels[0], and
    // "/a/b" is then looked up among those children. The result is the deepest directory found, or
    // null when not even the first one is there. Moving the vectors leaves the records where they
    // are, so `node` stays valid.
    std::vector<std::unique_ptr<ui::ItemRecord>>* level = &first;
    ui::ItemRecord* node = nullptr;
    for (size_t i = 0; i < paths.size(); ++i) {
        auto it = std::find_if(level->begin(), level->end(), [&](const auto& r) { return r->fullPath() == paths[i]; });
        if (it == level->end()) break;
        node = it->get();
        // The reading may have ended early, which leaves fewer levels than paths; the node found
        // last is still the one to select.
        if (i >= levels.size()) break;
        ui::ItemRecordExtra& x = node->extra();
        x.Children = std::move(levels[i].children);
        x.ChildrenRead = true;
        // A level read without counts leaves the node the figures it already has.
        if (levels[i].fileCount || levels[i].fileBytes) {
            x.FileCount = levels[i].fileCount;
            x.FileBytes = levels[i].fileBytes;
        }
        level = &x.Children;
    }
    return node;
}

// Directories of the tree that could not be read: the first is reported, so that the tree and
// its counts are not taken for complete. One message for all the reads of a build.
void ReportFailedReads(const std::vector<const TreeRead*>& reads)
{
    for (const TreeRead* read : reads) {
        if (read->failures.empty()) continue;
        const TreeReadFailure& first = read->failures.front();
        shell::ShowOperationMessage(shell::MainWindow::instance(), shell::MSG_IO_ERROR, first.path, first.rc);
        return;
    }
}

}  // namespace

DirsWindow::DirsWindow(QWidget* parent) : shell::ChildWindow(vdl::WK_TREE, parent)
{
    setObjectName(QString::number(vdl::ID_DIRSFRAME));
    const core::SetupRecord& setup = core::TheProgram().setup;
    record_.TreeClient = this;
    record_.Client = nullptr;
    record_.SortKey = setup.TreeSortKey;
    record_.SortDescending = setup.TreeSortOrder;
    record_.CaseSensitiveSort = setup.CaseSensitiveSort;
    record_.ColumnLayout = files::DefaultDriveColumnLayout();
    setWindowTitle(QStringLiteral("/"));
    setMinimumSize(120, 80);

    split_ = new QSplitter(Qt::Vertical, this);
    split_->setObjectName(QStringLiteral("VandrelSepBWindow"));
    split_->setChildrenCollapsible(false);
    drives_ = new ui::Container(vdl::ID_DRIVESBOX, split_);
    tree_ = new ui::Container(vdl::ID_DIRSBOX, split_);
    tree_->setEscapeCommitsEdit(true);  // Esc ends a rename as Enter does
    split_->addWidget(drives_);
    split_->addWidget(tree_);
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split_);
    // Stored at each move because layoutPanes takes the height from the setup at every resize;
    // otherwise the next resize would put the bar back.
    connect(split_, &QSplitter::splitterMoved, this, [this] {
        core::TheProgram().setupStore.set(&core::SetupRecord::DrivesPaneHeight, uint32_t(std::max(0, drives_->height())));
    });

    // Drives pane: icon view by default, the setup's drive view when it names one.
    drives_->setSelectionStyle(setup.SelectionMethod == 1   ? ui::Container::SelectionStyle::Extended
                               : setup.SelectionMethod == 2 ? ui::Container::SelectionStyle::Multiple
                                                            : ui::Container::SelectionStyle::Single);
    drives_->setIconSize(ui::Container::menuBarHeight());
    drives_->setLineSpacing(0);
    drives_->setDetailsTitles(true);
    drives_->setView(setup.DrivesView == 2 ? ui::Container::View::Text
                     : setup.DrivesView == 1 ? ui::Container::View::Details
                                             : ui::Container::View::Icon);
    files::BuildDriveColumns(drives_, record_.ColumnLayout);

    // Tree pane.
    tree_->setSelectionStyle(ui::Container::SelectionStyle::Single);
    tree_->setIconSize(ui::Container::menuBarHeight());
    tree_->setLineSpacing(0);
    tree_->setView(ui::Container::View::Tree, setup.TreeView != 2);
    // Nothing is shown until showTree sets a filter for one drive's root.
    tree_->setFilter([](const ui::ItemRecord&) { return false; });
    files::ApplyTreeSort(tree_, record_);
    applyColors();
    connect(&core::TheProgram().setupStore, &core::SetupStore::changed, this, [this](const core::SetupFieldSet& fields) {
        using R = core::SetupRecord;
        if (fields.containsAny(&R::MainFont, &R::TreeForeground, &R::TreeBackground)) applyColors();
    });
    // The design's sizes, in proportion to the font the panes show (a saved pane height
    // stays as saved).
    drives_->setDefaultSplitBarPosition(ui::DesignPixels(kDrivesSplitBar, drives_->font()));
    if (!core::TheProgram().setupFromFile)
        core::TheProgram().setupStore.set(&core::SetupRecord::DrivesPaneHeight,
                                          uint32_t(ui::DesignPixels(core::kDefaultDrivesPaneHeight, drives_->font())));

    connect(drives_, &ui::Container::enter, this, &DirsWindow::onDriveEnter);
    connect(tree_, &ui::Container::enter, this, &DirsWindow::onTreeEnter);
    connect(tree_, &ui::Container::expanded, this, &DirsWindow::onTreeExpanded);
    for (ui::Container* c : {drives_, tree_}) shell::RouteDragAndDrop(*this, *c);
    changes_ = core::TheProgram().directoryChanges.subscribe(
        [this](const core::DirectoryChange& change) { directoryChanged(change); });
    // A drive is a whole file system: a place to drop on, never an item to carry off.
    drives_->setDragStartEnabled(false);
    for (ui::Container* c : {drives_, tree_})
        connect(c, &ui::Container::contextMenuRequested, this,
                [this, c](ui::ItemRecord* r, const QPoint& at) {
                    // Like commands, menus wait until the running operation or tree build is over.
                    if (core::OperationBusy.load() || notReady()) return;
                    files::ShowContextMenu(this, c, r, at, record_);
                });
    // The keyboard focus is in one of the inner views, not in this window, so eventFilter is put
    // on each view of both panes.
    for (ui::Container* c : {drives_, tree_})
        for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(c->iconView()), static_cast<QAbstractItemView*>(c->textView()),
                                     static_cast<QAbstractItemView*>(c->detailsLeft()),
                                     static_cast<QAbstractItemView*>(c->detailsRight()),
                                     static_cast<QAbstractItemView*>(c->treeView())})
            v->installEventFilter(this);

    // Comes last, since it fills the drives pane and looks at its view: in the details view it
    // also asks for the figures.
    listDrives();
}

DirsWindow::~DirsWindow() = default;

void DirsWindow::applyColors()
{
    const core::SetupRecord& setup = core::TheProgram().setup;
    for (ui::Container* c : {drives_, tree_}) {
        ui::ApplySetupFont(c);
        // The drives pane takes the tree's colours as well.
        c->setColors(ui::ToQColor(setup.TreeForeground), ui::ToQColor(setup.TreeBackground));
    }
}

QWidget* DirsWindow::focusTarget() { return tree_->currentView(); }

QIcon DirsWindow::frameIcon() const { return ui::StockIcons::get().FixedDriveIcon; }

std::vector<ui::ItemRecord*> DirsWindow::selectionChain(int containerId)
{
    if (containerId == vdl::ID_DRIVESBOX) return ui::GetSelectionChain(drives_);
    return ui::GetSelectionChain(tree_);
}

// Gathers what a read needs from the setup and the drives pane. The reads copy the result into
// their lambdas, so the service thread and the probe thread do not reach into this window for it.
TreeReadOptions DirsWindow::readOptions() const
{
    const core::SetupRecord& setup = core::TheProgram().setup;
    TreeReadOptions o;
    o.searchAttributes = setup.SearchAttributes;
    o.directoryInfo = (setup.OptionFlags & core::OPT_DISPLAY_DIRECTORY_INFO) != 0;
    o.icon = ui::StockIcons::get().FolderIcon;
    // Only the full scan spreads over threads; they start with the first one.
    if (o.directoryInfo) o.pool = &core::TheProgram().workerPool();
    for (const ui::ItemRecord* r : drives_->records()) o.mountPoints.push_back(r->fullPath());
    std::sort(o.mountPoints.begin(), o.mountPoints.end());
    return o;
}

// ---- drives ----

void DirsWindow::listDrives()
{
    // Kept by mount point because the records are filled anew; the drive in use is then found
    // again by its path and marked.
    const std::string inUse = currentDrive_;
    files::FillDriveRecords(drives_, platform::ListDrives(platform::DriveFigures::Skip));
    ui::ItemRecord* current = files::FindDriveRecord(drives_, inUse);
    if (current) makeCurrentDrive(current, /*alone=*/true);
    // makeCurrentDrive has just put the drive into the chain. It is emptied again, which is why
    // each caller of buildDriveTree sets the chain first.
    record_.SelectionChain.clear();
    if (drives_->view() != ui::Container::View::Details) return;
    // Figures may take long on a slow or dead medium: they are read on the service thread,
    // each drive within its time limit.
    std::vector<std::string> mounts;
    for (ui::ItemRecord* r : drives_->records()) mounts.push_back(r->fullPath());
    core::Program& program = core::TheProgram();
    if (!program.service) return;
    QPointer<DirsWindow> self(this);
    program.service->post(
        vdl::SM_BUILDTREE, this,
        [mounts](core::ServiceContext& context) {
            // One entry for each mount, empty ones once the thread is stopping, so that spaces[i]
            // belongs to mounts[i].
            std::vector<platform::DriveSpace> out;
            const auto stopping = [&] { return context.stopping(); };
            for (const std::string& m : mounts)
                out.push_back(context.stopping() ? platform::DriveSpace{}
                                                 : platform::QueryDriveSpace(m, platform::DriveTimeLimit(), stopping));
            return out;
        },
        [self, mounts](std::vector<platform::DriveSpace> spaces) {
            if (!self) return;
            for (size_t i = 0; i < mounts.size() && i < spaces.size(); ++i) files::SetDriveFigures(self->drives_, mounts[i], spaces[i]);
        });
}

// Asks for the space of one drive on the service thread, as a slow medium would otherwise stop the
// window. The answer goes to applyDriveSpace, where `reveal` is passed on, unless the window is
// gone by then.
void DirsWindow::showDriveInfo(const std::string& mountPoint, bool reveal)
{
    core::Program& program = core::TheProgram();
    // No drive shown yet: there is nothing to ask about, and nothing to report.
    if (!program.service || mountPoint.empty()) return;
    QPointer<DirsWindow> self(this);
    program.service->post(
        vdl::SM_BUILDTREE, this,
        [mountPoint](core::ServiceContext& context) {
            return platform::QueryDriveSpace(mountPoint, platform::DriveTimeLimit(), [&] { return context.stopping(); });
        },
        [self, mountPoint, reveal](platform::DriveSpace space) {
            if (self) self->applyDriveSpace(mountPoint, space, reveal);
        });
}

void DirsWindow::applyDriveSpace(const std::string& mountPoint, const platform::DriveSpace& space, bool reveal)
{
    // Without an answer only a message appears and the fields shown stay as they were. A drive
    // that is not ready gets a message of its own, any other failure one with the return code.
    if (!space.answered) {
        QWidget* owner = shell::MainWindow::instance();
        if (space.rc == platform::ERROR_NOT_READY) shell::ShowMessage(owner, files::NotReadyMessageOfDrive(drives_, mountPoint));
        else shell::ShowOperationMessage(owner, shell::MSG_DRIVE_IO_ERROR, mountPoint, space.rc);
        return;
    }
    // The drive may have left the list while the query ran; its fields are then shown with an
    // empty name.
    const ui::ItemRecord* drive = files::FindDriveRecord(drives_, mountPoint);
    files::ShowDriveFields(mountPoint, drive ? drive->FileName : std::string(), space, reveal);
    if (drives_->view() == ui::Container::View::Details) files::SetDriveFigures(drives_, mountPoint, space);
}

void DirsWindow::changeColumn(int columnId, bool add)
{
    // The id counts from 1, being the command id less that of its submenu. The column layout in
    // record_ is what gets changed and later saved; the pane's columns are rebuilt from it.
    const auto column = uint16_t(columnId);
    const bool changed = add ? files::AddDriveColumn(record_.ColumnLayout, column) : files::RemoveDriveColumn(record_.ColumnLayout, column);
    if (!changed) return;
    ui::RemoveDetailColumns(drives_);
    files::BuildDriveColumns(drives_, record_.ColumnLayout);
    drives_->invalidate();
}

void DirsWindow::setDrivesView(int id)
{
    if (id == vdl::CMD_VIEW_TEXT) ui::SetTextView(drives_);
    else if (id == vdl::CMD_VIEW_ICON) ui::SetIconView(drives_);
    else {
        ui::SetDetailsView(drives_);
        listDrives();  // the figures appear only in this view
    }
}

void DirsWindow::onDriveEnter(ui::ItemRecord* drive)
{
    // Ignored while an operation runs or this window is still building a tree, as a second build
    // would start beside the first.
    if (core::OperationBusy.load() || notReady()) return;
    chooseDrive(drive);
}

void DirsWindow::chooseDrive(ui::ItemRecord* drive)
{
    // Only records of the drives pane are taken, as a tree node has no drive tree of its own to
    // build.
    if (!drive || drive->Container != drives_) return;
    // Must come before buildDriveTree, which takes its drive from the front of the selection
    // chain. Other drives the user has selected stay selected.
    makeCurrentDrive(drive, /*alone=*/false);
    buildDriveTree();
}

// Leaves exactly one drive marked as in use and makes it the only entry of the selection chain.
// With `alone` the other drives lose their selection too; without it, in a pane with multiple
// selection, they keep it.
void DirsWindow::makeCurrentDrive(ui::ItemRecord* drive, bool alone)
{
    record_.SelectionChain = {drive};
    for (ui::ItemRecord* r : drives_->records()) {
        drives_->setEmphasis(r, ui::Emphasis::InUse, r == drive);
        if (alone && r != drive) drives_->setEmphasis(r, ui::Emphasis::Selected, false);
    }
    // The drive shown is the one that drive commands (Find, the disk utilities) act on.
    drives_->setEmphasis(drive, ui::Emphasis::Selected | ui::Emphasis::Cursored, true);
}

// ---- tree ----

ui::ItemRecord* DirsWindow::driveTreeRoot(const std::string& mountPoint) const
{
    const auto it = roots_.find(mountPoint);
    return it == roots_.end() ? nullptr : it->second;
}

// Goes down from the root one directory at a time: for "/usr/lib" in the tree of "/" it finds
// "/usr", then "/usr/lib". Null when a level has not been read. For a path outside the drive
// PathsBelow gives nothing and `node` is still the root, which the last comparison rejects.
ui::ItemRecord* DirsWindow::findNode(const std::string& mountPoint, const std::string& path) const
{
    ui::ItemRecord* node = driveTreeRoot(mountPoint);
    for (const std::string& p : PathsBelow(mountPoint, path)) {
        if (!node) break;
        node = ChildWithPath(node, p);
    }
    return node && node->fullPath() == path ? node : nullptr;
}

// Keeps the held trees in step with the disk. The same path can be a node in more than one tree,
// when one drive is mounted below another, so the handlers go through all roots, hidden ones
// included.
void DirsWindow::directoryChanged(const core::DirectoryChange& change)
{
    using Kind = core::DirectoryChange::Kind;
    if (!change.isDirectory) return;  // the trees show directories only
    switch (change.kind) {
    case Kind::Added: addDirectoryNode(change.path()); break;
    case Kind::Removed: removeDirectoryNode(change.path()); break;
    case Kind::Gone: removeDirectoryNode(change.directory); break;
    case Kind::Changed:
        // The nodes carry no attribute letters, only dates.
        if (!change.entry) break;
        for (const auto& [mount, root] : roots_)
            if (ui::ItemRecord* node = findNode(mount, change.path())) {
                node->ModifiedSeconds = change.entry->mtimeSeconds;
                node->ModifiedNanoseconds = change.entry->mtimeNanoseconds;
                tree_->invalidate(node);
            }
        break;
    case Kind::Renamed:
        // A name beginning with a dot is never a node; a node moved to another parent is read there.
        if (change.newName.starts_with('.') || change.newDirectory != change.directory ||
            !renameDirectoryNode(change.path(), change.newPath())) {
            // Also reached when no tree had the old name. If ".x" becomes "x", renameDirectoryNode
            // finds no node, the removal does nothing and the new name is read and added.
            removeDirectoryNode(change.path());
            addDirectoryNode(change.newPath());
        }
        break;
    }
}

void DirsWindow::removeDirectoryNode(const std::string& path)
{
    for (const auto& [mount, root] : roots_) {
        ui::ItemRecord* node = findNode(mount, path);
        // The root of a drive's tree is kept even when its directory is reported as removed;
        // roots_ and a running build point at it.
        if (!node || node == root) continue;
        // Everything that points at a record of the branch has to let go before removeRecord
        // destroys it: waiting expansions, the root's remembered selection and the file windows
        // opened from it.
        for (ui::ItemRecord* r : BranchOf(node)) {
            pendingExpansions_.erase(r);
            if (root->extraOrEmpty().RememberedSelection == r) root->extra().RememberedSelection = nullptr;
            auto* shown = qobject_cast<files::FileWindow*>(r->extraOrEmpty().FileWindow.data());
            // The window may be tied to the node of the same directory in another tree; that link
            // stays.
            if (shown && shown->record().TreeRecord == r) shown->setTreeRecord(nullptr, nullptr);
        }
        tree_->removeRecord(node);
    }
}

// Renames the node in place in each tree that has it, so that its branch, expansion and selection
// survive. The paths below change with it: from "/a/b" to "/a/c", "/a/b/d" becomes "/a/c" plus
// "/d". False when no tree had the node, and the caller then removes and adds.
bool DirsWindow::renameDirectoryNode(const std::string& from, const std::string& to)
{
    // Without this check the removal of `to` below would take away the very node to be renamed.
    if (from == to) return false;
    // A directory renamed onto an empty one has replaced it.
    removeDirectoryNode(to);
    bool found = false;
    for (const auto& [mount, root] : roots_) {
        ui::ItemRecord* node = findNode(mount, from);
        if (!node || node == root) continue;
        node->FileName = platform::LastComponent(to);
        node->setDisplayText(ui::TreeNodeDisplayText(node->FileName));
        // Every path of the branch starts with `from`.
        for (ui::ItemRecord* r : BranchOf(node)) r->setFullPath(to + r->fullPath().substr(from.size()));
        tree_->invalidate(node);
        found = true;
    }
    // The new name may belong in another place. One sort serves all trees, as they share the
    // container.
    if (found) files::ApplyTreeSort(tree_, record_);
    return found;
}

// Runs `read` on the service thread, with a function that tells it when to stop, and then `show`
// with the window and the result. The result is dropped when the window is gone or forgetTree has
// raised the generation, for whichever drive that was. Nodes may also go without a new generation,
// so `show` has to find them again by path and must not hold a record pointer.
template <class Read, class Show>
void DirsWindow::postTreeRead(Read read, Show show)
{
    core::Program& program = core::TheProgram();
    if (!program.service) return;
    QPointer<DirsWindow> self(this);
    const uint64_t generation = generation_;
    program.service->post(
        vdl::SM_EXPANDBRANCH, this,
        [read](core::ServiceContext& context) { return read([&] { return context.stopping(); }); },
        [self, generation, show](auto result) {
            // Not into a tree that was read anew meanwhile.
            if (self && self->generation_ == generation) show(*self, result);
        });
}

// Adds a new directory to each tree that shows its parent. Its node is read on the service thread,
// so all conditions are checked twice: here, to spare a needless read, and again when the result
// arrives, as the tree may have changed in between.
void DirsWindow::addDirectoryNode(const std::string& path)
{
    const std::string parentPath = platform::ParentDirectory(path);
    for (const auto& [mount, root] : roots_) {
        const ui::ItemRecord* parent = findNode(mount, parentPath);
        // The parent is not in this tree or not read yet; the directory appears when its level is
        // read.
        if (!parent) continue;
        if (ui::ItemRecord* existing = ChildWithPath(parent, path)) {
            // Copied or moved into a directory of the same name: what arrived inside shows.
            addMissingNodesBelow(mount, existing);
            continue;
        }
        // An unread branch that is expandable shows the directory when it is read.
        if (ShowsUnreadChildren(*parent)) continue;
        const uint16_t kind = parent->extraOrEmpty().DriveKind;
        postTreeRead(
            [path, kind, options = readOptions()](const std::function<bool()>& stopping) {
                return files::ReadNewNodeWatched(path, kind, options, stopping);
            },
            [mount, parentPath, path, kind](DirsWindow& w, NodeRead& read) {
                ui::ItemRecord* parent = w.findNode(mount, parentPath);
                // An expansion of the parent read after the directory appeared shows it.
                if (!parent || ChildWithPath(parent, path) || w.pendingExpansions_.count(parent)) return;
                if (ShowsUnreadChildren(*parent)) return;
                std::unique_ptr<ui::ItemRecord> node = std::move(read.node);
                if (read.rc == platform::ERROR_NOT_READY) {
                    // Shown unread, to be tried again when it is expanded.
                    node = files::MakeTreeNode(parentPath, platform::LastComponent(path), kind);
                    node->Icon = ui::StockIcons::get().FolderIcon;
                    node->extra().Children.push_back(Placeholder(*node));
                }
                // The read gave no node, so there is nothing to show.
                if (!node) return;
                if (!parent->extraOrEmpty().ChildrenRead) w.tree_->clearChildren(parent);  // a placeholder at most
                ui::ItemRecord* added = w.tree_->insertRecord(std::move(node), parent, ui::Container::Position::First);
                // A file window may already be open on the new directory or on one below it; it is
                // tied to its node here.
                w.markOpenDirectories(added, true);
                w.tree_->invalidate(parent);
            });
    }
}

// Reads again each directory of the branch whose children are known and adds those that are
// missing; nothing is removed. Unread directories are passed over, since they are read in full
// when expanded. One read is posted for each directory, and its path rather than the record goes
// along.
void DirsWindow::addMissingNodesBelow(const std::string& mount, ui::ItemRecord* node)
{
    for (const ui::ItemRecord* r : BranchOf(node)) {
        if (!r->extraOrEmpty().ChildrenRead) continue;
        const std::string path = r->fullPath();
        postTreeRead(
            [path, kind = r->extraOrEmpty().DriveKind, options = readOptions()](const std::function<bool()>& stopping) {
                return files::ReadSubdirectoriesWatched(path, kind, options, stopping);
            },
            [mount, path](DirsWindow& w, TreeRead& read) {
                ui::ItemRecord* now = w.findNode(mount, path);
                // The node may be gone by now, and a failed read must not be taken for a list of
                // children.
                if (!now || !now->extraOrEmpty().ChildrenRead || read.rc != platform::NO_ERROR) return;
                for (std::unique_ptr<ui::ItemRecord>& child : read.children) {
                    if (ChildWithPath(now, child->fullPath())) continue;
                    ui::ItemRecord* added = w.tree_->insertRecord(std::move(child), now, ui::Container::Position::First);
                    w.markOpenDirectories(added, true);
                }
                w.tree_->invalidate(now);
            });
    }
}

// Drops what the window remembers about a drive's tree; the records themselves are the caller's to
// remove. The raised generation makes reads still under way drop their results, and the waiting
// expansions go because they are keyed by the addresses of nodes that are about to disappear.
void DirsWindow::forgetTree(const std::string& mountPoint)
{
    roots_.erase(mountPoint);
    selectWhenBuilt_.clear();
    ++generation_;
    std::erase_if(pendingExpansions_, [&](const auto& entry) { return entry.second.mountPoint == mountPoint; });
}

void DirsWindow::hideAllTrees()
{
    // Folds the roots and filters out every record. The trees stay in the container, so that a
    // drive chosen again shows without a new read.
    for (const auto& [mount, root] : roots_) tree_->collapse(root);
    tree_->setFilter([](const ui::ItemRecord&) { return false; });
}

// Lets one drive's tree through the filter, selects a node and names the drive in the titles. The
// ancestors of `select` are expanded, not the node itself: for "/a/b" these are "/a" and the root.
// Without `select` the root is selected.
void DirsWindow::showTree(ui::ItemRecord* root, ui::ItemRecord* select)
{
    tree_->setFilter([root](const ui::ItemRecord& r) { return files::SameDriveFilter(r, root); });
    tree_->expand(root);
    for (ui::ItemRecord* p = select ? select->ParentRecord : nullptr; p; p = p->ParentRecord) tree_->expand(p);
    ui::ItemRecord* target = select ? select : root;
    tree_->setEmphasis(target, ui::Emphasis::Selected | ui::Emphasis::Cursored, true);
    scrollSelectionIntoView();
    if (QMdiSubWindow* f = frame()) f->setWindowTitle(ui::ShownName(root->fullPath()));
    setWindowTitle(ui::ShownName(root->fullPath()));
}

// Shows the tree of the drive at the front of the selection chain. A tree already held is shown at
// once, except after a refresh request or on a removable drive; otherwise an empty root is
// inserted and postBuild reads the rest. `selectPath` names the directory to select and, when
// empty, leaves the choice to the remembered selection.
void DirsWindow::buildDriveTree(const std::string& selectPath)
{
    // Stays set until the held tree is shown or, for a build, until its result reaches the window;
    // the early returns have to clear it themselves.
    TreeBuilding = true;
    const ui::ItemRecord* drive = record_.SelectionChain.empty() ? nullptr : record_.SelectionChain.front();
    if (!drive) {
        // A refresh without a drive must not make a later choice throw away a cached tree.
        record_.OperationCode = 0;
        TreeBuilding = false;
        return;
    }
    const std::string mount = drive->fullPath();
    const uint16_t kind = drive->extraOrEmpty().DriveKind;
    // The request counts once: it is cleared here, so that the next choice of the drive uses the
    // tree again.
    if (record_.OperationCode == kRefreshTreeOperation) {
        record_.OperationCode = 0;
        forgetTree(mount);
    }
    // The selection of the tree being left is kept in that tree's own root, to be restored when
    // its drive is chosen again.
    if (ui::ItemRecord* selected = tree_->firstWith(ui::Emphasis::Selected)) {
        if (const ui::ItemRecord* top = TopOf(selected)) const_cast<ui::ItemRecord*>(top)->extra().RememberedSelection = selected;
    }
    hideAllTrees();

    if (ui::ItemRecord* root = driveTreeRoot(mount)) {
        tree_->setFilter([root](const ui::ItemRecord& r) { return files::SameDriveFilter(r, root); });
        if (kind == ui::DriveKinds::Removable) {
            // The medium may have changed: the drive is read anew.
            files::ClearContainer(tree_);
            forgetTree(mount);
        } else {
            ui::ItemRecord* select = root->extraOrEmpty().RememberedSelection;
            // Goes as deep as the held tree reaches: if "/a/b" has not been read, asking for
            // "/a/b/c" selects "/a/b".
            if (!selectPath.empty()) {
                select = root;
                for (const std::string& p : PathsBelow(mount, selectPath))
                    if (ui::ItemRecord* c = ChildWithPath(select, p)) select = c;
            }
            showTree(root, select);
            currentDrive_ = mount;
            record_.WindowPath = mount;
            selectWhenBuilt_.clear();
            showDriveInfo(mount);
            TreeBuilding = false;
            return;
        }
    }

    currentDrive_ = mount;
    record_.WindowPath = mount;
    shell::SetInfoBarMessage(QString::fromLatin1(kBuildingMessage));
    ui::ItemRecord* root = tree_->insertRecord(files::MakeDriveTreeRoot(mount, kind, ui::StockIcons::get().FolderIcon), nullptr,
                                               ui::Container::Position::First);
    // The root is registered before the read is posted, because the result is accepted only if
    // this root is still the one for the mount.
    roots_[mount] = root;
    // Kept while the read runs, so that appendSaveBlocks can save the directory even if the
    // program ends before its node exists.
    selectWhenBuilt_ = selectPath;
    postBuild(root, selectPath);
}

// Reads the first level of the drive and the levels down to `selectPath` in one go, so that the
// tree appears with its selection instead of opening step by step. The service thread only fills a
// BuiltTree; the container is touched when the result comes back.
void DirsWindow::postBuild(ui::ItemRecord* root, const std::string& selectPath)
{
    core::Program& program = core::TheProgram();
    if (!program.service) {
        TreeBuilding = false;
        return;
    }
    const std::string mount = root->fullPath();
    const uint16_t kind = root->extraOrEmpty().DriveKind;
    const std::vector<std::string> paths = PathsBelow(mount, selectPath);
    TreeReadOptions options = readOptions();
    options.leaveUnprobed = true;  // looked into once the tree is shown (probeLater)
    QPointer<DirsWindow> self(this);
    const uint64_t generation = generation_;
    // The window, not the program, waits for the tree.
    auto building = std::make_shared<shell::NotReadyHold>(*this);
    program.service->post(
        vdl::SM_BUILDTREE, this,
        [mount, kind, paths, options](core::ServiceContext& context) {
            BuiltTree built;
            // The time-limited space query is the probe: a drive that does not answer would
            // hold the walk, and this thread, for as long as it hangs.
            const auto stopping = [&] { return context.stopping(); };
            built.space = platform::QueryDriveSpace(mount, platform::DriveTimeLimit(), stopping);
            if (!built.space.answered && built.space.rc == platform::ERROR_NOT_READY) {
                built.first.rc = platform::ERROR_NOT_READY;
                return built;
            }
            built.first = files::ReadSubdirectoriesWatched(mount, kind, options, stopping);
            for (const std::string& p : paths) {
                if (context.stopping()) break;
                built.levels.push_back(files::ReadSubdirectoriesWatched(p, kind, options, stopping));
                // Directories below one that failed are not tried. AttachLevels copes with the
                // shorter list.
                if (built.levels.back().rc != 0) break;
            }
            return built;
        },
        [self, root, mount, kind, paths, generation, building](BuiltTree built) {
            // Comes before all the checks, so that the window takes commands again even when the
            // result is dropped.
            building->release();
            if (!self) return;
            DirsWindow& w = *self;
            TreeBuilding = false;
            // The tree was forgotten or replaced meanwhile. `root` is only compared here, not
            // followed, as its record may no longer exist.
            if (w.generation_ != generation || w.driveTreeRoot(mount) != root) return;
            w.selectWhenBuilt_.clear();
            if (built.first.rc == platform::ERROR_NOT_READY) {
                // roots_ and the waiting expansions let go of the tree before its root record is
                // destroyed. With no root left, the next choice of the drive starts a new build.
                w.forgetTree(mount);
                w.tree_->removeRecord(root);
                shell::SetInfoBarMessage(QString());  // the build is over
                shell::PostOperationMessage(shell::MainWindow::instance(), shell::NotReadyMessage(mount, kind));
                return;
            }
            // Done before the records enter the container, so that the whole path goes in with a
            // single insertion.
            ui::ItemRecord* select = AttachLevels(built.first.children, built.levels, paths);
            ui::ItemRecordExtra& x = root->extra();
            // Set before showTree expands the root, since onTreeExpanded starts a read for a node
            // without this mark.
            x.ChildrenRead = true;
            x.FileCount = built.first.fileCount;
            x.FileBytes = built.first.fileBytes;
            {
                core::FreezeSelectionStatus frozen;
                w.tree_->insertRecords(std::move(built.first.children), root);
            }
            // Comes before showTree, whose scrolling depends on where the selected node stands
            // after the sort.
            files::ApplyTreeSort(w.tree_, w.record_);
            w.showTree(root, select);
            w.markOpenDirectories(root, true);
            // A tree that arrives later must not pull the focus from the window the user is in.
            if (w.isActiveChild()) w.tree_->currentView()->setFocus();
            if (!built.space.answered) shell::SetInfoBarMessage(QString());  // no figures of another drive
            w.applyDriveSpace(mount, built.space, true);
            std::vector<const TreeRead*> reads{&built.first};
            for (const TreeRead& level : built.levels) reads.push_back(&level);
            ReportFailedReads(reads);
            // The directories of all levels are gathered for one probe. Only the children were
            // moved out of the reads, so these lists are still complete.
            std::vector<std::string> unprobed;
            for (const TreeRead* read : reads) unprobed.insert(unprobed.end(), read->unprobed.begin(), read->unprobed.end());
            w.probeLater(mount, kind, std::move(unprobed));
        });
}

// Finds out which directories shown without a look inside can be expanded, and gives each of those
// a placeholder child. Until then they appear as having nothing below them. The tree can be used
// while this runs.
void DirsWindow::probeLater(const std::string& mountPoint, uint16_t driveKind, std::vector<std::string> paths)
{
    if (paths.empty()) return;
    // On a thread of its own, not the service thread: nothing waits for it, and the program
    // is not busy meanwhile (a directory of a million files takes a few tenths of a second).
    struct Found {
        std::mutex mutex;
        std::vector<std::string> paths;  // under mutex
    };
    // Shared by the thread and the waiting side, so the thread still has somewhere to write when
    // the wait has ended without it.
    auto found = std::make_shared<Found>();
    const TreeReadOptions options = readOptions();
    auto call = platform::WatchedCall::start([found, paths = std::move(paths), driveKind, options] {
        std::vector<std::string> linked = files::FindLinkedSubdirectories(paths, driveKind, options);
        std::lock_guard lock(found->mutex);
        found->paths = std::move(linked);
    });
    QPointer<DirsWindow> self(this);
    ++probesPending_;
    core::AwaitWatchedCall(this, call, [self, found, mountPoint, driveKind](platform::WatchedCall::Outcome outcome) {
        if (!self) return;
        // Counted down for each outcome, before the result is looked at; a call that was given up
        // would otherwise count as pending for good.
        --self->probesPending_;
        if (outcome != platform::WatchedCall::Outcome::Done) return;
        std::vector<std::string> linked;
        {
            std::lock_guard lock(found->mutex);
            linked = std::move(found->paths);
        }
        for (const std::string& path : linked) {
            // Gone, read or given a placeholder meanwhile: nothing to add.
            ui::ItemRecord* node = self->findNode(mountPoint, path);
            if (!node || node->extraOrEmpty().ChildrenRead || node->hasChildren()) continue;
            std::vector<std::unique_ptr<ui::ItemRecord>> placeholder;
            placeholder.push_back(files::MakeTreeNode(path, ".", driveKind));
            self->tree_->insertRecords(std::move(placeholder), node);
            self->tree_->invalidate(node);
        }
    });
}

// Reads a branch the first time it is opened; a node already read returns at once. The read is
// noted in pendingExpansions_ under a ticket, and only the result with that ticket is shown, after
// which the new nodes are tied to open file windows and probed.
void DirsWindow::onTreeExpanded(ui::ItemRecord* node)
{
    if (!node || node->extraOrEmpty().ChildrenRead) return;
    if (core::OperationBusy.load() || notReady()) {
        // Refused like any notification while an operation or the tree build runs: the branch,
        // unread, closes again.
        tree_->collapse(node);
        return;
    }
    core::Program& program = core::TheProgram();
    if (!program.service) return;
    ui::ResetBranch(tree_, node);
    ui::ItemRecordExtra& x = node->extra();
    const std::string path = node->fullPath();
    const uint16_t kind = x.DriveKind;
    TreeReadOptions options = readOptions();
    options.leaveUnprobed = true;  // looked into once the branch is shown (probeLater)
    QPointer<DirsWindow> self(this);
    const std::string mount = TopOf(node)->fullPath();
    // If the node is expanded again before its read is done, the newer ticket replaces the older:
    // with 7 and then 8 noted, the result of 7 is dropped. The mount is noted too, so that
    // forgetTree can remove the entries of one drive.
    const uint64_t ticket = ++lastTicket_;
    pendingExpansions_[node] = {ticket, mount};
    program.service->post(
        vdl::SM_EXPANDBRANCH, this,
        [path, kind, options](core::ServiceContext& context) {
            return files::ReadSubdirectoriesWatched(path, kind, options, [&] { return context.stopping(); });
        },
        [self, node, ticket, mount, path, kind](TreeRead read) {
            if (!self) return;
            DirsWindow& w = *self;
            // The address serves only as a key here. Removing the node or forgetting its tree
            // erased the entry, so a result without one must not touch the node.
            const auto pending = w.pendingExpansions_.find(node);
            if (pending == w.pendingExpansions_.end() || pending->second.ticket != ticket) return;
            w.pendingExpansions_.erase(pending);
            // The node may have gone with its branch meanwhile (its address then means nothing).
            if (w.findNode(mount, path) != node) return;
            if (read.rc == platform::ERROR_NOT_READY) {
                // Left expandable, to be tried again.
                w.tree_->insertRecord(Placeholder(*node), node);
                w.tree_->collapse(node);
                w.tree_->invalidate(node);
                shell::PostOperationMessage(shell::MainWindow::instance(), shell::NotReadyMessage(mount, kind));
                return;
            }
            ui::ItemRecordExtra& x = node->extra();
            // Set before the node is expanded below; onTreeExpanded would otherwise take it for
            // unread and post another read.
            x.ChildrenRead = true;
            x.FileCount = read.fileCount;
            x.FileBytes = read.fileBytes;
            w.tree_->insertRecords(std::move(read.children), node);
            w.tree_->expand(node);
            w.markOpenDirectories(node, true);
            w.tree_->invalidate(node);
            ReportFailedReads({&read});
            w.probeLater(mount, kind, std::move(read.unprobed));
        });
}

void DirsWindow::onTreeEnter(ui::ItemRecord* node)
{
    // Enter on a node opens its file window, but not while the window or the program is busy, nor
    // for a node that the filter hides.
    if (core::OperationBusy.load() || notReady() || !node || node->has(ui::Emphasis::Filtered)) return;
    files::OpenFileWindow(this, *node);
}

// Ties open file windows to the nodes of their directories in the branch of `node`. Has to be
// called whenever nodes are added, because new records know no windows. With `all` false it stops
// at the first match.
void DirsWindow::markOpenDirectories(ui::ItemRecord* node, bool all)
{
    if (!node) return;
    core::Program& program = core::TheProgram();
    std::unordered_map<std::string, files::FileWindow*> shown;
    // Windows are looked up by name, which is compared with the directory joined to the default
    // mask, so one opened with another mask is not matched. Of two windows with the same name the
    // newest counts, as emplace keeps the first entry.
    for (core::WindowListNode* n : program.windows.newestFirst())
        if (n->record && n->record->WindowKind == vdl::WK_FILE)
            if (auto* fw = qobject_cast<files::FileWindow*>(n->record->Client.data())) shown.emplace(n->name, fw);
    if (shown.empty()) return;
    const std::string& mask = program.setup.DefaultMask;
    std::vector<ui::ItemRecord*> stack{node};
    while (!stack.empty()) {
        ui::ItemRecord* r = stack.back();
        stack.pop_back();
        const auto it = shown.find(files::MakeSpec(r->fullPath(), mask));
        if (it != shown.end()) {
            it->second->setTreeRecord(r, tree_);
            if (!all) return;
        }
        for (const auto& c : r->children()) stack.push_back(c.get());
    }
}

void DirsWindow::markOpenDirectoriesInAllTrees()
{
    for (const auto& [mount, root] : roots_) markOpenDirectories(root, true);
}

void DirsWindow::scrollSelectionIntoView()
{
    ui::ItemRecord* selected = tree_->firstWith(ui::Emphasis::Selected);
    if (!selected) return;
    QAbstractItemView* view = tree_->currentView();
    const QModelIndex index = tree_->model()->indexOf(selected);
    if (!index.isValid()) return;
    // The position is measured after this scroll, since the corrections below are relative to what
    // is then visible.
    view->scrollTo(index, QAbstractItemView::PositionAtTop);
    const QRect rect = view->visualRect(index);
    QScrollBar* v = view->verticalScrollBar();
    // Leaves 4 pixels above the line. Only when scrolling by pixels: by items, the bar's value
    // counts lines, and a pixel offset would jump too far.
    if (view->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) v->setValue(v->value() + rect.top() - 4);
    QScrollBar* h = view->horizontalScrollBar();
    // With the node's left edge at 60 and the bar at 0 the bar goes to 56, so the node starts 4
    // pixels from the edge.
    h->setValue(h->value() + rect.left() - 4);
}

// Reads the current drive's tree anew. The drive is looked up again by its path and put into the
// chain, and the operation code makes buildDriveTree read instead of reusing a tree.
void DirsWindow::refreshTree()
{
    files::ClearContainer(tree_);
    if (!currentDrive_.empty()) forgetTree(currentDrive_);
    record_.SelectionChain.clear();
    ui::ItemRecord* drive = files::FindDriveRecord(drives_, currentDrive_);
    if (!drive) {
        // The drive is gone: its nodes are, too, and no build is to follow.
        record_.OperationCode = 0;
        currentDrive_.clear();
        return;
    }
    record_.SelectionChain = {drive};
    record_.OperationCode = kRefreshTreeOperation;
    buildDriveTree();
}

void DirsWindow::setTreeView(bool icons)
{
    tree_->setIconSize(ui::Container::menuBarHeight());
    tree_->setView(ui::Container::View::Tree, icons);
}

// A negative argument leaves that part as it is: (-1, 0) makes the present key ascending, and a
// key with -1 keeps the direction. The order applies to the trees of all drives, as they share one
// container.
void DirsWindow::setSort(int key, int descending)
{
    if (key >= 0) record_.SortKey = key;
    if (descending >= 0) record_.SortDescending = descending;
    files::ApplyTreeSort(tree_, record_);
}

// ---- commands ----

void DirsWindow::postToMain(int id)
{
    // Queued, so that the command starts after the key event has been dealt with; it may open a
    // dialog or change the view the event came from. Nothing happens if this window or the main
    // window is gone by then.
    QPointer<shell::MainWindow> main = shell::MainWindow::instance();
    QMetaObject::invokeMethod(
        this, [main, id] { if (main) main->command(id); }, Qt::QueuedConnection);
}

// Handles the keys of both panes before their views see them. Space and Delete count only in the
// tree, Alt+F4 and Esc in either pane. A key acts on its press or its release, never on both, and
// the other half is swallowed for all but Esc, whose press goes on to the view.
bool DirsWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return shell::ChildWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool inTree = watched == tree_->treeView() || watched == tree_->iconView() || watched == tree_->textView() ||
                        watched == tree_->detailsLeft() || watched == tree_->detailsRight();
    if (key->key() == Qt::Key_F4 && (key->modifiers() & Qt::AltModifier)) {
        // Closes the main window rather than this child, queued so that the event is finished
        // first.
        if (type == QEvent::KeyPress)
            if (QPointer<shell::MainWindow> main = shell::MainWindow::instance())
                QMetaObject::invokeMethod(main, &QWidget::close, Qt::QueuedConnection);
        return true;
    }
    if (inTree && key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
        if (type == QEvent::KeyPress && !key->isAutoRepeat()) postToMain(vdl::CMD_FASTPATH_DIALOG);
        return true;
    }
    if (inTree && key->key() == Qt::Key_Delete) {
        // Acts on the release and ignores repeats, so a held key asks for one deletion only.
        if (type == QEvent::KeyRelease && !key->isAutoRepeat()) postToMain(vdl::CMD_DELETE);
        return true;
    }
    if (key->key() == Qt::Key_Escape && type == QEvent::KeyRelease && !key->isAutoRepeat()) {
        command(vdl::CMD_ABORT);
        return true;
    }
    return shell::ChildWindow::eventFilter(watched, event);
}

// ---- layout, restore, save ----

void DirsWindow::layoutPanes()
{
    // The height to share, without the split bar; zero or less means there is no room to lay out
    // yet. The saved height is kept within it: with 300 to share and 500 saved, the drives get 299
    // and the tree 1. The setup keeps the 500, so a larger window gives the pane its height back.
    const int total = split_->height() - split_->handleWidth();
    if (total <= 0) return;
    const int drives = std::clamp(int(core::TheProgram().setup.DrivesPaneHeight), 1, std::max(1, total - 1));
    split_->setSizes({drives, total - drives});
}

void DirsWindow::resizeEvent(QResizeEvent* event)
{
    shell::ChildWindow::resizeEvent(event);
    layoutPanes();
}

// Applies the saved look of both panes and then opens the saved directory. True only when
// showDirectoryTree found a drive for it; with false the caller knows that no tree has been
// started from here.
bool DirsWindow::restoreFromStartupBlocks(const core::Program& program)
{
    const uint32_t mask = ui::CnrMask::CMA_FLWINDOWATTR | ui::CnrMask::CMA_XVERTSPLITBAR | ui::CnrMask::CMA_LINESPACING;
    const auto settingsOf = [](const core::CnrInfo& info) {
        // The line spacing is part of the mask, so the 0 given here is applied in place of the
        // saved one.
        return ui::ContainerSettings{info.flWindowAttr(), info.xVertSplitbar(), 0};
    };
    if (const auto& block = program.drivesPaneStartupBlock) {
        // Two zeros at the front mean that no layout was saved, as empty positions hold
        // kEmptyColumn; the default layout then stays.
        if (block->ColumnLayout[0] != 0 || block->ColumnLayout[1] != 0) {
            record_.ColumnLayout = block->ColumnLayout;
            files::BuildDriveColumns(drives_, record_.ColumnLayout);
        }
        if (block->ContainerInfo.flWindowAttr() & ui::CnrAttr::ViewBits) drives_->applySettings(settingsOf(block->ContainerInfo), mask);
        // The constructor listed the drives in the view of that time, so the figures for a
        // restored details view have not been asked for yet.
        if (drives_->view() == ui::Container::View::Details) listDrives();
    }
    const auto& block = program.treeStartupBlock;
    if (!block) return false;
    if (block->ContainerInfo.flWindowAttr() & ui::CnrAttr::CV_TREE) tree_->applySettings(settingsOf(block->ContainerInfo), mask);
    // The drive and directory the user left are part of the setup, whatever the save mode
    // says about the file windows.
    return !block->Text.empty() && showDirectoryTree(block->Text);
}

// The drives in the order of the pane, numbered from 1, so that number n stands for records()[n -
// 1]. showDirectoryTree depends on this.
std::vector<platform::Drive> DirsWindow::listedDrives() const
{
    std::vector<platform::Drive> listed;
    for (const ui::ItemRecord* r : drives_->records()) {
        platform::Drive d;
        d.number = int(listed.size()) + 1;
        d.mountPoint = r->fullPath();
        d.kind = r->extraOrEmpty().DriveKind;
        listed.push_back(std::move(d));
    }
    return listed;
}

// Opens the tree of the drive that holds `directory` and selects the directory in it. False, with
// nothing changed, when no listed drive matches.
bool DirsWindow::showDirectoryTree(const std::string& directory)
{
    const std::string path = files::LogicalDirectory(directory);
    const int number = platform::DriveNumberOfPathText(listedDrives(), path);
    if (number <= 0) return false;
    ui::ItemRecord* drive = drives_->records()[size_t(number - 1)];
    makeCurrentDrive(drive, /*alone=*/true);
    // Makes buildDriveTree read the drive even if its tree is already held.
    record_.OperationCode = kRefreshTreeOperation;
    buildDriveTree(path);
    // Set after the call, because buildDriveTree puts the drive's mount point here.
    record_.WindowPath = path;
    return true;
}

// Writes one block for the drives pane and one for the tree, which restoreFromStartupBlocks reads
// back. The tree block starts as a copy of the first, so it carries the same column layout.
void DirsWindow::appendSaveBlocks(std::vector<core::DataFileBlock>& blocks) const
{
    const auto infoOf = [](const ui::Container* c) {
        core::CnrInfo info;
        const ui::ContainerSettings s = c->settings();
        info.setFlWindowAttr(s.windowAttributes);
        info.setXVertSplitbar(s.splitBarPosition);
        info.setCyLineSpacing(s.lineSpacing);
        return info;
    };
    core::DataFileBlock drives;
    drives.BlockType = vdl::DRVBOXRECORD;
    drives.Text = record_.WindowPath;
    drives.ColumnLayout = record_.ColumnLayout;
    drives.ContainerInfo = infoOf(drives_);
    blocks.push_back(drives);
    // The directory left selected in the tree is the one the next start selects again.
    const ui::ItemRecord* selected = tree_->firstWith(ui::Emphasis::Selected);
    const ui::ItemRecord* shown = driveTreeRoot(currentDrive_);
    // A selected node counts only if it belongs to the tree now shown, not to that of another
    // drive; otherwise the window's path is saved. A directory still waiting for its tree goes
    // before both.
    std::string directory = selected && shown && TopOf(selected) == shown ? selected->fullPath() : record_.WindowPath;
    if (!selectWhenBuilt_.empty()) directory = selectWhenBuilt_;  // its tree is still being read
    if (!directory.empty()) {
        core::DataFileBlock tree = drives;
        tree.BlockType = vdl::DIRBOXRECORD;
        tree.Text = directory;
        tree.ContainerInfo = infoOf(tree_);
        blocks.push_back(tree);
    }
}

// Null while there is no main window or it has no frame for the drives and directories, so callers
// have to check.
DirsWindow* TheDirsWindow()
{
    shell::MainWindow* main = shell::MainWindow::instance();
    QMdiSubWindow* frame = main ? main->dirsFrame() : nullptr;
    return frame ? qobject_cast<DirsWindow*>(frame->widget()) : nullptr;
}

}  // namespace drives
