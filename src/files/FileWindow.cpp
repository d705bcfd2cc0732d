/*
 * Shows a directory, or the results of another kind of window, in a container above a status line,
 * and turns clicks, keys and drags there into listings, newly opened windows or commands for the
 * main window. The constructor connects the container's signals, the setup store and the directory
 * changes to the methods below. Listings are kept apart by a shared stale flag, the ticket: a new
 * ticket outdates the one before, and a hold keeps the window not ready until that listing ends or
 * is stopped. The path, filter pattern, column layout and tree node live in record_, from which
 * titles, saving and relisting take them.
 */
#include "files/FileWindow.h"

#include "files/ContextMenu.h"
#include "files/FollowChanges.h"
#include "files/Listing.h"
#include "files/Selection.h"
#include "files/OpenFileWindow.h"
#include "files/Sorting.h"
#include "platform/CurrentDirectory.h"
#include "platform/DesktopOpener.h"
#include "resources/ContextMenus.h"
#include "platform/PathText.h"
#include "platform/ReturnCodes.h"
#include "core/DataFile.h"
#include "shell/DragAndDrop.h"
#include "shell/MainWindow.h"
#include "core/Program.h"
#include "core/OperationState.h"
#include "ui/SetupColors.h"
#include "shell/OperationMessages.h"
#include "ui/Container.h"
#include "ui/ContainerCommands.h"
#include "ui/ContainerMime.h"
#include "ui/DesignPixels.h"
#include "ui/DialogSupport.h"
#include "ui/StatusLine.h"
#include "ui/WindowText.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <unordered_set>

namespace files {

namespace {

// In design pixels; resizeEvent() scales it by the status line's font.
constexpr int kStatusLineHeight = 25;
// Digits the Size column has room for by default (sizes up to 9 TB).
constexpr int kSizeColumnDigits = 13;
// Beyond the style's text margins, so that a fitting text is never elided.
constexpr int kColumnSlack = 6;

// The QPointer turns null when the window is destroyed, so lastActivated() gives nullptr then and
// not a dangling pointer.
QPointer<FileWindow>& LastActivatedSlot()
{
    static QPointer<FileWindow> slot;
    return slot;
}

// 7 becomes "07". A longer number is not cut, so the date text passes year % 100.
QString TwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

QString Separator(const std::string& national, QChar fallback)
{
    return national.empty() ? QString(fallback) : QString::fromUtf8(national.data(), qsizetype(national.size()));
}

// `text` with every digit replaced by the font's widest digit: as wide as any value it stands for.
QString WidestDigits(QString text, const QFontMetrics& fm)
{
    // Digits may differ in width in a proportional font. If 0 is the widest, "12/28/88" is
    // measured as "00/00/00"; separators stay as they are.
    QChar widest = u'0';
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(widest)) widest = QChar(d);
    for (QChar& c : text)
        if (c.isDigit()) c = widest;
    return text;
}

// Whether a record pointer (possibly stale) is still one of the container's records; the
// pointer itself is never dereferenced.
bool Holds(const ui::Container* container, const ui::ItemRecord* record)
{
    for (const ui::ItemRecord* r = container->firstRecord(); r; r = container->nextRecord(r))
        if (r == record) return true;
    return false;
}

}  // namespace

FileWindow::FileWindow(vdl::WindowKind kind, QWidget* parent) : shell::ChildWindow(kind, parent)
{
    setObjectName(QStringLiteral("VandrelFileWindow"));
    setProperty("helpPanel", vdl::ID_FILEFRAME);  // F1 shows the file window's panel
    status_ = new ui::StatusLine(this);
    status_->setObjectName(QString::number(vdl::ID_STATUSLINE));
    container_ = new ui::Container(vdl::ID_FILEBOX, this);
    container_->setObjectName(QString::number(vdl::ID_FILEBOX));
    container_->setEscapeCommitsEdit(true);
    setMinimumSize(120, 80);
    // Needs both the container and the status line, so it runs after they are made.
    applySetup();
    connect(&core::TheProgram().setupStore, &core::SetupStore::changed, this, &FileWindow::followSetup);
    // Both text functions read the national settings at each call, so they keep no copy that could
    // go out of date.
    container_->setDateText([](const ui::ContainerDate& d) { return ContainerDateText(d, core::TheProgram().national); });
    container_->setTimeText([](const ui::ContainerTime& t) { return ContainerTimeText(t, core::TheProgram().national); });
    // The container gives new columns its own default widths first.
    connect(container_->model(), &QAbstractItemModel::columnsInserted, this, [this] { fitDetailColumns(); },
            Qt::QueuedConnection);

    connect(container_, &ui::Container::enter, this, &FileWindow::onEnter);
    connect(container_, &ui::Container::contextMenuRequested, this,
            [this](ui::ItemRecord* r, const QPoint& at) {
                // Like commands, menus wait until the running operation or listing is over.
                if (core::OperationBusy.load() || notReady()) return;
                ShowContextMenu(this, container_, r, at, record_);
            });
    connect(container_, &ui::Container::emphasisChanged, this, &FileWindow::onEmphasisChanged);
    // While the frozen flag is set, the status line keeps the text it has.
    connect(container_, &ui::Container::selectionSettled, this, [this] {
        if (!core::SelectionStatusFrozen.load()) ShowSelectionSummary(container_, 1);
    });
    // An edited text may belong elsewhere in the sort order, so the records are sorted again.
    connect(container_, &ui::Container::endEdit, this, [this] { ApplySort(container_, record_); });
    // Another program that took our items by a move (a desktop file manager) removed them from
    // this directory: the window lists it again.
    connect(container_, &ui::Container::draggedAway, this, [this](Qt::DropAction action) {
        if (action == Qt::MoveAction && this->kind() == vdl::WK_FILE) PostListDirectory(this, spec());
    });
    // Archive views and attribute windows show no files that could be carried elsewhere.
    container_->setDragStartEnabled(kind != vdl::WK_ARCHIVE && kind != vdl::WK_EAS);
    shell::RouteDragAndDrop(*this, *container_);
    // The second function tells whether this window shows a directory, the first takes the
    // changes. Both capture `this`, so the subscription is held in a member and is destroyed with
    // the window.
    if (kind == vdl::WK_FILE || kind == vdl::WK_FIND)
        changes_ = core::TheProgram().directoryChanges.subscribeBatches(
            [this](std::span<const core::DirectoryChange> changes) { FollowChanges(*this, changes); },
            [this](const std::string& directory) { return ShowsDirectory(*this, directory); });
    // Key events go to the view that has the focus, not to this window, so each of the four views
    // needs the filter for Delete and Escape to reach eventFilter().
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(container_->iconView()),
                                    static_cast<QAbstractItemView*>(container_->textView()),
                                    static_cast<QAbstractItemView*>(container_->detailsLeft()),
                                    static_cast<QAbstractItemView*>(container_->detailsRight())})
        view->installEventFilter(this);
}

// A reader may still hold the ticket; the shared flag outlives the window and tells it to drop its
// result. The tree node has a pointer back to this window, which must be cleared before the window
// is gone.
FileWindow::~FileWindow()
{
    if (listingStale_) listingStale_->store(true);
    setTreeRecord(nullptr, nullptr);
}

// The old flag is set before it is replaced, as its reader keeps looking at that same flag. The
// caller gets a read-only view of the new one; only the window can set it.
FileWindow::ListingTicket FileWindow::newListingTicket()
{
    if (listingStale_) listingStale_->store(true);
    listingStale_ = std::make_shared<std::atomic<bool>>(false);
    // The new hold is built before the assignment destroys the old one, so there is no moment
    // without a hold between two listings.
    listingNotReady_ = std::make_unique<shell::NotReadyHold>(*this);
    return listingStale_;
}

void FileWindow::listingEnded(const ListingTicket& ticket)
{
    // Compares which flag it is, not its value. If listing B starts while A still reads, A's end
    // does not match and the hold stays until B ends. After stopListing() the ticket still
    // matches, but the hold is already empty and nothing happens.
    if (ticket == listingStale_) listingNotReady_.reset();
}

bool FileWindow::stopListing()
{
    // The hold doubles as the sign that a listing runs. newListingTicket() sets it together with
    // the flag, so listingStale_ is not null below.
    if (!listingNotReady_) return false;
    listingStale_->store(true);
    listingNotReady_.reset();
    // No error and no records: the window ends up empty without a failure to report.
    FinishListing(this, platform::NO_ERROR, {});
    return true;
}

void FileWindow::command(int id)
{
    // The base class gets the command in any case, whether or not a listing was stopped.
    if (id == vdl::CMD_ABORT) stopListing();
    shell::ChildWindow::command(id);
}

// Sets the starting state of a new window. Later changes of the setup come through followSetup(),
// which touches font and colours only, so the view and selection style of an open window stay as
// they are.
void FileWindow::applySetup()
{
    const core::SetupRecord& setup = core::TheProgram().setup;
    // Initial settings: details view with titles, the default split bar, line spacing 0.
    container_->setIconSize(ui::Container::menuBarHeight());
    container_->setLineSpacing(0);
    container_->setDetailsTitles(true);
    container_->setView(ui::Container::View::Details);
    if (setup.FileView == 2) SetTextView(container_);
    // 1 gives Extended, 2 gives Multiple and any other value Single.
    container_->setSelectionStyle(setup.SelectionMethod == 1   ? ui::Container::SelectionStyle::Extended
                                  : setup.SelectionMethod == 2 ? ui::Container::SelectionStyle::Multiple
                                                               : ui::Container::SelectionStyle::Single);
    // The font must be set before the split bar position, which is worked out from it.
    ui::ApplySetupFont(container_);
    // In proportion to the font the names are shown in.
    container_->setDefaultSplitBarPosition(ui::DefaultSplitBarPosition(container_));
    applySetupColours();
}

void FileWindow::applySetupColours()
{
    const core::SetupRecord& setup = core::TheProgram().setup;
    container_->setColors(ui::ToQColor(setup.FileForeground), ui::ToQColor(setup.FileBackground));
    status_->setColors(ui::ToQColor(setup.StatusForeground), ui::ToQColor(setup.StatusBackground));
}

void FileWindow::followSetup(const core::SetupFieldSet& fields)
{
    using R = core::SetupRecord;
    // The columns are measured again only when ApplySetupFont() returns true.
    if (fields.containsAny(&R::MainFont) && ui::ApplySetupFont(container_)) fitDetailColumns();
    if (fields.containsAny(&R::FileForeground, &R::FileBackground, &R::StatusForeground, &R::StatusBackground))
        applySetupColours();
}

void FileWindow::applyPresentationFont(const QFont& font)
{
    container_->setFont(font);
    fitDetailColumns();
}

// Measures sample texts, not the records, so the cost does not grow with the directory and the
// result holds before anything is listed. Columns of other fields keep their width.
void FileWindow::fitDetailColumns()
{
    const std::vector<ui::ColumnSpec>& columns = container_->columns();
    const platform::NationalSettings& national = core::TheProgram().national;
    for (ui::DetailsPane* view : {container_->detailsLeft(), container_->detailsRight()}) {
        // A pane that does not show the container's model has no columns that match these.
        if (view->model() != container_->model()) continue;
        const QFontMetrics fm(view->font());
        // Both sides get the style's margin plus one pixel, then the slack is added: a style
        // margin of 2 gives 2 * (2 + 1) + 6 = 12 pixels.
        const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + kColumnSlack;
        for (size_t c = 0; c < columns.size(); ++c) {
            QString sample;
            switch (columns[c].field) {
            case ui::ColumnField::Size: sample = QString(kSizeColumnDigits, u'0'); break;
            // Only the number of digits matters, as WidestDigits() replaces them all; two-digit
            // days and months give the full length.
            case ui::ColumnField::Date: sample = ContainerDateText({28, 12, 2088}, national); break;
            case ui::ColumnField::Time: sample = ContainerTimeText({23, 59, 59}, national); break;
            default: continue;
            }
            const int column = int(c) + 1;  // model column 0 is not a details column
            // The column title must fit too, so the wider of sample and header wins.
            const int needed = std::max(fm.horizontalAdvance(WidestDigits(sample, fm)) + margin,
                                        view->header()->sectionSizeHint(column));
            // Widths only grow, so a column the user has made wider is left alone.
            if (view->columnWidth(column) < needed) view->setColumnWidth(column, needed);
        }
    }
}

std::string FileWindow::spec() const { return MakeSpec(record_.WindowPath, core::TheProgram().setup.DefaultMask); }

void FileWindow::setTitleText(const std::string& text)
{
    // Inside a frame the title belongs to the frame; without one the window carries it itself. If
    // the text cannot be fitted, the whole text is set.
    QWidget* titled = frame() ? static_cast<QWidget*>(frame()) : this;
    if (!ui::FitWindowText(titled, text)) titled->setWindowTitle(ui::ShownName(text));
}

void FileWindow::setTreeRecord(ui::ItemRecord* record, ui::Container* owner)
{
    // The tree may have dropped the node since it was stored, so the pointer is looked up among
    // the container's records before it is used. The old node is released before the new one is
    // marked, so passing the same node again leaves it marked.
    if (record_.TreeRecord && treeContainer_ && Holds(treeContainer_, record_.TreeRecord)) {
        treeContainer_->setEmphasis(record_.TreeRecord, ui::Emphasis::InUse, false);
        if (record_.TreeRecord->hasExtra()) record_.TreeRecord->extra().FileWindow = nullptr;
    }
    // A record without its container, or the reverse, counts as none; both members are set or
    // cleared together.
    record_.TreeRecord = record && owner ? record : nullptr;
    treeContainer_ = record_.TreeRecord ? owner : nullptr;
    if (!record_.TreeRecord) return;
    record->extra().FileWindow = this;
    owner->setEmphasis(record, ui::Emphasis::InUse, true);
}

FileWindow* FileWindow::lastActivated() { return LastActivatedSlot().data(); }

// Does nothing until the window sits in a frame inside an MDI area, so it must be called after
// that.
void FileWindow::trackActivation()
{
    QMdiSubWindow* own = frame();
    if (!own || !own->mdiArea()) return;
    connect(own->mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
        // Qt also signals a null window when none is active; the last activated one is then kept.
        if (active && active == frame()) LastActivatedSlot() = this;
    });
    // An activation that came before the connection was made sends no signal any more, so it is
    // picked up here.
    if (own->mdiArea()->activeSubWindow() == own) LastActivatedSlot() = this;
}

QWidget* FileWindow::focusTarget() { return container_->currentView(); }

std::vector<ui::ItemRecord*> FileWindow::selectionChain(int containerId)
{
    return containerId == vdl::ID_FILEBOX ? ui::GetSelectionChain(container_) : std::vector<ui::ItemRecord*>{};
}

void FileWindow::appendSaveBlocks(std::vector<core::DataFileBlock>& blocks) const
{
    // Only directory windows are saved; result windows add no block.
    if (kind() != vdl::WK_FILE) return;
    core::DataFileBlock block;
    block.BlockType = vdl::FLEBOXRECORD;
    block.Text = record_.WindowPath;
    block.FilterPattern = record_.FilterPattern;
    block.ColumnLayout = record_.ColumnLayout;
    const ui::ContainerSettings settings = container_->settings();
    block.ContainerInfo.setFlWindowAttr(settings.windowAttributes);
    block.ContainerInfo.setXVertSplitbar(settings.splitBarPosition);
    block.ContainerInfo.setCyLineSpacing(settings.lineSpacing);
    blocks.push_back(block);
}

void FileWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int statusHeight = ui::DesignPixels(kStatusLineHeight, status_->font());
    // The status line takes the bottom strip and the container the rest: with a height of 300 and
    // a status line of 25, the container gets 275. A window lower than the status line gives the
    // container height 0, not a negative one.
    status_->setGeometry(0, height() - statusHeight, width(), statusHeight);
    container_->setGeometry(0, 0, width(), std::max(0, height() - statusHeight));
    status_->show();
    container_->show();
    // The title was shortened to the old width, so it is fitted again. A minimized frame, a window
    // without a path and one still titled as empty keep their title.
    if (kind() == vdl::WK_FILE && frame() && !frame()->isMinimized() && !record_.WindowPath.empty() &&
        frame()->windowTitle() != QLatin1String(core::kEmptyWindowName))
        setTitleText(spec());
}

bool FileWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key sends repeated releases; ignoring them makes one long press of Delete one
        // command, not many.
        if (key->isAutoRepeat()) return false;
        if (key->key() == Qt::Key_Delete) {
            // While a name is edited Delete belongs to the edit field, never to the files.
            if (!container_->isEditing()) postToMain(vdl::CMD_DELETE);
            return true;
        }
        // During an edit Escape falls through to the base class and stops no listing.
        if (key->key() == Qt::Key_Escape && !container_->isEditing()) {
            command(vdl::CMD_ABORT);
            return true;
        }
    }
    return shell::ChildWindow::eventFilter(watched, event);
}

// Queued, so the command runs after the key event has been handled. If this window is destroyed
// first, Qt drops the call; if the main window is gone, the QPointer is null and nothing runs.
void FileWindow::postToMain(int id)
{
    QPointer<shell::MainWindow> main = shell::MainWindow::instance();
    QMetaObject::invokeMethod(this, [main, id] { if (main) main->command(id); }, Qt::QueuedConnection);
}

void FileWindow::onEnter(ui::ItemRecord* record)
{
    if (!record || core::OperationBusy.load() || notReady()) return;
    if (!record->isDirectory()) {
        openWithDesktop(record->fullPath());
        return;
    }
    // The listing that follows may free the record: open from a copy.
    ui::ItemRecord entry;
    entry.setFullPath(record->fullPath());  // "<UP_DIR>" is dir/.., resolved to the parent
    entry.Attributes = record->Attributes;
    entry.Icon = record->Icon;
    entry.Container = record->Container;
    if (OpenFileWindow(this, entry)) MarkOpenDirectoriesInTrees();
}

void FileWindow::openWithDesktop(const std::string& path)
{
    // The opener may wait for the program it starts, so its failure arrives later, if at all.
    const QPointer<FileWindow> self(this);
    // The callback holds the window through a QPointer: if the window has closed by the time the
    // failure arrives, the message box gets a null owner instead of a dangling one.
    platform::OpenWithDesktopOpener(ui::UrlFromLocalPath(path).toEncoded().toStdString(), qApp,
                                    [self](const std::string& reason) {
        const shell::DirectMessage& message = shell::msg::ObjectDataError;
        ui::MessageBox::show(self, QString::fromLatin1(message.text) + "\n\n" + QString::fromStdString(reason),
                             QString::fromLatin1(message.title), message.buttons, message.icon);
    });
}

void FileWindow::onEmphasisChanged(ui::ItemRecord* record, uint32_t bits)
{
    // Acts only on a directory that has just become selected. Taking the selection away fails the
    // last test, so a signal from setEmphasis() below does not start this again. While the frozen
    // flag is set every directory loses its selection, not just the up entry; files keep theirs.
    if (!(bits & ui::Emphasis::Selected) || !record->isDirectory() || !record->has(ui::Emphasis::Selected)) return;
    // The up entry never stays selected; it keeps the cursor so Enter still opens the parent.
    if (record->isUpDir() || core::SelectionStatusFrozen.load())
        container_->setEmphasis(record, ui::Emphasis::Selected, false);
}

// Removing leaves a gap and adding fills the first gap. With 0, 1, 2, 3 shown, removing 1 leaves a
// hole at the second position, and adding 5 gives 0, 5, 2, 3. Adding to a full layout or removing
// a column not shown changes nothing.
void FileWindow::changeColumn(int id, bool add)
{
    auto& layout = record_.ColumnLayout;
    auto* end = layout.begin() + kFileWindowColumns;
    if (add) {
        // A column shown already is not shown twice.
        if (std::find(layout.begin(), end, id) != end) return;
        auto* empty = std::find(layout.begin(), end, kEmptyColumn);
        if (empty == end) return;
        *empty = uint16_t(id);
    } else {
        auto* at = std::find(layout.begin(), end, id);
        if (at == end) return;
        *at = kEmptyColumn;
    }
    RemoveDetailColumns(container_);
    BuildDetailColumns(container_);
    // Icons are loaded only while listing.
    if (id == kIconColumn)
        QMetaObject::invokeMethod(this, [this] { PostListDirectory(this, spec()); }, Qt::QueuedConnection);
    else
        container_->invalidate();
}

void FileWindow::goToDirectory(const std::vector<ui::ItemRecord*>& chain)
{
    // Only the first item counts, even if the chain spans several directories, as find results
    // can.
    if (chain.empty()) return;
    // The directory holding the first item; without an icon, so it is listed at once.
    ui::ItemRecord entry;
    entry.setFullPath(platform::ParentDirectory(chain.front()->fullPath()));
    entry.Attributes = ui::FileAttr::Directory;
    if (OpenFileWindow(this, entry)) MarkOpenDirectoriesInTrees();
}

// Records in the chain may have been freed since it was collected, so only their addresses are
// compared. The container is walked once to fill the set, and the order of the chain is kept.
std::vector<ui::ItemRecord*> FileWindow::presentRecords(const std::vector<ui::ItemRecord*>& chain) const
{
    if (chain.empty()) return chain;
    std::unordered_set<const ui::ItemRecord*> present;
    for (const ui::ItemRecord* r = container_->firstRecord(); r; r = container_->nextRecord(r)) present.insert(r);
    std::vector<ui::ItemRecord*> out;
    for (ui::ItemRecord* r : chain)
        if (present.count(r)) out.push_back(r);
    return out;
}

QString ContainerDateText(const ui::ContainerDate& date, const platform::NationalSettings& national)
{
    const QString sep = Separator(national.dateSeparator, u'/');
    const QString day = TwoDigits(date.day), month = TwoDigits(date.month), year = TwoDigits(date.year % 100);
    // 22 December 2026 gives 22/12/26 for '1', 26/12/22 for '2' and 12/22/26 for anything else, an
    // empty order included.
    switch (national.dateOrder.empty() ? '0' : national.dateOrder[0]) {
    case '1': return day + sep + month + sep + year;
    case '2': return year + sep + month + sep + day;
    default: return month + sep + day + sep + year;
    }
}

QString ContainerTimeText(const ui::ContainerTime& time, const platform::NationalSettings& national)
{
    const QString sep = Separator(national.timeSeparator, u':');
    return TwoDigits(time.hours) + sep + TwoDigits(time.minutes) + sep + TwoDigits(time.seconds);
}

}  // namespace files
