// The container's views: the Qt views with the container's own mouse, key and drag behaviour.
#pragma once
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>
#include <algorithm>
#include <type_traits>

namespace ui {

// Implemented by the container; the views report what the user did.
class ContainerViewHost {
public:
    virtual ~ContainerViewHost() = default;
    virtual void viewEnter(const QModelIndex& index) = 0;
    virtual void viewContextMenu(const QModelIndex& index, const QPoint& globalPos) = 0;
    // Button 2 (or the menu key) on the column titles.
    virtual void viewTitleContextMenu(const QPoint& globalPos) = 0;
    // `pressed` is the item the drag began on (invalid: the background); `pressedWasSelected`
    // tells whether it was selected before the press that began the drag.
    virtual void viewStartDrag(QAbstractItemView* view, const QModelIndex& pressed, bool pressedWasSelected,
                               Qt::DropActions actions) = 0;
    // Returns the action the drop target accepts, Qt::IgnoreAction to refuse.
    virtual Qt::DropAction viewDragOver(const QModelIndex& target, const QMimeData* mime, Qt::DropAction proposed,
                                        Qt::KeyboardModifiers modifiers) = 0;
    virtual void viewDrop(const QModelIndex& target, const QMimeData* mime, Qt::DropAction action) = 0;
};

template <class Base>
class ContainerView : public Base {
    static constexpr bool kHasTitles = std::is_base_of_v<QTreeView, Base> || std::is_base_of_v<QTableView, Base>;

public:
    ContainerView(ContainerViewHost* host, QWidget* parent) : Base(parent), host_(host)
    {
        this->setDragEnabled(true);
        this->setAcceptDrops(true);
        this->setDropIndicatorShown(false);
        this->setDragDropMode(QAbstractItemView::DragDrop);
        this->setEditTriggers(QAbstractItemView::NoEditTriggers);
        if constexpr (kHasTitles) {
            // The header takes button 2 itself and would let the request pass to the window.
            QHeaderView* titles = titlesOf(this);
            titles->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(titles, &QWidget::customContextMenuRequested, titles, [this, titles](const QPoint& at) {
                host_->viewTitleContextMenu(titles->viewport()->mapToGlobal(at));
            });
        }
    }

    void scrollTo(const QModelIndex& index, QAbstractItemView::ScrollHint hint = QAbstractItemView::EnsureVisible) override
    {
        // A details pane shares the current index with the other pane; a column this pane
        // hides lies past its own columns and must not scroll it sideways. (A table ignores an
        // index in a hidden column: its row is brought into view through a shown column.)
        if constexpr (kHasTitles) {
            if (index.isValid() && this->isColumnHidden(index.column())) {
                QScrollBar* bar = this->horizontalScrollBar();
                const int keep = bar->value();
                Base::scrollTo(shownSibling(index), hint);
                bar->setValue(keep);
                return;
            }
        }
        Base::scrollTo(index, hint);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // Button 2 asks for a context menu for the record under the pointer and leaves the
        // selection alone.
        if (e->button() == Qt::RightButton) {
            host_->viewContextMenu(this->indexAt(e->position().toPoint()), e->globalPosition().toPoint());
            e->accept();
            return;
        }
        // The press may select the item before a drag begins: what it was before decides
        // whether the drag takes the selection or the item alone.
        pressed_ = QPersistentModelIndex(this->indexAt(e->position().toPoint()));
        pressedWasSelected_ = pressed_.isValid() && this->selectionModel() && this->selectionModel()->isSelected(pressed_);
        Base::mousePressEvent(e);
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        const QModelIndex index = this->indexAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && index.isValid()) {
            host_->viewEnter(index);
            e->accept();
            return;
        }
        Base::mouseDoubleClickEvent(e);
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && this->state() != QAbstractItemView::EditingState) {
            if (this->currentIndex().isValid()) host_->viewEnter(this->currentIndex());
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier)) {
            host_->viewContextMenu({}, QCursor::pos());
            e->accept();
            return;
        }
        Base::keyPressEvent(e);
    }

    void contextMenuEvent(QContextMenuEvent* e) override
    {
        // The mouse case was answered at the button press; the menu key names no record.
        if (e->reason() != QContextMenuEvent::Mouse) host_->viewContextMenu({}, e->globalPos());
        e->accept();
    }

    void startDrag(Qt::DropActions actions) override
    {
        host_->viewStartDrag(this, pressed_, pressedWasSelected_, actions);
    }

    void dragEnterEvent(QDragEnterEvent* e) override
    {
        // A view that refuses the enter gets no moves after it, and a drag often enters where
        // it may not drop (over the item it began on): the spot refuses, the view takes part.
        answer(e);
        if (!e->isAccepted()) {
            e->setDropAction(Qt::IgnoreAction);
            e->accept();
        }
    }
    void dragMoveEvent(QDragMoveEvent* e) override { answer(e); }

    void dropEvent(QDropEvent* e) override
    {
        if (const QModelIndex target = answer(e); e->isAccepted()) host_->viewDrop(target, e->mimeData(), e->dropAction());
    }

private:
    static QHeaderView* titlesOf(QTreeView* view) { return view->header(); }
    static QHeaderView* titlesOf(QTableView* view) { return view->horizontalHeader(); }

    QModelIndex shownSibling(const QModelIndex& index) const
    {
        if constexpr (std::is_base_of_v<QTableView, Base>) {
            for (int c = 0; c < index.model()->columnCount(index.parent()); ++c)
                if (!this->isColumnHidden(c)) return index.siblingAtColumn(c);
        }
        return index;
    }

    // Asks the host about the record under the pointer and accepts or refuses the event.
    QModelIndex answer(QDropEvent* e)
    {
        const QModelIndex target = this->indexAt(e->position().toPoint());
        const Qt::DropAction action = host_->viewDragOver(target, e->mimeData(), e->proposedAction(), e->modifiers());
        // An action the drag does not offer cannot be taken.
        if (action == Qt::IgnoreAction || !(e->possibleActions() & action)) {
            e->ignore();
        } else {
            e->setDropAction(action);
            e->accept();
        }
        return target;
    }

    ContainerViewHost* host_;
    QPersistentModelIndex pressed_;
    bool pressedWasSelected_ = false;
};

using ContainerListView = ContainerView<QListView>;
using ContainerTreeView = ContainerView<QTreeView>;

// A pane of the details view: a flat table of rows of one height. A tree view keeps an item of
// about 40 bytes per row (its array grown to a power of two), and each pane has its own; the
// table keeps only its vertical header's 8-byte sections, and lays out no rows. Keys move as
// in a tree view of whole rows: Home and End go to the first and last record, Left and Right
// scroll sideways.
class DetailsPane : public ContainerView<QTableView> {
public:
    DetailsPane(ContainerViewHost* host, QWidget* parent) : ContainerView<QTableView>(host, parent)
    {
        setShowGrid(false);
        setWordWrap(false);
        setTabKeyNavigation(false);
        setCornerButtonEnabled(false);
        verticalHeader()->hide();
        verticalHeader()->setMinimumSectionSize(1);
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        horizontalHeader()->setHighlightSections(false);
        horizontalHeader()->setStretchLastSection(true);
        // The two panes scroll together by the same value. By items, a table at the end of its
        // range aligns its last row with its bottom, and a pane with a horizontal scroll bar of
        // its own has another range: the rows of the two would no longer be level.
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    }

    QHeaderView* header() const { return horizontalHeader(); }
    void setHeaderHidden(bool hidden) { horizontalHeader()->setHidden(hidden); }
    bool isHeaderHidden() const { return horizontalHeader()->isHidden(); }
    void setUniformRowHeight(int height)
    {
        verticalHeader()->setDefaultSectionSize(height);
        verticalScrollBar()->setSingleStep(height);
    }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        switch (action) {
        case MoveHome:
        case MoveEnd: return ContainerView<QTableView>::moveCursor(action, modifiers | Qt::ControlModifier);
        case MoveLeft:
        case MoveRight: {
            QScrollBar* bar = horizontalScrollBar();
            bar->setValue(bar->value() + (action == MoveLeft ? -bar->singleStep() : bar->singleStep()));
            return currentIndex();
        }
        case MovePageUp:
        case MovePageDown: {
            // By rows, not by the current cell's rectangle, which is empty in a hidden column.
            const QModelIndex current = currentIndex();
            const int rows = model() ? model()->rowCount(rootIndex()) : 0;
            if (!current.isValid() || rows == 0) return ContainerView<QTableView>::moveCursor(action, modifiers);
            const int page = std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
            return current.siblingAtRow(std::clamp(current.row() + (action == MovePageUp ? -page : page), 0, rows - 1));
        }
        default: return ContainerView<QTableView>::moveCursor(action, modifiers);
        }
    }
};

}  // namespace ui
