/*
 * Shows one model of item records through five item views that share a selection model, and keeps
 * the emphasis bits in the records in step with that selection. Just the views of the current mode
 * are bound to the model. A user's change arrives from the selection model, is written into the
 * bits and signalled; a program's change sets the bits first and runs under a quiet counter. After
 * records are removed or filtered, selection, cursor and expanded branches are rebuilt from the
 * bits. Column widths, split bar and grids are derived from font and texts, partly in a queued
 * pass.
 */
#include "ui/Container.h"
#include "platform/UriList.h"
#include "ui/DragImage.h"

#include <QDrag>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <array>
#include <unordered_set>

namespace ui {

namespace {

// The constructor enters each container here and the destructor takes it out, so that
// fromDragRecords can look up an address from a drag payload without following it.
QSet<const Container*>& liveContainers()
{
    static QSet<const Container*> live;
    return live;
}

// Program changes to emphasis are not reported back as user notifications.
struct Quiet {
    // A counter instead of a flag lets these scopes nest: notifications resume when the outermost
    // one ends.
    explicit Quiet(int& counter) : c(counter) { ++c; }
    ~Quiet() { --c; }
    int& c;
};

// A starting width in average characters, before any contents are measured: with an average of 7
// pixels a Size column gets 14 * 7 = 98. The icon column depends on the icon size instead, 24 + 12
// = 36 for instance. fitDetailColumns later widens what turns out too narrow.
int defaultColumnWidth(const ColumnSpec& c, const QFontMetrics& fm, int iconSize)
{
    const int ch = fm.averageCharWidth();
    switch (c.field) {
    case ColumnField::DisplayText: return 28 * ch;
    case ColumnField::Icon: return iconSize + 12;
    case ColumnField::Size:
    case ColumnField::FreeBytes: return 14 * ch;
    case ColumnField::Date: return 11 * ch;
    case ColumnField::Time: return 10 * ch;
    case ColumnField::AttrText: return 7 * ch;
    case ColumnField::FileName: return 16 * ch;
    }
    return 10 * ch;
}

// Icon-view labels: the width of a label line in average characters, and the most lines a
// label may take before its end is elided.
constexpr int kIconLabelChars = 14;
constexpr int kIconLabelLines = 10;
// Rows a details column measures for its width, the visible ones first.
constexpr int kMeasuredRows = 200;

// The frame of the container's source emphasis, drawn like a record's, over the whole area;
// it lets the mouse through to the views.
class SourceFrame : public QWidget {
public:
    // Starts hidden. setSourceEmphasis sizes, shows and raises it, and the container's resizeEvent
    // keeps it as large as the container.
    explicit SourceFrame(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence 2 off
        // the far edges against 1 at the near ones. In a width of 100 the line runs from 1 to 98,
        // which leaves a margin of one pixel on both sides.
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
};

}  // namespace

// The views are created here but show no records until setView at the end binds the details panes.
// stack_ serves as parent of the views and split_ as parent of the panes, so both must be declared
// before them in the class: members are initialised in the order of declaration, not in the order
// of this list.
Container::Container(int id, QWidget* parent)
    : QWidget(parent), id_(id), model_(new ContainerModel(this, this)), selection_(new QItemSelectionModel(model_, this)),
      stack_(new QStackedWidget(this)),
      iconView_(new ContainerListView(this, stack_)), textView_(new ContainerListView(this, stack_)),
      split_(new QSplitter(Qt::Horizontal, stack_)), left_(new DetailsPane(this, split_)),
      right_(new DetailsPane(this, split_)), tree_(new ContainerTreeView(this, stack_))
{
    setObjectName(QString::number(id));
    liveContainers().insert(this);
    model_->setMimeBuilder([this](const std::vector<ItemRecord*>& records) { return mimeDataFor(records); });
    // The icon size starts at the height of a menu bar. It has to be known before the loop below
    // hands it to the views.
    iconSize_ = menuBarHeight();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    sourceFrame_ = new SourceFrame(this);

    iconView_->setViewMode(QListView::IconMode);
    iconView_->setMovement(QListView::Static);
    // Labels wrap to show the whole name; only a name beyond the label's lines loses its end.
    iconView_->setWordWrap(true);
    iconView_->setTextElideMode(Qt::ElideRight);
    textView_->setViewMode(QListView::ListMode);
    textView_->setFlow(QListView::TopToBottom);
    textView_->setTextElideMode(Qt::ElideMiddle);
    for (QListView* v : {iconView_, textView_}) {
        v->setUniformItemSizes(true);  // without it a 100,000-item layout takes half a second
        v->setWrapping(true);
        v->setResizeMode(QListView::Adjust);
        // A static list view turns dragging and dropping off; the container drags and takes
        // drops in every view.
        v->setDragEnabled(true);
        v->viewport()->setAcceptDrops(true);
        stack_->addWidget(v);
    }
    for (DetailsPane* v : {left_, right_}) {
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->header()->setSectionsMovable(false);
        v->header()->setDefaultAlignment(Qt::AlignCenter);
        // Caps the rows that sizeHintForColumn looks at, so fitting the columns of a long listing
        // does not grow with its length.
        v->header()->setResizeContentsPrecision(kMeasuredRows);
    }
    // Columns are as wide as their contents; only the name takes the spare width
    // (fillLeftPane), so a short column keeps its text under its title.
    left_->header()->setStretchLastSection(false);
    right_->header()->setStretchLastSection(false);
    left_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The two panes scroll as one list. The mutual connection comes to rest by itself, because a
    // scroll bar does not signal when it is set to the value it already has.
    connect(left_->verticalScrollBar(), &QScrollBar::valueChanged, right_->verticalScrollBar(), &QScrollBar::setValue);
    connect(right_->verticalScrollBar(), &QScrollBar::valueChanged, left_->verticalScrollBar(), &QScrollBar::setValue);
    split_->addWidget(left_);
    split_->addWidget(right_);
    split_->setChildrenCollapsible(false);
    // A bar moved by hand stays where the user put it and stops following the names. setSizes in
    // applySplit does not raise this signal, so the container's own placing does not switch the
    // following off.
    connect(split_, &QSplitter::splitterMoved, this, [this](int pos, int) {
        splitBarPosition_ = pos;
        splitFollowsNames_ = false;
        fillLeftPane();
    });
    stack_->addWidget(split_);
    tree_->setHeaderHidden(true);
    tree_->setExpandsOnDoubleClick(false);
    stack_->addWidget(tree_);
    // The expanded flag in the record is updated here for every change in the tree, including
    // those that setExpanded asks for. While restoreViewState opens branches again from these
    // flags, restoring_ holds the notification back, since nothing has changed for the listeners.
    connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        ItemRecord* r = ContainerModel::recordAt(i);
        if (!r) return;
        ContainerModel::setExpandedFlag(*r, true);
        if (!restoring_) emit expanded(r);
    });
    connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        ItemRecord* r = ContainerModel::recordAt(i);
        if (!r) return;
        ContainerModel::setExpandedFlag(*r, false);
        if (!restoring_) emit collapsed(r);
    });

    for (QAbstractItemView* v : allViews()) {
        auto* delegate = new ContainerDelegate(v);
        // The first handler notes which record, column and editor are in use as editing starts;
        // editRecord reads editing_ afterwards to learn whether an editor really opened. The
        // second one takes the finished text.
        delegate->setEditHandlers(
            [this](const QModelIndex& i, QWidget* editor) {
                editing_ = ContainerModel::recordAt(i);
                editingColumn_ = i.column();
                editor_ = editor;
                if (editing_) emit beginEdit(editing_);
            },
            [this](const QModelIndex& i, const QString& text) { commitEdit(i, text); });
        connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor) { onEditorClosed(editor); });
        delegates_.push_back(delegate);
        v->setItemDelegate(delegate);
        v->setIconSize(QSize(iconSize_, iconSize_));
        v->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    // The tree measures one row and uses its height for the rest, so rows of the tree must not
    // differ in height.
    tree_->setUniformRowHeights(true);

    connect(selection_, &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // Lost selections are written and reported before gained ones, each record on its
                // own, and selectionSettled follows once for the whole change. A listener that
                // needs the complete selection should wait for that last signal.
                syncSelection(deselected, false);
                syncSelection(selected, true);
                if (!quiet_) emit selectionSettled();
            });
    connect(selection_, &QItemSelectionModel::currentChanged, this, &Container::onCurrentChanged);

    // Comes last, because it binds the views and measures through the delegates, headers and
    // connections set up above.
    setView(View::Details);
}

Container::~Container()
{
    liveContainers().remove(this);
    // Cleared before the views are destroyed: an editor that closes on the way down then finds no
    // edit in progress in onEditorClosed, and no endEdit is emitted from a half-destroyed
    // container.
    editing_ = nullptr;
    cursored_ = nullptr;
    delete stack_;  // views go before the model they show
    stack_ = nullptr;
}

std::array<QAbstractItemView*, 5> Container::allViews() const
{
    return {iconView_, textView_, left_, right_, tree_};
}

// Measured once on a temporary menu bar with a single entry and kept for the life of the process,
// so a later change of style or font does not alter it. It creates a widget and therefore needs a
// running QApplication. Drag images use the same size.
int Container::menuBarHeight()
{
    static const int height = [] {
        QMenuBar bar;
        bar.addMenu(QStringLiteral("File"));
        return bar.sizeHint().height();
    }();
    return height;
}

// ---- records ----

void Container::insertRecords(std::vector<std::unique_ptr<ItemRecord>> records, ItemRecord* parent, Position where)
{
    insert(std::move(records), parent, where, false);
}

// Takes a batch that was prepared under the order numbered orderGeneration. If the model's order
// has moved on since, from 4 to 5 for example, insertPrepared is told so by a false last argument.
void Container::insertOrderedRecords(std::vector<std::unique_ptr<ItemRecord>> records, uint64_t orderGeneration,
                                     ContainerModel::PreparedBatch prepared)
{
    // Has to read the records before they are moved into the model. The address it keeps for the
    // widest text stays valid, since moving a unique_ptr does not move the record.
    noteShownTexts(records);
    {
        Quiet q(quiet_);
        model_->insertPrepared(std::move(records), std::move(prepared), orderGeneration == model_->orderGeneration());
    }
    updateGrids();
    scheduleColumnFit();
}

// The common path of insertions that were not prepared beforehand. With a parent from another
// container nothing is inserted, and the records are destroyed together with the vector. The grids
// are adapted at once, the columns in a queued pass.
void Container::insert(std::vector<std::unique_ptr<ItemRecord>> records, ItemRecord* parent, Position where, bool ordered)
{
    if (parent && parent->Container != this) return;
    noteShownTexts(records);
    {
        Quiet q(quiet_);
        model_->insert(std::move(records), parent, where, ordered);
    }
    updateGrids();
    scheduleColumnFit();
}

ItemRecord* Container::insertRecord(std::unique_ptr<ItemRecord> record, ItemRecord* parent, Position where)
{
    ItemRecord* r = record.get();
    std::vector<std::unique_ptr<ItemRecord>> one;
    one.push_back(std::move(record));
    insertRecords(std::move(one), parent, where);
    return r && r->Container == this ? r : nullptr;
}

// Must run before the model frees the records, because it follows the parent links. A removed
// record takes its subtree along, so each ancestor is tested too: with the cursor on C in A/B/C,
// removing A is found after testing C and B. An edit in progress on such a record is dropped
// without an endEdit.
void Container::forgetIfRemoved(const std::function<bool(const ItemRecord*)>& removed)
{
    const auto goes = [&](const ItemRecord* record) {
        for (const ItemRecord* r = record; r; r = r->ParentRecord)
            if (removed(r)) return true;
        return false;
    };
    if (editing_ && goes(editing_)) editing_ = nullptr;
    if (cursored_ && goes(cursored_)) cursored_ = nullptr;
}

// Keeps cursored_ and the Cursored bit together, so that at most one record carries the bit;
// firstWith answers from cursored_ on that ground. The selection model is not touched here, its
// current index is the caller's business.
void Container::moveCursorTo(ItemRecord* record)
{
    if (cursored_ && cursored_ != record) cursored_->Attr &= ~Emphasis::Cursored;
    if (record) record->Attr |= Emphasis::Cursored;
    cursored_ = record;
}

void Container::removeRecord(ItemRecord* record) { removeRecords({record}); }

void Container::removeRecords(const std::vector<ItemRecord*>& records)
{
    const std::unordered_set<const ItemRecord*> doomed(records.begin(), records.end());
    forgetIfRemoved([&](const ItemRecord* r) { return doomed.count(r) != 0; });
    // The width of the removed text no longer counts, so the next fit measures the remaining
    // records again. Until widestShownText resets it, widestText_ still holds the old address and
    // may be compared but not followed.
    if (widestText_ && doomed.count(widestText_)) {
        widestStale_ = true;
        scheduleColumnFit();
    }
    const size_t before = model_->totalCount();
    {
        Quiet q(quiet_);
        model_->remove(records);
    }
    // An unchanged count means that the model removed nothing, and the walk over all records to
    // rebuild the selection can be spared.
    if (model_->totalCount() != before) restoreViewState();
    // The edit may have been on a record that stays, but whose editor the view let go of during
    // the removal.
    endLostEdit();
}

// Everything that points into the records is dropped before the model frees them. An edit in
// progress ends silently, without an endEdit.
void Container::clear()
{
    editing_ = nullptr;
    cursored_ = nullptr;
    widestText_ = nullptr;
    widestTextWidth_ = 0;
    widestStale_ = false;
    Quiet q(quiet_);
    model_->clear();
}

void Container::clearChildren(ItemRecord* parent)
{
    // Matches the direct children; deeper descendants are caught because forgetIfRemoved climbs
    // from the record to its ancestors. A null parent matches the top level and with it the whole
    // container.
    forgetIfRemoved([&](const ItemRecord* r) { return r->ParentRecord == parent; });
    // Whether the widest text lies below this parent is not looked up, it is simply measured again
    // at the next fit.
    if (widestText_) widestStale_ = true;
    Quiet q(quiet_);
    model_->clearChildren(parent);
}

std::vector<ItemRecord*> Container::childrenOf(const ItemRecord* parent) const
{
    std::vector<ItemRecord*> out;
    const auto& level = model_->siblings(parent);
    out.reserve(level.size());
    for (const auto& r : level) out.push_back(r.get());
    return out;
}

std::vector<ItemRecord*> Container::records() const { return childrenOf(nullptr); }

// The cursor is answered without a walk, but just when it is the single bit asked for. Other bits
// are searched in model order, and the walk includes records that are filtered out, so callers
// that want the shown ones must test Filtered themselves.
ItemRecord* Container::firstWith(uint32_t bits) const
{
    if (bits == Emphasis::Cursored) return cursored_;
    for (ItemRecord* r = model_->first(); r; r = model_->next(r))
        if (r->has(bits)) return r;
    return nullptr;
}

ItemRecord* Container::nextWith(const ItemRecord* after, uint32_t bits) const
{
    for (ItemRecord* r = model_->next(after); r; r = model_->next(r))
        if (r->has(bits)) return r;
    return nullptr;
}

// ---- order and visibility ----

void Container::setComparator(Comparator comparator, LevelOrder keyed)
{
    model_->setComparator(std::move(comparator), std::move(keyed));
}

void Container::sort(const Comparator& comparator)
{
    Quiet q(quiet_);
    model_->sort(comparator);
}

void Container::sortKeyed(const LevelOrder& order)
{
    Quiet q(quiet_);
    model_->sort(order);
}

void Container::setFilter(Filter filter)
{
    {
        Quiet q(quiet_);
        model_->setFilter(std::move(filter));
    }
    // Other rows are shown now, so selection, cursor and branches are built again from the bits in
    // the records. An edit whose editor went away with its row is then reported as not accepted.
    restoreViewState();
    endLostEdit();
}

void Container::refilter()
{
    {
        Quiet q(quiet_);
        model_->refilter();
    }
    restoreViewState();
    endLostEdit();
}

// For records whose data changed: a text may have become longer, so besides the repaint the grids
// and columns are measured again. setEmphasis uses the model's invalidate directly, since painted
// bits change no sizes.
void Container::invalidate(const ItemRecord* record)
{
    model_->invalidate(record);
    updateGrids();
    scheduleColumnFit();
}

// ---- emphasis ----

void Container::setEmphasis(ItemRecord* record, uint32_t bits, bool on)
{
    if (!record || record->Container != this) return;
    Quiet q(quiet_);
    // Comes before the index is looked up, because filtering can take away the record's row or
    // bring it back. Without a valid index the code below changes the bits in the record and
    // leaves the selection model alone.
    if (bits & Emphasis::Filtered) model_->setFiltered(record, on);
    const QModelIndex index = model_->indexOf(record);
    if (bits & Emphasis::Selected) {
        if (on) record->Attr |= Emphasis::Selected; else record->Attr &= ~Emphasis::Selected;
        if (index.isValid()) {
            if (on && selectionStyle_ == SelectionStyle::Single) {
                // ClearAndSelect below reaches the records that the selection model holds. This
                // walk also takes the bit from selected records without a row, which would
                // otherwise come back as a second selection once they are shown again.
                for (ItemRecord* r = firstWith(Emphasis::Selected); r; r = nextWith(r, Emphasis::Selected))
                    if (r != record) r->Attr &= ~Emphasis::Selected;
            }
            const auto mode = on ? (selectionStyle_ == SelectionStyle::Single ? QItemSelectionModel::ClearAndSelect
                                                                               : QItemSelectionModel::Select)
                                 : QItemSelectionModel::Deselect;
            // The record's bit is set already, so syncSelection finds nothing to do for it when
            // the selection model reports this change.
            selection_->select(index, mode | QItemSelectionModel::Rows);
        }
    }
    if (bits & Emphasis::Cursored) {
        if (on) {
            moveCursorTo(record);
            // The cursor bits were moved first, so onCurrentChanged finds the old record without
            // the bit and the new one with it, and does nothing. NoUpdate keeps the selection as
            // it is.
            if (index.isValid()) selection_->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        } else {
            if (record == cursored_) moveCursorTo(nullptr);
            record->Attr &= ~Emphasis::Cursored;
            if (index.isValid() && selection_->currentIndex().internalPointer() == record) selection_->clearCurrentIndex();
        }
    }
    // The selection model knows nothing of these three bits. They are kept in the record and shown
    // by repainting it.
    const uint32_t painted = bits & (Emphasis::InUse | Emphasis::Source | Emphasis::ReadOnlyText);
    if (painted) {
        if (on) record->Attr |= painted; else record->Attr &= ~painted;
        model_->invalidate(record);
    }
}

// An empty filter matches every record, but records that are filtered out are not selected and
// lose the bit unless keepOthers is set. The bits are settled for all records first and then
// turned into one selection, which spares a change of the selection model per record.
void Container::selectWhere(const Filter& which, bool keepOthers)
{
    for (ItemRecord* r = model_->first(); r; r = model_->next(r)) {
        if (!(r->Attr & Emphasis::Filtered) && (!which || which(*r)))
            r->Attr |= Emphasis::Selected;
        else if (!keepOthers)
            r->Attr &= ~Emphasis::Selected;
    }
    Quiet q(quiet_);
    applySelectionFromBits();
}

void Container::selectAll() { selectWhere({}); }

void Container::deselectAll()
{
    // Clearing the selection alone would leave the bit on records that have no row and are
    // therefore unknown to the selection model.
    for (ItemRecord* r = model_->first(); r; r = model_->next(r)) r->Attr &= ~Emphasis::Selected;
    Quiet q(quiet_);
    selection_->clearSelection();
}

void Container::setSourceEmphasis(bool on)
{
    sourceEmphasis_ = on;
    sourceFrame_->setGeometry(rect());
    sourceFrame_->setVisible(on);
    if (on) sourceFrame_->raise();
}

void Container::setSelectionStyle(SelectionStyle style)
{
    selectionStyle_ = style;
    const auto mode = style == SelectionStyle::Extended   ? QAbstractItemView::ExtendedSelection
                      : style == SelectionStyle::Multiple ? QAbstractItemView::MultiSelection
                                                          : QAbstractItemView::SingleSelection;
    for (QAbstractItemView* v : allViews())
        v->setSelectionMode(mode);
}

void Container::syncSelection(const QItemSelection& ranges, bool selected)
{
    // Column 0 is part of every selection (rows in the details view, items in the others), so
    // its state is the record's selected bit.
    for (const QItemSelectionRange& range : ranges) {
        if (range.left() != 0) continue;
        for (int row = range.top(); row <= range.bottom(); ++row) {
            ItemRecord* r = ContainerModel::recordAt(model_->index(row, 0, range.parent()));
            // A record whose bit already agrees is neither changed nor reported. This is what
            // keeps changes quiet whose bits the program has set beforehand.
            if (!r || bool(r->Attr & Emphasis::Selected) == selected) continue;
            if (selected) r->Attr |= Emphasis::Selected; else r->Attr &= ~Emphasis::Selected;
            if (!quiet_) emit emphasisChanged(r, Emphasis::Selected);
        }
    }
}

// Takes the bit from the previous record, then gives it to the current one: when the user moves
// from A to B, the listeners hear of A first and of B second. An invalid index, as when there is
// no current item, leaves its half of the work undone.
void Container::onCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (ItemRecord* p = ContainerModel::recordAt(previous); p && (p->Attr & Emphasis::Cursored)) {
        if (p == cursored_) moveCursorTo(nullptr);
        p->Attr &= ~Emphasis::Cursored;
        if (!quiet_) emit emphasisChanged(p, Emphasis::Cursored);
    }
    if (ItemRecord* c = ContainerModel::recordAt(current); c && !(c->Attr & Emphasis::Cursored)) {
        // Only one record is cursored: one the view did not know of loses it.
        if (ItemRecord* other = cursored_) {
            moveCursorTo(nullptr);
            if (!quiet_) emit emphasisChanged(other, Emphasis::Cursored);
        }
        moveCursorTo(c);
        if (!quiet_) emit emphasisChanged(c, Emphasis::Cursored);
    }
}

// Builds the selection of the views from the Selected bits. With rows 2, 3, 4 and 7 selected it
// makes the two ranges 2 to 4 and 7 to 7. Both callers hold a Quiet, since clearing and selecting
// pass through selectionChanged.
void Container::applySelectionFromBits()
{
    QItemSelection selection;
    const int lastColumn = model_->columnCount() - 1;
    // One range per run of selected neighbours: selecting everything is a single range.
    const ItemRecord* runParent = nullptr;
    QModelIndex runFirst, runLast;
    const auto flush = [&] {
        if (runFirst.isValid()) selection.append(QItemSelectionRange(runFirst, runLast.siblingAtColumn(lastColumn)));
        runFirst = runLast = QModelIndex();
    };
    for (ItemRecord* r = model_->first(); r; r = model_->next(r)) {
        // A selected record without a row is passed over without ending the run, because the rows
        // shown around it are still neighbours.
        const QModelIndex i = (r->Attr & Emphasis::Selected) ? model_->indexOf(r) : QModelIndex();
        if (!i.isValid()) continue;
        // A change of parent ends the run even if the row numbers happen to continue, as a
        // selection range lies under a single parent.
        if (runFirst.isValid() && (r->ParentRecord != runParent || i.row() != runLast.row() + 1)) flush();
        if (!runFirst.isValid()) {
            runFirst = i;
            runParent = r->ParentRecord;
        }
        runLast = i;
    }
    flush();
    // The ranges span whole rows already: asking Qt to widen them to rows would merge them one
    // by one, and replacing one scattered selection by another compares every old range with
    // every new one. Both cost the square of the ranges; clearing first and selecting into
    // the empty selection costs their number.
    if (!selection.isEmpty() && selection_->hasSelection()) selection_->clearSelection();
    // The clearSelection above has made syncSelection take the bits off the records it held; this
    // call puts them back through the same path. That works because the ranges were collected
    // before. An empty selection skips the step above and clears the old one here.
    selection_->select(selection, QItemSelectionModel::ClearAndSelect);
}

void Container::restoreViewState()
{
    Quiet q(quiet_);
    applySelectionFromBits();
    // Set after the selection and with NoUpdate, so that the cursor does not disturb the selection
    // just made. A cursored record without a row keeps its bit.
    if (ItemRecord* c = firstWith(Emphasis::Cursored); c && model_->indexOf(c).isValid())
        selection_->setCurrentIndex(model_->indexOf(c), QItemSelectionModel::NoUpdate);
    // The other views have no branches to open; the flags wait in the records until the tree is
    // bound again.
    if (tree_->model() != model_) return;
    restoring_ = true;
    for (ItemRecord* r = model_->first(); r; r = model_->next(r))
        if (ContainerModel::isExpandedFlag(*r) && r->hasChildren()) {
            const QModelIndex i = model_->indexOf(r);
            if (i.isValid()) tree_->expand(i);
        }
    restoring_ = false;
}

// ---- views ----

QAbstractItemView* Container::currentView() const
{
    switch (view_) {
    case View::Icon: return iconView_;
    case View::Text: return textView_;
    case View::Details: return left_;
    case View::Tree: return tree_;
    }
    return left_;
}

// Does nothing when the view is already in the wanted state, so a repeated setView does not make
// it start over. setModel gives a view a new selection model of its own; the shared one replaces
// it, and the new one is deleted here because the view does not do that.
void Container::bind(QAbstractItemView* view, bool on)
{
    if ((view->model() == model_) == on) return;
    view->setModel(on ? model_ : nullptr);
    QItemSelectionModel* made = view->selectionModel();
    if (on) {
        view->setSelectionModel(selection_);
        if (made && made != selection_) delete made;
    }
}

// The model takes its shape for the mode before the new views get it, so they lay it out once.
// Columns can be hidden and sized only after the panes are bound, and the selection is rebuilt
// last, when the rows are final.
void Container::bindViews()
{
    // Only the shown views follow the model: hidden ones would lay out every change for nothing.
    model_->setDecorated(view_ == View::Icon || (view_ == View::Tree && treeIcons_));
    model_->setFlat(view_ != View::Tree);
    bind(iconView_, view_ == View::Icon);
    bind(textView_, view_ == View::Text);
    bind(left_, view_ == View::Details);
    bind(right_, view_ == View::Details);
    bind(tree_, view_ == View::Tree);
    QWidget* shown = view_ == View::Details ? static_cast<QWidget*>(split_) : currentView();
    stack_->setCurrentWidget(shown);
    if (view_ == View::Details) applyDetailColumns();
    for (QAbstractItemView* v : allViews())
        if (v->model() == model_) v->viewport()->update();
    updateGrids();
    restoreViewState();
    endLostEdit();
}

// Keeps the attributes and acts on the titles alone. The view bits are just stored here: setView
// writes them to match the view, and applySettings reads them to choose one.
void Container::setViewAttributes(uint32_t attributes)
{
    windowAttributes_ = attributes;
    const bool titles = attributes & CnrAttr::CA_DETAILSVIEWTITLES;
    left_->setHeaderHidden(!titles);
    right_->setHeaderHidden(!titles);
}

void Container::setView(View view, bool treeIcons)
{
    // Asked before view_ changes, because currentView depends on it. Switching hides the old view
    // and would lose its focus, so the new view receives it at the end.
    const bool hadFocus = currentView()->hasFocus();
    view_ = view;
    treeIcons_ = view == View::Tree && treeIcons;
    uint32_t bits = 0;
    switch (view) {
    case View::Icon: bits = CnrAttr::CV_ICON; break;
    case View::Text: bits = CnrAttr::CV_TEXT | CnrAttr::CV_FLOW; break;
    case View::Details: bits = CnrAttr::CV_DETAIL; break;
    case View::Tree: bits = CnrAttr::CV_TREE | (treeIcons ? CnrAttr::CV_ICON : CnrAttr::CV_TEXT); break;
    }
    // Replaces the view bits and keeps the rest. A tree with icons becomes CV_TREE and CV_ICON,
    // for instance; the wish for tree icons has no effect in the other views.
    setViewAttributes((windowAttributes_ & ~CnrAttr::ViewBits) | bits);
    bindViews();
    if (hadFocus) currentView()->setFocus();
}

void Container::setDetailsTitles(bool shown)
{
    setViewAttributes(shown ? windowAttributes_ | CnrAttr::CA_DETAILSVIEWTITLES
                            : windowAttributes_ & ~CnrAttr::CA_DETAILSVIEWTITLES);
}

void Container::setIconSize(int pixels)
{
    iconSize_ = std::max(1, pixels);
    for (QAbstractItemView* v : allViews())
        v->setIconSize(QSize(iconSize_, iconSize_));
    updateGrids();
}

// Fixes the bar at this place, so it no longer follows the names. A negative value leaves the
// splitter as it is, because applySplit returns on it.
void Container::setSplitBarPosition(int pixels)
{
    splitBarPosition_ = pixels;
    splitFollowsNames_ = false;
    applySplit();
}

// Gives a starting place instead of a fixed one: the bar moves right of it when the names need
// more room, and stays there at the least.
void Container::setDefaultSplitBarPosition(int pixels)
{
    splitBarPosition_ = pixels;
    splitFollowsNames_ = true;
    applySplit();
}

// A followed position is worked out anew on each call, so settings() reports the place the bar
// takes now and not the stored start. The left side needs its frame, the name column and the
// visible columns before it; FollowingSplitPosition weighs that against the needs of the right
// pane.
int Container::splitBarPosition() const
{
    if (!splitFollowsNames_ || splitBarPosition_ < 0) return splitBarPosition_;
    const int last = lastLeftModelColumn();
    int needed = 2 * left_->frameWidth() + nameWidth_;
    for (int c = 1; c < last; ++c)
        if (!left_->isColumnHidden(c)) needed += left_->columnWidth(c);
    // The right pane keeps room for its own columns.
    int right = 2 * right_->frameWidth() + right_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, right_);
    for (int c = last + 1; c < model_->columnCount(); ++c)
        if (!right_->isColumnHidden(c)) right += right_->columnWidth(c);
    return FollowingSplitPosition(splitBarPosition_, needed, split_->width() - split_->handleWidth(), right, showsPaths_);
}

// Switching on marks the widest text as stale, since the records already present were not measured
// while it was off. Switching off just forgets it.
void Container::setShowsPaths(bool on)
{
    showsPaths_ = on;
    widestText_ = nullptr;
    widestTextWidth_ = 0;
    widestStale_ = on;
    scheduleColumnFit();
}

namespace {

// A bound on how wide a text can be in one font, summed from each character's own advance
// (the Latin-1 ones kept in a table, the others taken at the font's widest). Kerning and
// ligatures only narrow the shaped text, so a text whose bound is not above the widest one
// (within a pixel of rounding) needs no shaping: paths of one length in one directory, which
// a search finds by the thousand, are passed over at the cost of a sum.
class TextWidthBound {
public:
    explicit TextWidthBound(const QFont& font) : metrics_(font), widest_(metrics_.maxWidth())
    {
        // Advances are measured on first use, and -1 marks those still to be measured.
        advances_.fill(-1);
    }
    // True means that the text cannot beat the width; false means that it must be shaped to find
    // out. The sum stops at the first excess: against a width of 100, characters of 9 pixels give
    // 99 after eleven and 108 after twelve, where it returns false.
    bool within(const QString& text, int width)
    {
        qreal bound = 0;
        for (const QChar c : text) {
            const ushort code = c.unicode();
            if (code >= advances_.size()) {
                // A character made of two code units counts twice here, which merely raises the
                // bound.
                bound += widest_;
            } else {
                if (advances_[code] < 0) advances_[code] = metrics_.horizontalAdvance(c);
                bound += advances_[code];
            }
            if (bound > width + 1) return false;
        }
        return true;
    }

private:
    const QFontMetricsF metrics_;
    const qreal widest_;
    std::array<qreal, 256> advances_;
};

}  // namespace

// Keeps the widest text up to date as batches arrive, so an insertion costs a look at the new
// records and not at all of them. The width can only grow here; when its record goes, widestStale_
// asks widestShownText for a full pass.
void Container::noteShownTexts(const std::vector<std::unique_ptr<ItemRecord>>& records)
{
    if (!showsPaths_) return;
    const QFontMetrics metrics(left_->font());
    TextWidthBound bound(left_->font());
    for (const std::unique_ptr<ItemRecord>& r : records) {
        const QString text = r->displayText();
        // Most texts are passed over without shaping them.
        if (bound.within(text, widestTextWidth_)) continue;
        if (const int width = metrics.horizontalAdvance(text); width > widestTextWidth_) {
            widestTextWidth_ = width;
            widestText_ = r.get();
        }
    }
}

// Walks all records only when the tracked text has become stale. The view then measures the cell
// of that one record, so the result includes the delegate's margins. It is 0 when there is no such
// row, which the caller's maximum ignores.
int Container::widestShownText(int column)
{
    if (widestStale_) {
        widestStale_ = false;
        widestText_ = nullptr;
        widestTextWidth_ = 0;
        const QFontMetrics metrics(left_->font());
        TextWidthBound bound(left_->font());
        for (const ItemRecord* r = model_->first(); r; r = model_->next(r)) {
            const QString text = r->displayText();
            if (bound.within(text, widestTextWidth_)) continue;
            if (const int width = metrics.horizontalAdvance(text); width > widestTextWidth_) {
                widestTextWidth_ = width;
                widestText_ = r;
            }
        }
    }
    const QModelIndex index = model_->indexOf(widestText_, column);
    return index.isValid() ? left_->sizeHintForIndex(index).width() : 0;
}

// Returns early while there is nothing to place: no position chosen, a splitter without a width
// yet, or a hidden right pane. isVisibleTo also works before the window is shown. At a width of
// 600 with a handle of 5, position 400 leaves 195 for the right pane.
void Container::applySplit()
{
    const int position = splitBarPosition();
    if (position < 0 || split_->width() <= 0 || !right_->isVisibleTo(split_)) return;
    const int rest = std::max(1, split_->width() - position - split_->handleWidth());
    split_->setSizes({position, rest});
    fillLeftPane();
}

void Container::setLineSpacing(int pixels)
{
    lineSpacing_ = std::max(0, pixels);
    for (ContainerDelegate* d : delegates_) {
        d->setLineSpacing(lineSpacing_);
        announceSizeHint(d);
    }
    updateGrids();
}

void Container::announceSizeHint(ContainerDelegate* delegate)
{
    // A view without the model lays itself out when it gets it; an empty one has no rows.
    const auto* view = qobject_cast<const QAbstractItemView*>(delegate->parent());
    // The view lays out every row again on this signal, so naming one is enough, and row 0 exists
    // whenever there are any.
    const QModelIndex first = model_->index(0, 0);
    if (view && view->model() == model_ && first.isValid()) emit delegate->sizeHintChanged(first);
}

int Container::lineSpacing() const { return lineSpacing_; }

void Container::setColumns(std::vector<ColumnSpec> columns, int lastLeftColumn)
{
    // The index counts the given columns from 0 and is limited to them: of three columns 5 becomes
    // 2, and without columns it is 0. This must be done before the vector is moved into the model.
    lastLeftColumn_ = std::clamp(lastLeftColumn, 0, std::max(0, int(columns.size()) - 1));
    {
        Quiet q(quiet_);
        model_->setColumns(std::move(columns));
    }
    updateDetailRowHeight();
    const QFontMetrics fm(font());
    for (DetailsPane* v : {left_, right_})
        for (size_t c = 0; c < model_->columns().size(); ++c)
            if (v->model() == model_) v->setColumnWidth(int(c) + 1, defaultColumnWidth(model_->columns()[c], fm, iconSize_));
    if (view_ == View::Details) applyDetailColumns();
    restoreViewState();
    endLostEdit();
}

// Column 0 of the model is the plain record, and column specification n is model column n + 1.
// With four specifications and lastLeftColumn_ 1, the left pane shows columns 1 and 2 and the
// right pane 3 and 4. Without specifications the left pane shows column 0 alone.
void Container::applyDetailColumns()
{
    const int count = model_->columnCount();
    const int lastLeft = count > 1 ? lastLeftColumn_ + 1 : 0;  // model column of the last left-pane column
    const QFontMetrics fm(font());
    for (int c = 0; c < count; ++c) {
        left_->setColumnHidden(c, count > 1 && (c == 0 || c > lastLeft));
        right_->setColumnHidden(c, c <= lastLeft);
        if (c > 0) {
            const int w = defaultColumnWidth(model_->columns()[size_t(c - 1)], fm, iconSize_);
            if (left_->columnWidth(c) <= 0) left_->setColumnWidth(c, w);
            if (right_->columnWidth(c) <= 0) right_->setColumnWidth(c, w);
        }
    }
    const bool rightPane = count - 1 > lastLeft;
    right_->setVisible(rightPane);
    // The right pane carries the scroll bar for both. When it is hidden, the left one needs its
    // own again.
    left_->setVerticalScrollBarPolicy(rightPane ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    fitDetailColumns();
    // Needed for a bar at a fixed position: fitDetailColumns applies the split itself only when
    // the bar follows the names.
    applySplit();
}

int Container::lastLeftModelColumn() const
{
    return model_->columnCount() > 1 ? lastLeftColumn_ + 1 : 0;
}

bool Container::isNameColumn(int modelColumn) const
{
    return modelColumn > 0 && size_t(modelColumn) <= model_->columns().size() &&
           model_->columns()[size_t(modelColumn - 1)].field == ColumnField::DisplayText;
}

void Container::scheduleColumnFit()
{
    // After the views have laid the new rows out, once for a burst of changes: measuring in
    // the middle of an insertion would lay out every row there and then.
    if (fitPending_) return;
    fitPending_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // Reset before the fit, so that a change arriving during it can queue another pass. The
        // call is bound to this object, and Qt drops it if the container is destroyed first.
        fitPending_ = false;
        fitDetailColumns();
    }, Qt::QueuedConnection);
}

// Columns grow here but do not shrink, so they do not jump while a listing fills: contents of 80
// under a title of 95 need 95, and a column of 110 stays as it is. The name column at the end of
// the left pane is just recorded in nameWidth_, as its width also depends on the spare room.
void Container::fitDetailColumns()
{
    if (view_ != View::Details) return;
    const int count = model_->columnCount();
    const int lastLeft = lastLeftModelColumn();
    for (DetailsPane* pane : {left_, right_}) {
        if (pane->model() != model_ || !pane->isVisibleTo(this)) continue;
        for (int c = 1; c < count; ++c) {
            if (pane->isColumnHidden(c)) continue;
            // The view measures a bounded number of rows around the visible ones.
            const int contents = static_cast<const QAbstractItemView*>(pane)->sizeHintForColumn(c);
            const int needed = std::max(contents, pane->header()->sectionSizeHint(c));
            if (pane == left_ && c == lastLeft && isNameColumn(c)) {
                nameWidth_ = showsPaths_ ? std::max(needed, widestShownText(c)) : needed;
                continue;
            }
            if (pane->columnWidth(c) < needed) pane->setColumnWidth(c, needed);
        }
    }
    if (splitFollowsNames_)
        applySplit();
    else
        fillLeftPane();
}

// Gives the name column what the others leave, but not less than the names need. In a viewport of
// 400 with 120 for the others, 280 are spare: names of 200 get 280, names of 350 get 350 and the
// pane scrolls sideways. A last column that is not the name keeps its width.
void Container::fillLeftPane()
{
    const int last = lastLeftModelColumn();
    if (left_->model() != model_ || !isNameColumn(last)) return;
    int others = 0;
    for (int c = 1; c < last; ++c)
        if (!left_->isColumnHidden(c)) others += left_->columnWidth(c);
    const int spare = left_->viewport()->width() - others;
    const int width = std::max(nameWidth_, spare);
    if (width > 0 && left_->columnWidth(last) != width) left_->setColumnWidth(last, width);
}

// Both panes get the same height, or their rows would no longer line up. A font height of 16 with
// an icon column of 24 pixels gives 24 + 4 = 28.
void Container::updateDetailRowHeight()
{
    bool iconColumn = false;
    for (const ColumnSpec& c : model_->columns()) iconColumn = iconColumn || c.field == ColumnField::Icon;
    const int height = std::max(QFontMetrics(font()).height(), iconColumn ? iconSize_ : 0) + 4;
    for (DetailsPane* v : {left_, right_}) {
        // Called on every resize: an announcement makes the view lay out every row again.
        auto* d = qobject_cast<ContainerDelegate*>(v->itemDelegate());
        if (d && d->rowHeight() != height) {
            d->setRowHeight(height);
            v->setUniformRowHeight(height);
            announceSizeHint(d);
        }
    }
}

void Container::updateGrids()
{
    updateDetailRowHeight();
    const QFontMetrics fm(font());
    const int rowHeight = std::max(fm.height(), treeIcons_ ? iconSize_ : 0) + 4 + lineSpacing_;
    // One size for every label, from the font and the longest name, whichever record comes
    // first: the view takes the first record's size for all of them.
    const int labelWidth = std::max(iconSize_ * 2, fm.averageCharWidth() * kIconLabelChars);
    // Wide letters run past the average (a fifth more room), and lines break between words
    // (a line more for a label that wraps).
    const int longest = std::max(1, model_->longestText()) * fm.averageCharWidth() * 6 / 5;
    // Rounds up to whole lines. With an average of 7 and icons of 24 the label is max(48, 98) = 98
    // wide; a longest name of 30 characters counts as 252, which makes 3 lines, and the extra one
    // makes 4.
    const int wrapped = (longest + labelWidth - 1) / labelWidth;
    const int lines = std::clamp(wrapped > 1 ? wrapped + 1 : 1, 1, kIconLabelLines);
    const QSize label(labelWidth + 8, iconSize_ + lines * fm.lineSpacing() + 10);
    // An unchanged size is not announced, since this runs on every resize and an announcement
    // makes the view lay itself out again.
    if (auto* d = qobject_cast<ContainerDelegate*>(iconView_->itemDelegate()); d && d->itemSize() != label) {
        d->setItemSize(label);
        announceSizeHint(d);
    }
    iconView_->setGridSize(label + QSize(8, 4 + lineSpacing_));
    int textWidth = fm.averageCharWidth() * std::max(4, model_->longestText()) + 16;
    // The average letter cuts names of wide letters; a short list (a dialog's) measures its own.
    constexpr size_t kMeasuredTexts = 500;
    if (view_ == View::Text && recordCount() <= kMeasuredTexts)
        for (const ItemRecord* r : records()) textWidth = std::max(textWidth, fm.horizontalAdvance(r->displayText()) + 16);
    // A cell is kept within the viewport, so that an overlong name is elided in the middle instead
    // of running out of sight. The floor of 100 serves a view that has no proper width yet.
    const int viewportWidth = std::max(100, textView_->viewport()->width() - 4);
    textView_->setGridSize(QSize(std::min(textWidth, viewportWidth), rowHeight));
}

void Container::setColors(const QColor& foreground, const QColor& background)
{
    QPalette p = palette();
    for (auto role : {QPalette::Text, QPalette::WindowText}) p.setColor(role, foreground);
    for (auto role : {QPalette::Base, QPalette::Window}) p.setColor(role, background);
    setPalette(p);
}

void Container::setDateText(std::function<QString(const ContainerDate&)> format)
{
    model_->setDateText(std::move(format));
    model_->invalidate(nullptr);
}

void Container::setTimeText(std::function<QString(const ContainerTime&)> format)
{
    model_->setTimeText(std::move(format));
    model_->invalidate(nullptr);
}

ContainerSettings Container::settings() const
{
    return {windowAttributes_, splitBarPosition(), lineSpacing_};
}

void Container::applySettings(const ContainerSettings& s, uint32_t mask)
{
    if (mask & CnrMask::CMA_LINESPACING) setLineSpacing(s.lineSpacing);
    if (mask & CnrMask::CMA_XVERTSPLITBAR) setSplitBarPosition(s.splitBarPosition);
    if (!(mask & CnrMask::CMA_FLWINDOWATTR)) return;
    const uint32_t a = s.windowAttributes;
    // Stored before setView runs, which keeps the bits outside the view group as it finds them.
    windowAttributes_ = a;
    // The order of the tests decides when several bits are set, because CV_ICON, CV_TEXT and
    // CV_NAME also qualify the tree: CV_TREE with CV_NAME gives a tree with icons, while CV_NAME
    // alone gives the text view. Without any known bit the icon view is taken.
    if (a & CnrAttr::CV_DETAIL)
        setView(View::Details);
    else if (a & CnrAttr::CV_TREE)
        setView(View::Tree, (a & (CnrAttr::CV_ICON | CnrAttr::CV_NAME)) != 0);
    else if (a & (CnrAttr::CV_TEXT | CnrAttr::CV_NAME))
        setView(View::Text);
    else
        setView(View::Icon);
    // Takes the view bits as setView has written them and the rest from the caller, so the stored
    // attributes describe the view really shown.
    setViewAttributes((a & ~CnrAttr::ViewBits) | (windowAttributes_ & CnrAttr::ViewBits));
}

void Container::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    sourceFrame_->setGeometry(rect());
    applySplit();
    updateGrids();
}

void Container::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Before the first showing the splitter may have had no width, and applySplit returned without
    // effect.
    applySplit();
    updateGrids();
}

void Container::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGrids();
        scheduleColumnFit();
    }
}

// ---- tree ----

void Container::expand(ItemRecord* record) { setExpanded(record, true); }

void Container::collapse(ItemRecord* record) { setExpanded(record, false); }

// There are two routes to the same result. With the tree bound, the view is asked and its signal
// sets the flag and notifies; doing that here as well would notify twice. In the other views the
// flag is changed directly, and the tree picks it up in restoreViewState.
void Container::setExpanded(ItemRecord* record, bool on)
{
    if (!record || record->Container != this) return;
    const QModelIndex i = model_->indexOf(record);
    if (tree_->model() == model_ && i.isValid()) {
        tree_->setExpanded(i, on);  // the view's signal updates the record and notifies
        return;
    }
    if (ContainerModel::isExpandedFlag(*record) == on) return;
    ContainerModel::setExpandedFlag(*record, on);
    if (on) emit expanded(record); else emit collapsed(record);
}

bool Container::isExpanded(const ItemRecord* record) const
{
    return record && ContainerModel::isExpandedFlag(*record);
}

void Container::scrollToRecord(const ItemRecord* record)
{
    const QModelIndex i = model_->indexOf(record);
    if (i.isValid()) currentView()->scrollTo(i);
}

// ---- editing ----

void Container::setEscapeCommitsEdit(bool on)
{
    for (ContainerDelegate* d : delegates_) d->setEscapeCommits(on);
}

// Null for model column 0, which the icon, text and tree views edit. In the details view, editing
// column 2 gives the specification at index 1.
const ColumnSpec* Container::editedColumn() const
{
    const auto& cols = model_->columns();
    return editingColumn_ > 0 && size_t(editingColumn_) <= cols.size() ? &cols[size_t(editingColumn_ - 1)] : nullptr;
}

// Refuses foreign and read-only records, and any record while another edit is open. In the details
// view the first editable column is used, in the pane that shows it: at index 3 with
// lastLeftColumn_ 1 that is model column 4 in the right pane.
bool Container::editRecord(ItemRecord* record)
{
    if (!record || record->Container != this || (record->Attr & Emphasis::ReadOnlyText) || editing_) return false;
    QAbstractItemView* view = currentView();
    int column = 0;
    if (view_ == View::Details) {
        const auto& cols = model_->columns();
        const auto it = std::find_if(cols.begin(), cols.end(), [](const ColumnSpec& c) { return c.editable; });
        if (it == cols.end()) return false;
        column = int(it - cols.begin()) + 1;
        if (column - 1 > lastLeftColumn_) view = right_;
    }
    const QModelIndex index = model_->indexOf(record, column);
    if (!index.isValid() || !(model_->flags(index) & Qt::ItemIsEditable)) return false;
    view->setFocus();
    view->scrollTo(index);
    view->edit(index);
    // The delegate's begin handler sets editing_ while edit() runs, so this tells whether an
    // editor was really opened.
    return editing_ == record;
}

void Container::commitEdit(const QModelIndex& index, const QString& text)
{
    ItemRecord* r = ContainerModel::recordAt(index);
    if (!r || r != editing_) return;
    // Cleared before the callbacks and signals below, so that an editor closing meanwhile does not
    // report a second end. onEditorClosed and endLostEdit do the same, and whichever comes first
    // reports the edit.
    editing_ = nullptr;
    bool accepted = true;
    // Only the display text is kept in the record; other columns show the record's own data.
    const ColumnSpec* column = editedColumn();
    const bool displayText = !column || column->field == ColumnField::DisplayText;
    // Unchanged text counts as accepted without asking reallocate_. Changed text is accepted when
    // there is no such callback or when it agrees.
    if (text != index.data(Qt::EditRole).toString()) {
        accepted = !reallocate_ || reallocate_(*r, text);
        if (accepted && displayText) {
            r->setDisplayText(text);
            invalidate(r);
        }
    }
    emit endEdit(r, text, accepted);
}

// Called after steps that can take an editor away, such as removing, filtering, new columns or
// another view. It gives a beginEdit its endEdit, marked as not accepted, with the typed text if
// the line edit still exists and the record's text otherwise.
void Container::endLostEdit()
{
    // A view hides the editor it lets go of.
    if (!editing_ || (editor_ && !editor_->isHidden())) return;
    ItemRecord* r = editing_;
    editing_ = nullptr;
    const auto* line = qobject_cast<QLineEdit*>(editor_.data());
    emit endEdit(r, line ? line->text() : r->displayText(), false);
}

void Container::onEditorClosed(QWidget* editor)
{
    // Still editing here means the editor closed without committing: Esc.
    if (!editing_) return;
    ItemRecord* r = editing_;
    editing_ = nullptr;
    const auto* line = qobject_cast<QLineEdit*>(editor);
    emit endEdit(r, line ? line->text() : r->displayText(), false);
}

// ---- notifications from the views ----

void Container::viewEnter(const QModelIndex& index)
{
    if (ItemRecord* r = ContainerModel::recordAt(index)) emit enter(r);
}

void Container::viewContextMenu(const QModelIndex& index, const QPoint& globalPos)
{
    emit contextMenuRequested(ContainerModel::recordAt(index), globalPos);
}

void Container::viewTitleContextMenu(const QPoint& globalPos)
{
    // The receivers may run the menu (and close the window) before this returns.
    QPointer<Container> self(this);
    // The signal carries a null record for the titles just as for the empty area of a view; this
    // flag lets a receiver tell them apart while the signal is being delivered.
    titlesRequest_ = true;
    emit contextMenuRequested(nullptr, globalPos);
    if (self) titlesRequest_ = false;
}

// A press on a selected record, or on none, drags the whole selection without the up entry. A
// press on an unselected record selects it, moves the cursor to it and drags it alone; setEmphasis
// does that without signals. An empty result means that no drag starts.
std::vector<ItemRecord*> Container::recordsToDrag(ItemRecord* pressed, bool pressedWasSelected)
{
    // The up entry names the parent directory: carried elsewhere it would take all of it.
    if (pressed && (pressed->Container != this || pressed->isUpDir())) return {};
    if (!pressed || pressedWasSelected) {
        std::vector<ItemRecord*> chain = GetSelectionChain(this);
        std::erase_if(chain, [](const ItemRecord* r) { return r->isUpDir(); });
        return chain;
    }
    setEmphasis(pressed, Emphasis::Selected | Emphasis::Cursored, true);
    return {pressed};
}

namespace {
Container::DragRunner& TheDragRunner()
{
    static Container::DragRunner runner;
    return runner;
}
}  // namespace

// The runner applies to all containers. The previous one is returned so that the caller can put it
// back, and an empty one brings back the normal drag.
Container::DragRunner Container::setDragRunner(DragRunner runner)
{
    DragRunner previous = std::move(TheDragRunner());
    TheDragRunner() = std::move(runner);
    return previous;
}

void Container::viewStartDrag(QAbstractItemView* view, const QModelIndex& pressed, bool pressedWasSelected,
                              Qt::DropActions actions)
{
    if (!dragStartEnabled_) return;
    const std::vector<ItemRecord*> dragged = recordsToDrag(ContainerModel::recordAt(pressed), pressedWasSelected);
    if (dragged.empty()) return;
    emit dragStarted(dragged);
    // On the heap with the view as parent: the view may go (its window closed) while the drag
    // runs, and takes the drag along then.
    QPointer<QDrag> drag = new QDrag(view);
    drag->setMimeData(mimeDataFor(dragged));
    QPoint hotSpot;
    const QPixmap image = ComposeDragImage(DragImageIcons(dragged), menuBarHeight(), &hotSpot);
    drag->setPixmap(image);
    drag->setHotSpot(hotSpot);
    ShapeDragWindowLater(drag, image);
    // Events are processed while the drag runs, so both this container and the drag may be gone
    // afterwards. Both are held by guarded pointers and tested before use.
    const QPointer<Container> self(this);
    if (TheDragRunner()) {
        TheDragRunner()(*drag, actions);
        // The runner takes the place of exec, so the drag is disposed of here unless it is gone
        // already, and draggedAway is not emitted on this path.
        if (drag) drag->deleteLater();
        return;
    }
    // Qt deletes the drag itself: on X11 only once the other program has fetched the data it
    // was given, which it does after the drop (deleting it here would hand it nothing).
    const Qt::DropAction result = drag->exec(actions);
    // A drop in this program has a target widget; one in another program has none.
    if (self && drag && result != Qt::IgnoreAction && !drag->target()) emit draggedAway(result);
}

Qt::DropAction Container::viewDragOver(const QModelIndex& target, const QMimeData* mime, Qt::DropAction proposed,
                                       Qt::KeyboardModifiers modifiers)
{
    return dragOver_ ? dragOver_(ContainerModel::recordAt(target), mime, proposed, modifiers) : Qt::IgnoreAction;
}

void Container::viewDrop(const QModelIndex& target, const QMimeData* mime, Qt::DropAction action)
{
    emit dropped(ContainerModel::recordAt(target), mime, action);
}

// Offers the same records in two forms: paths for other programs, and addresses that mean
// something in this process alone. A record without a path is missing from the first form but
// present in the second, so three records of which one has no path give two paths and three
// addresses. The caller takes over the returned object.
QMimeData* Container::mimeDataFor(const std::vector<ItemRecord*>& records) const
{
    auto* mime = new QMimeData;
    std::vector<std::string> paths;
    DragRecords payload{id_, uintptr_t(this), {}};
    for (const ItemRecord* r : records) {
        if (!r) continue;
        if (!r->fullPath().empty()) paths.push_back(r->fullPath());
        payload.records.push_back(uintptr_t(r));
    }
    mime->setData(QLatin1String(UriListMimeType), QByteArray::fromStdString(platform::EncodeUriList(paths)));
    mime->setData(QLatin1String(RecordsMimeType), EncodeDragRecords(payload));
    return mime;
}

// The address from the payload is compared with those of the existing containers and is not
// followed itself. If its container has been destroyed and none lives at that address, the result
// is null.
Container* Container::fromDragRecords(const DragRecords& payload)
{
    for (const Container* c : liveContainers())
        if (uintptr_t(c) == payload.container) return const_cast<Container*>(c);
    return nullptr;
}

std::vector<ItemRecord*> Container::resolveDragRecords(const DragRecords& payload) const
{
    // The pointers are only compared, never followed: the records may be gone.
    const std::unordered_set<uintptr_t> wanted(payload.records.begin(), payload.records.end());
    std::vector<ItemRecord*> out;
    if (payload.container != uintptr_t(this)) return out;
    // The result comes in model order, whatever the order in the payload. Addresses named twice
    // count once in the set, and the walk ends as soon as every wanted record is found.
    for (ItemRecord* r = model_->first(); r && out.size() < wanted.size(); r = model_->next(r))
        if (wanted.count(uintptr_t(r))) out.push_back(r);
    return out;
}

// The start outranks the room, and the room outranks the need. With start 200, need 500, width 800
// and 350 for the right pane, the room is 450 and so is the result. If the right pane wants 600,
// the room shrinks to 200, but with paths the left side may take half the width, which gives 400.
int FollowingSplitPosition(int start, int needed, int width, int rightNeeds, bool paths)
{
    const int room = paths ? std::max(width - rightNeeds, width / 2) : width - rightNeeds;
    return std::max(start, std::min(needed, room));
}

std::vector<ItemRecord*> GetSelectionChain(const Container* container)
{
    std::vector<ItemRecord*> chain;
    if (!container) return chain;
    // Without levels below the top, the view's selection holds every shown selected record: an
    // empty one spares a walk over all records, which every command asks for (a million cold
    // records of a big listing held the key press of a Refresh up for a sixth of a second).
    if (!container->model()->hasChildLevels() && !container->selectionModel()->hasSelection()) return chain;
    // A record that was selected and then filtered out can still carry its bit, but commands must
    // not act on what the user does not see.
    for (ItemRecord* r = container->firstWith(Emphasis::Selected); r; r = container->nextWith(r, Emphasis::Selected))
        if (!(r->Attr & Emphasis::Filtered)) chain.push_back(r);
    return chain;
}

}  // namespace ui
