/*
 * Lets the user pick or type the target directory of a copy, move or extraction in a modal dialog.
 * The dialog works on its own copies of the drive and tree records, so expanding or removing a
 * branch here leaves the directory window alone. Picking a drive or node writes its path into the
 * entry and into the caller's window record. Branches not yet read, and the check behind OK, run
 * on the service thread; their answers come back to the dialog, which first tests whether the
 * record they were meant for is still there. `initialising_` and `checking_` keep handlers quiet
 * while code changes the containers or OK waits for its answer.
 */
#include "ops/DestinationDialog.h"
#include "ui/WindowText.h"

#include "core/Program.h"
#include "core/ServiceThread.h"
#include "core/WindowRecord.h"
#include "files/DriveRecords.h"
#include "files/DriveTreesView.h"
#include "files/TreeReader.h"
#include "files/Sorting.h"
#include "ops/DestinationCheck.h"
#include "ops/RecordSearch.h"
#include "ops/Walker.h"
#include "platform/DriveSpace.h"
#include "platform/PathText.h"
#include "platform/ReturnCodes.h"
#include "shell/ClientRecord.h"
#include "shell/InfoBar.h"
#include "shell/MainWindow.h"
#include "shell/OperationMessages.h"
#include "ui/Container.h"
#include "ui/ContainerCommands.h"
#include "ui/DialogSupport.h"
#include "ui/ItemRecord.h"
#include "ui/PmGeometry.h"
#include "ui/SetupColors.h"
#include "ui/StockIcons.h"

#include "ui_DestinationDialog.h"

#include <QDialog>
#include <QFile>
#include <QVBoxLayout>
#include <map>
#include <set>

namespace ops {

namespace {

constexpr int kAccepted = QDialog::Accepted;
constexpr int kRefused = QDialog::Rejected;

// Returned by reference so that SetDriveTreesSource can assign to it. It is empty until then, and
// the constructor tests for that before calling it.
DriveTreesSource& TreesSource()
{
    static DriveTreesSource source;
    return source;
}

// A node of the dialog's own with the branch below it as far as it has been read.
std::unique_ptr<ui::ItemRecord> CopyTreeNode(const ui::ItemRecord& from)
{
    auto to = std::make_unique<ui::ItemRecord>();
    to->setDisplayText(from.displayText());
    to->FileName = from.FileName;
    to->setFullPath(from.fullPath());
    to->Icon = from.Icon;
    to->ModifiedSeconds = from.ModifiedSeconds;
    to->ModifiedNanoseconds = from.ModifiedNanoseconds;
    to->Type = from.Type;
    to->Size = from.Size;
    to->Attributes = from.Attributes;
    // Only this bit is taken over: selection, cursor and in-use marks belong to the other window
    // and would show up here as choices the user never made.
    to->Attr = from.Attr & ui::Emphasis::ReadOnlyText;
    const ui::ItemRecordExtra& f = from.extraOrEmpty();
    ui::ItemRecordExtra& x = to->extra();
    // Both matter to onTreeExpanded: DriveKind is handed to the reader for the branch, and
    // ChildrenRead keeps a branch that was copied with its children from being read again.
    x.DriveKind = f.DriveKind;
    x.ChildrenRead = f.ChildrenRead;
    x.FileCount = f.FileCount;
    x.FileBytes = f.FileBytes;
    for (const auto& child : from.children()) x.Children.push_back(CopyTreeNode(*child));
    return to;
}

// Expands the copy where the original is expanded.
void CopyExpansion(const ui::Container* from, const ui::ItemRecord& original, ui::Container* to, ui::ItemRecord& copy)
{
    // A collapsed node ends the descent, so branches expanded somewhere below it stay collapsed in
    // the copy.
    if (!from->isExpanded(&original)) return;
    to->expand(&copy);
    const auto& a = original.children();
    const auto& b = copy.children();
    // Children are paired by position, which relies on the copy keeping the original's order; the
    // two size tests stop at the shorter list.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) CopyExpansion(from, *a[i], to, *b[i]);
}

QString Decoded(const std::string& bytes) { return ui::DecodedName(bytes); }

// "/mnt/usb" becomes "/mnt/usb/", while "/" stays as it is; an empty path becomes "/".
std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// Every code other than extract and copy gets the MOVE title.
QString TitleFor(int operationCode)
{
    if (operationCode == ARCHIVE_EXTRACT_DIALOG) return QStringLiteral("EXTRACT Dialog");
    return operationCode == OP_COPY ? QStringLiteral("COPY Dialog") : QStringLiteral("MOVE Dialog");
}

void PrepareContainer(ui::Container* c, QWidget* slot)
{
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(c);
    const core::SetupRecord& setup = core::TheProgram().setup;
    c->setIconSize(ui::Container::menuBarHeight());
    c->setLineSpacing(0);
    c->setColors(ui::ToQColor(setup.TreeForeground), ui::ToQColor(setup.TreeBackground));
}

// Choices go straight into `source_`, which is the caller's record and must outlive the dialog.
// The records that `roots_` and `reading_` point to are owned by `tree_`, so removing a root from
// the tree has to go with erasing its entry in `roots_`.
class DestinationDialog : public QDialog {
public:
    DestinationDialog(QWidget* owner, core::WindowRecord& source, int operationCode);

    void reject() override;

private:
    void copyDrives(const files::DriveTreesView& dirs);
    void copyTrees(const files::DriveTreesView& dirs);
    void showPath(const std::string& path);
    void onDriveEnter(ui::ItemRecord* drive);
    void onDriveSelection();
    void onTreeSelection();
    void onTreeExpanded(ui::ItemRecord* node);
    void showTree(ui::ItemRecord* root);
    void buildTree(ui::ItemRecord* drive);
    void onOk();
    void finish(const std::string& path, const std::string& mount, const DestinationCheck& check);
    void setWaiting(bool on);

    core::WindowRecord& source_;
    // Makes the dialog look like a directory window to the tree's sort.
    core::WindowRecord own_;
    Ui::DestinationDialog form_;
    ui::Container* drives_ = nullptr;
    ui::Container* tree_ = nullptr;
    std::unique_ptr<ui::BytesEntry> path_;
    // Copied by value into each read, so the service thread does not touch the dialog's members.
    files::TreeReadOptions options_;
    // An entry is made as soon as its root is inserted, before the read is finished.
    std::map<std::string, ui::ItemRecord*> roots_;  // by mount point
    std::set<const ui::ItemRecord*> reading_;        // branches whose read is on its way
    // True while code, not the user, changes selection or expansion; the container handlers then
    // return at once.
    bool initialising_ = true;
    // True from OK until finish(). Esc does not pass through the disabled Cancel button, so
    // reject() tests this flag too.
    bool checking_ = false;
};

DestinationDialog::DestinationDialog(QWidget* owner, core::WindowRecord& source, int operationCode)
    : QDialog(owner), source_(source)
{
    form_.setupUi(this);
    setWindowTitle(TitleFor(operationCode));
    drives_ = new ui::Container(vdl::ID_DRIVESBOX, form_.drivesSlot);
    tree_ = new ui::Container(vdl::ID_DIRSBOX, form_.treeSlot);
    PrepareContainer(drives_, form_.drivesSlot);
    PrepareContainer(tree_, form_.treeSlot);
    path_ = std::make_unique<ui::BytesEntry>(form_.path_5402);

    // The setup values are defaults; when a directory window supplies a view, its own sorting,
    // columns and read options replace them below.
    const core::SetupRecord& setup = core::TheProgram().setup;
    own_.WindowKind = vdl::WK_TREE;
    own_.SortKey = setup.TreeSortKey;
    own_.SortDescending = setup.TreeSortOrder;
    own_.CaseSensitiveSort = setup.CaseSensitiveSort;
    own_.ColumnLayout = files::DefaultDriveColumnLayout();
    drives_->setView(ui::Container::View::Icon);
    tree_->setSelectionStyle(ui::Container::SelectionStyle::Single);
    tree_->setView(ui::Container::View::Tree, setup.TreeView != 2);
    // Hides every record, so the copied trees stay out of sight until showTree lets one drive
    // through.
    tree_->setFilter([](const ui::ItemRecord&) { return false; });
    options_.searchAttributes = setup.SearchAttributes;
    options_.icon = ui::StockIcons::get().FolderIcon;

    // Without a view both containers stay empty and only the typed path can be used; onOk then
    // resolves its drive to "/".
    const std::optional<files::DriveTreesView> dirs = TreesSource() ? TreesSource()() : std::nullopt;
    if (dirs) {
        const core::WindowRecord& d = *dirs->record;
        own_.SortKey = d.SortKey;
        own_.SortDescending = d.SortDescending;
        own_.CaseSensitiveSort = d.CaseSensitiveSort;
        own_.ColumnLayout = d.ColumnLayout;
        options_ = dirs->options;
        const uint32_t mask = ui::CnrMask::CMA_FLWINDOWATTR | ui::CnrMask::CMA_LINESPACING;
        drives_->applySettings(dirs->drives->settings(), mask);
        tree_->applySettings(dirs->tree->settings(), mask);
    }
    files::BuildDriveColumns(drives_, own_.ColumnLayout);
    // Columns and sort order are set before any record is inserted.
    files::ApplyTreeSort(tree_, own_);
    if (dirs) {
        copyDrives(*dirs);
        copyTrees(*dirs);
    }

    ui::NameControlsById(this, DLG_DESTINATION);
    ui::ApplySetupFont(this);
    adjustSize();
    ui::CenterWindow(this, shell::MainWindow::instance());
    path_->setBytes(source_.DestinationPath);
    form_.path_5402->selectAll();
    form_.path_5402->setFocus();

    // Connected only after the copying, so the expansions made above do not reach onTreeExpanded
    // and start reads.
    connect(drives_, &ui::Container::enter, this, [this](ui::ItemRecord* r) { onDriveEnter(r); });
    connect(drives_, &ui::Container::selectionSettled, this, [this] { onDriveSelection(); });
    connect(tree_, &ui::Container::selectionSettled, this, [this] { onTreeSelection(); });
    connect(tree_, &ui::Container::expanded, this, [this](ui::ItemRecord* r) { onTreeExpanded(r); });
    connect(form_.ok_1, &QPushButton::clicked, this, [this] { onOk(); });
    connect(form_.cancel_2, &QPushButton::clicked, this, [this] { reject(); });
    initialising_ = false;
}

void DestinationDialog::copyDrives(const files::DriveTreesView& dirs)
{
    std::vector<std::unique_ptr<ui::ItemRecord>> records;
    for (const ui::ItemRecord* r : dirs.drives->records()) records.push_back(files::CopyDriveRecord(*r));
    drives_->insertRecords(std::move(records));
    drives_->deselectAll();
    if (ui::ItemRecord* r = files::FindDriveRecord(drives_, dirs.currentDrive))
        drives_->setEmphasis(r, ui::Emphasis::InUse, true);
}

// Copies the trees of all drives, not just the current one, so that entering another drive later
// finds its root in `roots_` and usually needs no new read.
void DestinationDialog::copyTrees(const files::DriveTreesView& dirs)
{
    const ui::Container* from = dirs.tree;
    for (const ui::ItemRecord* original : from->records()) {
        ui::ItemRecord* root = tree_->insertRecord(CopyTreeNode(*original), nullptr, ui::Container::Position::Last);
        roots_[root->fullPath()] = root;
    }
    // If the current drive has no tree, the filter that hides everything stays in force until the
    // user enters a drive.
    const auto shown = roots_.find(dirs.currentDrive);
    if (shown == roots_.end()) return;
    showTree(shown->second);
    for (const ui::ItemRecord* original : from->records())
        if (original->fullPath() == shown->first) CopyExpansion(from, *original, tree_, *shown->second);
}

// The caller's record follows each pick at once, not only on OK, and reject() does not put the
// earlier path back.
void DestinationDialog::showPath(const std::string& path)
{
    source_.DestinationPath = path;
    path_->setBytes(path);
}

void DestinationDialog::showTree(ui::ItemRecord* root)
{
    tree_->setFilter([root](const ui::ItemRecord& r) { return files::SameDriveFilter(r, root); });
    tree_->expand(root);
}

void DestinationDialog::onDriveSelection()
{
    if (initialising_) return;
    // A drive is shown with a closing slash, "/mnt/usb/", while a tree node below is shown just as
    // its record has it.
    if (ui::ItemRecord* drive = drives_->firstWith(ui::Emphasis::Selected)) showPath(WithSlash(drive->fullPath()));
}

void DestinationDialog::onTreeSelection()
{
    if (initialising_) return;
    if (ui::ItemRecord* node = tree_->firstWith(ui::Emphasis::Selected)) showPath(node->fullPath());
}

// Selecting a drive only fills in the path; entering it also moves the in-use mark, leaving it on
// this drive alone, and brings up its tree.
void DestinationDialog::onDriveEnter(ui::ItemRecord* drive)
{
    if (initialising_ || !drive) return;
    for (ui::ItemRecord* r : drives_->records()) drives_->setEmphasis(r, ui::Emphasis::InUse, r == drive);
    buildTree(drive);
}

void DestinationDialog::buildTree(ui::ItemRecord* drive)
{
    const std::string mount = drive->fullPath();
    const uint16_t kind = drive->extraOrEmpty().DriveKind;
    // The hit may be a root whose read is still under way; showing it again then posts no second
    // read.
    if (const auto cached = roots_.find(mount); cached != roots_.end()) {
        if (kind != ui::DriveKinds::Removable) {
            showTree(cached->second);
            return;
        }
        // The medium may have changed: the drive is read anew.
        tree_->removeRecord(cached->second);
        roots_.erase(cached);
    }
    core::Program& program = core::TheProgram();
    if (!program.service) return;
    // The root goes in before its directories are known, so the tree appears at once and the
    // answer has a place to put the children.
    ui::ItemRecord* root =
        tree_->insertRecord(files::MakeDriveTreeRoot(mount, kind, ui::StockIcons::get().FolderIcon), nullptr,
                            ui::Container::Position::First);
    roots_[mount] = root;
    tree_->setFilter([root](const ui::ItemRecord& r) { return files::SameDriveFilter(r, root); });
    struct Built {
        files::TreeRead read;
        bool notReady = false;
    };
    const files::TreeReadOptions options = options_;
    program.service->post(
        vdl::SM_BUILDDIALOGTREE, this,
        [mount, kind, options](core::ServiceContext&) {
            Built built;
            // The time-limited space query is the probe, as for the directory window's trees.
            const platform::DriveSpace space = platform::QueryDriveSpace(mount);
            built.notReady = !space.answered && space.rc == platform::ERROR_NOT_READY;
            if (!built.notReady) built.read = files::ReadSubdirectories(mount, kind, options);
            return built;
        },
        [this, root, mount, kind](Built built) {
            const auto it = roots_.find(mount);
            // Only the pointers are compared, because `root` may have been removed since the read
            // was posted; it must not be dereferenced before this test has passed.
            if (it == roots_.end() || it->second != root) return;
            if (built.notReady) {
                // With the entry gone, entering the drive again makes a new root and asks the
                // drive once more.
                roots_.erase(it);
                tree_->removeRecord(root);
                shell::ShowMessage(this, shell::NotReadyMessage(mount, kind));
                return;
            }
            ui::ItemRecordExtra& x = root->extra();
            // Set before showTree expands the root, so that expansion does not count as one that
            // still needs a read.
            x.ChildrenRead = true;
            x.FileCount = built.read.fileCount;
            x.FileBytes = built.read.fileBytes;
            tree_->insertRecords(std::move(built.read.children), root);
            files::ApplyTreeSort(tree_, own_);
            // Without this, selecting the root from code could overwrite a path the user typed
            // while the drive was being read.
            initialising_ = true;
            showTree(root);
            tree_->setEmphasis(root, ui::Emphasis::Selected | ui::Emphasis::Cursored, true);
            initialising_ = false;
        });
}

void DestinationDialog::onTreeExpanded(ui::ItemRecord* node)
{
    // A branch is read once: `ChildrenRead` covers finished reads, and `reading_` covers a node
    // collapsed and expanded again before its answer arrives.
    if (initialising_ || !node || node->extraOrEmpty().ChildrenRead || reading_.count(node)) return;
    core::Program& program = core::TheProgram();
    if (!program.service) return;
    ui::ResetBranch(tree_, node);
    ui::ItemRecordExtra& x = node->extra();
    reading_.insert(node);
    const std::string path = node->fullPath();
    const uint16_t kind = x.DriveKind;
    const files::TreeReadOptions options = options_;
    program.service->post(
        vdl::SM_REFRESHBRANCH, this,
        [path, kind, options](core::ServiceContext&) { return files::ReadSubdirectories(path, kind, options); },
        [this, node, path](files::TreeRead read) {
            // Done before the node is looked for: the pointer is only a key here, and the entry
            // has to go even if the node has gone.
            reading_.erase(node);
            // The node may have gone with its drive's tree meanwhile.
            if (!HoldsRecord(tree_, node, path)) return;
            ui::ItemRecordExtra& x = node->extra();
            x.ChildrenRead = true;
            x.FileCount = read.fileCount;
            x.FileBytes = read.fileBytes;
            tree_->insertRecords(std::move(read.children), node);
            initialising_ = true;
            tree_->expand(node);
            initialising_ = false;
            tree_->invalidate(node);
        });
}

void DestinationDialog::setWaiting(bool on)
{
    checking_ = on;
    form_.ok_1->setEnabled(!on);
    form_.cancel_2->setEnabled(!on);
}

void DestinationDialog::onOk()
{
    if (checking_) return;
    core::Program& program = core::TheProgram();
    if (!program.service) return;
    // CheckDestination expects no trailing slash, so "/mnt/usb/docs/" is checked as
    // "/mnt/usb/docs"; finish() adds the slash again on success.
    const std::string path = platform::StripTrailingSlashes(path_->bytes());
    source_.DestinationPath = path;
    std::vector<std::string> mounts;
    for (const ui::ItemRecord* r : drives_->records()) mounts.push_back(r->fullPath());
    // With drives "/" and "/mnt/usb", the path "/mnt/usb/docs" gives "/mnt/usb". That drive is
    // probed first, and it is the one finish() names if it is not ready.
    const std::string mount = MountPointOfPathText(mounts, path);
    setWaiting(true);
    program.service->post(
        vdl::SM_REFRESHBRANCH, this, [path, mount](core::ServiceContext&) { return CheckDestination(path, mount); },
        [this, path, mount](DestinationCheck check) { finish(path, mount, check); });
}

// Any answer ends the dialog: Exists and Created accept, the others show a message and then close
// it as refused, so the user has to start the command again to correct a path.
void DestinationDialog::finish(const std::string& path, const std::string& mount, const DestinationCheck& check)
{
    setWaiting(false);
    switch (check.outcome) {
    case DestinationOutcome::Exists:
        source_.DestinationPath = WithSlash(path);
        done(kAccepted);
        return;
    case DestinationOutcome::Created:
        shell::SetInfoBarMessage(QStringLiteral("CREATED directory ") + Decoded(path));
        // Other windows learn of the new directory only through this change, since it was made
        // outside their own commands.
        core::TheProgram().directoryChanges.publish(core::DirectoryChange::added(path, true));
        source_.DestinationPath = WithSlash(path);
        done(kAccepted);
        return;
    case DestinationOutcome::NotReady:
        shell::ShowMessage(this, files::NotReadyMessageOfDrive(drives_, mount));
        break;
    case DestinationOutcome::CreateFailed:
        shell::ShowOperationMessage(this, shell::MSG_CREATE_DIRECTORY_FAILED, path, check.rc);
        break;
    case DestinationOutcome::Failed:
        // The message names the drive, not the typed path.
        shell::ShowOperationMessage(this, shell::MSG_DRIVE_IO_ERROR, mount, check.rc);
        break;
    }
    // Calls done() rather than reject(), so a failed check leaves the record's operation code and
    // selection chain untouched.
    done(kRefused);
}

void DestinationDialog::reject()
{
    // Esc and the close box are Cancel too, but not while OK's answer is on its way.
    if (checking_) return;
    if (shell::ClientRecord* own = shell::ClientRecordOf(&source_)) own->SelectionChain.clear();
    // Marks the request as called off in the caller's record, which tells Cancel apart from a
    // refused path, as RunDestinationDialog returns false for both.
    source_.OperationCode = OP_ABORT;
    done(kRefused);
}

}  // namespace

// Blocks in the dialog's own event loop, so other windows' records may change before it returns.
// On true, `record.DestinationPath` names an existing directory and ends with '/'.
bool RunDestinationDialog(QWidget* owner, core::WindowRecord& record, int operationCode)
{
    DestinationDialog dialog(owner, record, operationCode);
    return dialog.exec() == kAccepted;
}

// Takes effect for dialogs opened afterwards, as the source is asked only in the constructor.
void SetDriveTreesSource(DriveTreesSource source) { TreesSource() = std::move(source); }

}  // namespace ops
