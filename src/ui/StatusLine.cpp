/*
 * Shows a one-line strip with a main text on the left and a framed short field on the right.
 * SetStatusText finds the strip by the object name its constructor sets and passes the texts to
 * setTexts, which stores shortened copies and schedules a repaint. paintEvent draws from those
 * stored texts and colours alone.
 */
#include "ui/StatusLine.h"

#include "resources/VDL.h"

#include <QPainter>
#include <qdrawutil.h>

namespace ui {
namespace {
constexpr int kMargin = 8;
constexpr int kBorder = 2;
}  // namespace

StatusLine::StatusLine(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(vdl::ID_STATUSLINE));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int StatusLine::setTexts(const QString& mainText, const QString& shortText)
{
    // An empty argument leaves its stored text as it is, so neither text can be cleared here.
    if (!mainText.isEmpty()) {
        // 79 characters are kept whole, while 80 are cut to 78.
        main_ = mainText.size() >= 80 ? mainText.left(kMainTextLimit) : mainText;
        saved_ = main_;
    }
    if (!shortText.isEmpty()) {
        // A main text stored just above still needs its repaint, so an unchanged short text
        // returns early only without one.
        if (shortText == short_ && mainText.isEmpty()) return 0;
        short_ = shortText.left(kShortTextLimit);
    }
    update();
    return 1;
}

void StatusLine::setColors(const QColor& foreground, const QColor& background)
{
    foreground_ = foreground;
    background_ = background;
    update();
}

QSize StatusLine::sizeHint() const
{
    return QSize(200, fontMetrics().height() + 2 * (kBorder + 2));
}

QRect StatusLine::shortField() const
{
    // Room for ten wide letters, two beyond the limit, leaves space for the insets used when
    // painting.
    const int width = fontMetrics().horizontalAdvance(QString(kShortTextLimit + 2, QLatin1Char('W')));
    return QRect(this->width() - kBorder - width, kBorder, width, height() - 2 * kBorder);
}

void StatusLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    painter.setPen(foreground_);
    const QRect field = shortField();
    const QRect mainArea(kMargin, kBorder, field.left() - kMargin, height() - 2 * kBorder);
    painter.drawText(mainArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(main_, Qt::ElideRight, mainArea.width()));
    qDrawShadePanel(&painter, field, palette(), true, 1);
    painter.drawText(field.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, short_);
    qDrawShadePanel(&painter, rect(), palette(), true, 1);
}

int SetStatusText(QWidget* client, const QString& mainText, const QString& shortText)
{
    if (client == nullptr) return 0;
    auto* line = client->findChild<StatusLine*>(QString::number(vdl::ID_STATUSLINE),
                                                Qt::FindDirectChildrenOnly);
    if (line == nullptr) return 0;
    return line->setTexts(mainText, shortText);
}

}  // namespace ui
