// Paints the emphasis the views have no notion of (in-use, source) and runs in-place editing.
#pragma once
#include <QStyledItemDelegate>
#include <functional>

namespace ui {

class ContainerDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using EditStarted = std::function<void(const QModelIndex&, QWidget* editor)>;
    using EditCommitted = std::function<void(const QModelIndex&, const QString&)>;

    explicit ContainerDelegate(QObject* parent = nullptr);

    void setLineSpacing(int pixels) { lineSpacing_ = pixels; }
    int lineSpacing() const { return lineSpacing_; }
    // A fixed row height (0 = the natural one); the two panes of the details view share one
    // so that their rows line up.
    void setRowHeight(int pixels) { rowHeight_ = pixels; }
    int rowHeight() const { return rowHeight_; }
    // One size for every item (invalid = each its natural one): the icon view's labels.
    void setItemSize(QSize size) { itemSize_ = size; }
    QSize itemSize() const { return itemSize_; }
    void setEscapeCommits(bool on) { escapeCommits_ = on; }
    void setEditHandlers(EditStarted started, EditCommitted committed);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    EditStarted started_;
    EditCommitted committed_;
    int lineSpacing_ = 0;
    int rowHeight_ = 0;
    QSize itemSize_;
    bool escapeCommits_ = false;
};

}  // namespace ui
