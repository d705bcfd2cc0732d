// The container control of every window that shows files, directories or drives: a model of
// ItemRecords it owns, shown in icon, flowed text, details (split) or tree view, with emphasis
// bits, an installed comparator, a filter, in-place editing and drag, drop and context-menu
// notifications.
#pragma once
#include "ui/ContainerDelegate.h"
#include "ui/ContainerMime.h"
#include "ui/ContainerModel.h"
#include "ui/ContainerViews.h"
#include "ui/ItemRecord.h"

#include <QItemSelection>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QDrag;
class QMimeData;
class QSplitter;
class QStackedWidget;

namespace ui {

// Window attributes as the platform's container stores them (the saved container settings).
namespace CnrAttr {
constexpr uint32_t CV_TEXT = 0x1;
constexpr uint32_t CV_NAME = 0x2;
constexpr uint32_t CV_ICON = 0x4;
constexpr uint32_t CV_DETAIL = 0x8;
constexpr uint32_t CV_FLOW = 0x10;
constexpr uint32_t CV_MINI = 0x20;
constexpr uint32_t CV_TREE = 0x40;
constexpr uint32_t CA_OWNERPAINTBACKGROUND = 0x100;
constexpr uint32_t CA_TREELINE = 0x400;
constexpr uint32_t CA_DETAILSVIEWTITLES = 0x800;
constexpr uint32_t ViewBits = CV_TEXT | CV_NAME | CV_ICON | CV_DETAIL | CV_FLOW | CV_TREE;
}  // namespace CnrAttr

// Which fields applySettings takes (the platform's container-information mask bits).
namespace CnrMask {
constexpr uint32_t CMA_FLWINDOWATTR = 0x0010;
constexpr uint32_t CMA_LINESPACING = 0x0800;
constexpr uint32_t CMA_XVERTSPLITBAR = 0x4000;
}  // namespace CnrMask

struct ContainerSettings {
    uint32_t windowAttributes = 0;
    int splitBarPosition = -1;  // pixels; -1 unset
    int lineSpacing = 0;
};

class Container : public QWidget, private ContainerViewHost {
    Q_OBJECT
public:
    enum class View { Icon, Text, Details, Tree };
    enum class SelectionStyle { Single, Extended, Multiple };
    using Position = ContainerModel::Position;
    using Comparator = ContainerModel::Comparator;
    using LevelOrder = ContainerModel::LevelOrder;
    using Filter = ContainerModel::Filter;
    using ReallocateTextHook = std::function<bool(ItemRecord&, const QString& newText)>;
    // Answers a drag over a record (nullptr: the background); Qt::IgnoreAction refuses.
    // `modifiers` are the keys held during the drag.
    using DragOverHook = std::function<Qt::DropAction(ItemRecord* target, const QMimeData*, Qt::DropAction proposed,
                                                      Qt::KeyboardModifiers modifiers)>;
    // Carries out a drag that was built (QDrag::exec unless a test puts another in its place).
    using DragRunner = std::function<void(QDrag& drag, Qt::DropActions actions)>;

    explicit Container(int id, QWidget* parent = nullptr);
    ~Container() override;

    int id() const { return id_; }

    // Records. The container owns inserted records; pointers stay valid until removal.
    void insertRecords(std::vector<std::unique_ptr<ItemRecord>> records, ItemRecord* parent = nullptr,
                       Position where = Position::Last);
    ItemRecord* insertRecord(std::unique_ptr<ItemRecord> record, ItemRecord* parent = nullptr,
                             Position where = Position::Last);
    // Records sorted elsewhere (another thread) by keyedOrder() of `orderGeneration`: inserted
    // without sorting again unless another comparator was installed since.
    // `prepared` (ContainerModel::Prepare on the records) spares the pass over them here.
    void insertOrderedRecords(std::vector<std::unique_ptr<ItemRecord>> records, uint64_t orderGeneration,
                              ContainerModel::PreparedBatch prepared = {});
    void removeRecord(ItemRecord* record);
    void removeRecords(const std::vector<ItemRecord*>& records);
    void clear();
    void clearChildren(ItemRecord* parent);
    std::vector<ItemRecord*> records() const;  // top level, container order, filtered included
    std::vector<ItemRecord*> childrenOf(const ItemRecord* parent) const;
    size_t recordCount() const { return model_->totalCount(); }
    // Container order walks parents before their children.
    ItemRecord* firstRecord() const { return model_->first(); }
    ItemRecord* nextRecord(const ItemRecord* after) const { return model_->next(after); }
    ItemRecord* firstWith(uint32_t bits) const;
    ItemRecord* nextWith(const ItemRecord* after, uint32_t bits) const;

    // Order and visibility.
    // nullptr: none; does not re-sort. `keyed`, when given, orders batches of insertions the
    // same way with keys computed once per record.
    void setComparator(Comparator comparator, LevelOrder keyed = {});
    const Comparator& comparator() const { return model_->comparator(); }
    const LevelOrder& keyedOrder() const { return model_->keyed(); }
    uint64_t orderGeneration() const { return model_->orderGeneration(); }
    void sort(const Comparator& comparator);  // stable, every level
    void sortKeyed(const LevelOrder& order);  // every level; stable if `order` is
    void setFilter(Filter filter);             // nullptr: every record visible
    void refilter();
    void invalidate(const ItemRecord* record = nullptr);  // redraw without repositioning

    // Emphasis.
    void setEmphasis(ItemRecord* record, uint32_t bits, bool on);
    uint32_t emphasis(const ItemRecord* record) const { return record ? record->Attr : 0; }
    // Selects the unfiltered records for which `which` holds; the others lose their selection
    // unless keepOthers.
    void selectWhere(const Filter& which, bool keepOthers = false);
    void selectAll();
    void deselectAll();
    void setSelectionStyle(SelectionStyle style);
    // Source emphasis of the whole container (a menu for its background is open).
    void setSourceEmphasis(bool on);
    bool hasSourceEmphasis() const { return sourceEmphasis_; }

    // Views.
    void setView(View view, bool treeIcons = false);
    View view() const { return view_; }
    bool treeIcons() const { return treeIcons_; }
    void setDetailsTitles(bool shown);
    void setIconSize(int pixels);
    int iconSize() const { return iconSize_; }
    static int menuBarHeight();
    void setSplitBarPosition(int pixels);
    // A position before the user chose one: the bar moves right as far as the left pane's
    // columns need while the right pane's columns still fit, until the user moves it or a
    // position is set.
    void setDefaultSplitBarPosition(int pixels);
    int splitBarPosition() const;
    // The records show full paths: a bar that follows the names follows the widest shown text
    // of all the records (not only of those near the visible rows), up to half the width even
    // where the right pane's columns then need to scroll.
    void setShowsPaths(bool on);
    void setLineSpacing(int pixels);
    int lineSpacing() const;
    // The details columns in position order; columns 0..lastLeftColumn form the left pane.
    void setColumns(std::vector<ColumnSpec> columns, int lastLeftColumn);
    void removeColumns() { setColumns({}, 0); }
    const std::vector<ColumnSpec>& columns() const { return model_->columns(); }
    void setColors(const QColor& foreground, const QColor& background);
    void setDateText(std::function<QString(const ContainerDate&)> format);
    void setTimeText(std::function<QString(const ContainerTime&)> format);
    ContainerSettings settings() const;
    void applySettings(const ContainerSettings& settings, uint32_t mask);

    // Tree view.
    void expand(ItemRecord* record);
    void collapse(ItemRecord* record);
    void setExpanded(ItemRecord* record, bool on);
    bool isExpanded(const ItemRecord* record) const;
    void scrollToRecord(const ItemRecord* record);

    // In-place editing of the display text.
    bool editRecord(ItemRecord* record);
    bool isEditing() const { return editing_ != nullptr; }
    void setReallocateTextHook(ReallocateTextHook hook) { reallocate_ = std::move(hook); }
    void setEscapeCommitsEdit(bool on);
    // The details column being edited (valid while editing and in the reallocate-text hook);
    // nullptr outside the details view.
    const ColumnSpec* editedColumn() const;

    // Drag and drop.
    void setDragOverHook(DragOverHook hook) { dragOver_ = std::move(hook); }
    // Whether the user may start drags from this container (on by default).
    void setDragStartEnabled(bool on) { dragStartEnabled_ = on; }
    // The records a drag takes: the one it began on alone unless that one was selected (or there
    // is none), then the selection. An unselected record becomes selected and cursored. The up
    // entry is never dragged.
    std::vector<ItemRecord*> recordsToDrag(ItemRecord* pressed, bool pressedWasSelected);
    // Returns the runner it replaces; nullptr restores QDrag::exec.
    static DragRunner setDragRunner(DragRunner runner);
    QMimeData* mimeDataFor(const std::vector<ItemRecord*>& records) const;
    static Container* fromDragRecords(const DragRecords& payload);
    // The payload's records that are (still) in this container, in container order.
    std::vector<ItemRecord*> resolveDragRecords(const DragRecords& payload) const;

    // Parts, for layout code and tests.
    ContainerModel* model() const { return model_; }
    QItemSelectionModel* selectionModel() const { return selection_; }
    QAbstractItemView* currentView() const;
    QListView* iconView() const { return iconView_; }
    QListView* textView() const { return textView_; }
    DetailsPane* detailsLeft() const { return left_; }
    DetailsPane* detailsRight() const { return right_; }
    QTreeView* treeView() const { return tree_; }
    QSplitter* splitter() const { return split_; }

    bool contextMenuOnTitles() const { return titlesRequest_; }

signals:
    void enter(ItemRecord* record);
    // User action (click, key, editing) changed these emphasis bits of the record.
    void emphasisChanged(ItemRecord* record, uint32_t bits);
    // Once after every user selection change, however many records it touched.
    void selectionSettled();
    // Button 2 or the menu key; during the notification contextMenuOnTitles() tells whether it
    // came from the details view's column titles (the record is then nullptr).
    void contextMenuRequested(ItemRecord* record, const QPoint& globalPos);
    void dragStarted(const std::vector<ItemRecord*>& records);
    // A drag of ours was dropped in another program, which did `action` with the items (after
    // a move they are gone from here).
    void draggedAway(Qt::DropAction action);
    void dropped(ItemRecord* target, const QMimeData* mime, Qt::DropAction action);
    void expanded(ItemRecord* record);
    void collapsed(ItemRecord* record);
    void beginEdit(ItemRecord* record);
    void endEdit(ItemRecord* record, const QString& newText, bool accepted);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void viewEnter(const QModelIndex& index) override;
    void viewContextMenu(const QModelIndex& index, const QPoint& globalPos) override;
    void viewTitleContextMenu(const QPoint& globalPos) override;
    void viewStartDrag(QAbstractItemView* view, const QModelIndex& pressed, bool pressedWasSelected,
                       Qt::DropActions actions) override;
    Qt::DropAction viewDragOver(const QModelIndex& target, const QMimeData* mime, Qt::DropAction proposed,
                                Qt::KeyboardModifiers modifiers) override;
    void viewDrop(const QModelIndex& target, const QMimeData* mime, Qt::DropAction action) override;

    void insert(std::vector<std::unique_ptr<ItemRecord>> records, ItemRecord* parent, Position where, bool ordered);
    void bindViews();
    void bind(QAbstractItemView* view, bool on);
    void applyDetailColumns();
    // Model column of the last left-pane column (0 without details columns).
    int lastLeftModelColumn() const;
    bool isNameColumn(int modelColumn) const;
    void noteShownTexts(const std::vector<std::unique_ptr<ItemRecord>>& records);
    // showsPaths_: the width the widest shown text needs in the name column `column`.
    int widestShownText(int column);
    // Widens the details columns to their contents and measures the name's.
    void fitDetailColumns();
    void scheduleColumnFit();
    // The name, last of the left pane, takes the pane's spare width, never less than it needs.
    void fillLeftPane();
    void applySplit();
    void updateGrids();
    void updateDetailRowHeight();
    // Tells the delegate's view that row sizes changed, if it shows this model.
    void announceSizeHint(ContainerDelegate* delegate);
    // Brings the views' selection, current item and expansion back to the records' bits.
    void restoreViewState();
    void applySelectionFromBits();
    void syncSelection(const QItemSelection& ranges, bool selected);
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    // Forgets the record being edited and the cursored one when they go with `removed`.
    void forgetIfRemoved(const std::function<bool(const ItemRecord*)>& removed);
    // Moves the cursored bit to `record` (nullptr: to none).
    void moveCursorTo(ItemRecord* record);
    void commitEdit(const QModelIndex& index, const QString& text);
    // A view resets and discards its editor without closing it: the edit then ends unapplied.
    void endLostEdit();
    void onEditorClosed(QWidget* editor);
    void setViewAttributes(uint32_t attributes);
    std::array<QAbstractItemView*, 5> allViews() const;

    int id_;
    ContainerModel* model_;
    QItemSelectionModel* selection_;
    std::vector<ContainerDelegate*> delegates_;  // one per view: an editor reports to its own view
    QStackedWidget* stack_;
    ContainerListView* iconView_;
    ContainerListView* textView_;
    QSplitter* split_;
    DetailsPane* left_;
    DetailsPane* right_;
    ContainerTreeView* tree_;
    View view_ = View::Details;
    bool treeIcons_ = false;
    SelectionStyle selectionStyle_ = SelectionStyle::Single;
    uint32_t windowAttributes_ = CnrAttr::CV_DETAIL | CnrAttr::CA_DETAILSVIEWTITLES;
    int splitBarPosition_ = -1;
    bool splitFollowsNames_ = false;
    int lineSpacing_ = 0;
    int iconSize_ = 16;
    int lastLeftColumn_ = 0;
    int nameWidth_ = 0;  // what the name column's texts need
    bool showsPaths_ = false;
    const ItemRecord* widestText_ = nullptr;  // showsPaths_: the record whose shown text is widest
    int widestTextWidth_ = 0;
    bool widestStale_ = false;                // it was removed: look again
    bool fitPending_ = false;
    ReallocateTextHook reallocate_;
    DragOverHook dragOver_;
    bool dragStartEnabled_ = true;
    ItemRecord* editing_ = nullptr;
    // The one record with the cursored bit: looking it up must not walk a million records.
    ItemRecord* cursored_ = nullptr;
    int editingColumn_ = 0;  // model column of the edit
    QPointer<QWidget> editor_;
    int quiet_ = 0;            // >0 while the program (not the user) changes emphasis
    bool restoring_ = false;   // re-expanding after a reset: no expanded notifications
    bool titlesRequest_ = false;
    bool sourceEmphasis_ = false;
    QWidget* sourceFrame_ = nullptr;  // drawn over the views while the container has source emphasis
};

// The selected records that are not filtered, in container order.
std::vector<ItemRecord*> GetSelectionChain(const Container* container);

// Where a split bar that follows the left pane's texts stands in a split of `width` pixels
// (the handle left out): as far right as they need, from `start` on, while the right pane keeps
// the `rightNeeds` of its columns; texts that are full paths may take half the width anyway.
int FollowingSplitPosition(int start, int needed, int width, int rightNeeds, bool paths);

}  // namespace ui
