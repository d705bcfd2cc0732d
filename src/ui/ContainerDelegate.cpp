#include "ui/ContainerDelegate.h"

#include "ui/ContainerModel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace ui {

namespace {
// The in-place edit field keeps the platform's id so key handling can find it by name.
constexpr const char* kEditFieldName = "32762";

// A label that wraps inside `width` pixels: lines may also break after the punctuation of
// names, and anywhere inside a run of letters too long for a line (zero-width spaces).
QString WrappableLabel(const QString& text, const QFontMetrics& fm, int width)
{
    constexpr QChar kBreak(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / 4);
    int run = 0;  // width since the last break opportunity
    for (const QChar c : text) {
        const int advance = fm.horizontalAdvance(c);
        if (run > 0 && run + advance > width) {
            out += kBreak;
            run = 0;
        }
        out += c;
        run += advance;
        if (c.isSpace()) {
            run = 0;
        } else if (c == u'_' || c == u'-' || c == u'.' || c == u'/' || c == u',' || c == u'+') {
            out += kBreak;
            run = 0;
        }
    }
    return out;
}
}

ContainerDelegate::ContainerDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void ContainerDelegate::setEditHandlers(EditStarted started, EditCommitted committed)
{
    started_ = std::move(started);
    committed_ = std::move(committed);
}

void ContainerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const uint32_t attr = index.data(ContainerModel::AttrRole).toUInt();
    if (attr & Emphasis::InUse) {
        painter->fillRect(option.rect, QBrush(option.palette.color(QPalette::Highlight), Qt::Dense5Pattern));
    }
    QStyledItemDelegate::paint(painter, option, index);
    if (attr & Emphasis::Source) {
        painter->save();
        painter->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}

QSize ContainerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (itemSize_.isValid()) return itemSize_;
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (rowHeight_ > 0) size.setHeight(rowHeight_);
    return size + QSize(0, lineSpacing_);
}

void ContainerDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Labels of one size for all: a short one sits under its icon, not in the middle of the
    // room a long one needs.
    if (!itemSize_.isValid() || option->rect.width() <= 0) return;
    option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
    const QWidget* view = option->widget;
    const int margin = view ? view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1 : 3;
    option->text = WrappableLabel(option->text, option->fontMetrics, option->rect.width() - 2 * margin);
}

QWidget* ContainerDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) editor->setObjectName(QLatin1String(kEditFieldName));
    if (started_) started_(index, editor);
    return editor;
}

void ContainerDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    // The container decides through its reallocate-text hook; the model is never written directly.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && committed_) committed_(index, line->text());
}

bool ContainerDelegate::eventFilter(QObject* object, QEvent* event)
{
    // Qt would end the edit and open the neighbour's editor; editing starts only on request.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return true;
    }
    if (escapeCommits_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* editor = qobject_cast<QWidget*>(object);
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace ui
