/*
 * Builds a one-line bar from two stacked panels, one of captioned fields and one for a message,
 * and shows one of them at a time. Callers write the fields by numeric id, and the id doubles as
 * the objectName by which a field is found again. Clicks either switch panels or clear the message
 * here, or leave as signals for the owner to act on. Worker threads reach the bar through a free
 * function that looks up the registered instance on the GUI thread, so a bar must be registered
 * before such messages appear.
 */
#include "shell/InfoBar.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QThread>

#include "platform/NationalSettings.h"
#include "resources/VDL.h"
#include "resources/CommandIds.h"
#include "core/ServiceThread.h"
#include "core/TextHelpers.h"
#include "core/TimeOfDay.h"
#include "core/GuiInbox.h"

namespace shell {
namespace {

// Not owned: setInstance() stores it and the bar's destructor clears it, so it does not outlive
// the bar it points to.
InfoBar* g_instance = nullptr;

const QColor kPaleGrey(204, 204, 204);
const QColor kDarkGrey(128, 128, 128);

QString GroupThousands(uint64_t value)
{
    return QString::fromStdString(core::FormatThousands(value));
}

void RowLayout(QWidget* panel)
{
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    // A main window narrower than the row clips the fields on the right instead of refusing
    // to shrink.
    row->setSizeConstraint(QLayout::SetNoConstraint);
}

// The panel gets its row layout here, and addLabel() and addValue() rely on finding a QHBoxLayout
// when they cast panel->layout().
QWidget* MakePanel(int id, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::number(id));
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, kPaleGrey);
    panel->setPalette(palette);
    RowLayout(panel);
    return panel;
}

// One text line plus the sunken border and a pixel of air.
int BarHeight(const QWidget* widget)
{
    return widget->fontMetrics().height() + 6;
}

}  // namespace

InfoBar::InfoBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(INFOBAR_WINDOW));
    // A small font keeps the whole row within the width of an ordinary main window.
    QFont small = font();
    // A 9-point font becomes 7.5 and an 8-point one stops at 7. A font sized in pixels reports -1
    // and so also ends at 7 points.
    small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1.5));
    setFont(small);
    // Must follow setFont(), because the height comes from the metrics of the reduced font; the
    // fields take the same height.
    setFixedHeight(BarHeight(this));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSizeConstraint(QLayout::SetNoConstraint);

    infoPanel_ = MakePanel(vdl::DLG_INFOBAR_INFO, this);
    QPushButton* msg = addLabel(infoPanel_, IB_MSG_BUTTON, tr("Msg"));
    // Captions whose pointer is not kept, here and for Drive and Date, have no click action.
    addLabel(infoPanel_, IB_TOOLBAR_LABEL, tr("Toolbar Function"));
    addValue(infoPanel_, IB_TOOLBAR_VALUE, 14);
    addLabel(infoPanel_, IB_DRIVE_LABEL, tr("Drive"));
    addValue(infoPanel_, IB_DRIVE_VALUE, 8);
    QPushButton* label = addLabel(infoPanel_, IB_LABEL_LABEL, tr("Label"));
    // The one elastic field of this row; the others have a fixed width in characters.
    addValue(infoPanel_, IB_LABEL_VALUE, 0);
    QPushButton* total = addLabel(infoPanel_, IB_TOTAL_LABEL, tr("Total Space"));
    addValue(infoPanel_, IB_TOTAL_VALUE, 14);
    QPushButton* free = addLabel(infoPanel_, IB_FREE_LABEL, tr("Free Space"));
    addValue(infoPanel_, IB_FREE_VALUE, 14);
    QPushButton* used = addLabel(infoPanel_, IB_USED_LABEL, tr("Used Space"));
    addValue(infoPanel_, IB_USED_VALUE, 14);
    addLabel(infoPanel_, IB_DATE_LABEL, tr("Date"));
    addValue(infoPanel_, IB_DATE_VALUE, 8);
    QPushButton* time = addLabel(infoPanel_, IB_TIME_LABEL, tr("Time"));
    addValue(infoPanel_, IB_TIME_VALUE, 7);

    messagePanel_ = MakePanel(vdl::DLG_INFOBAR_MESSAGE, this);
    QPushButton* info = addLabel(messagePanel_, IB_INFO_BUTTON, tr("Info"));
    QPushButton* status = addLabel(messagePanel_, IB_STATUS_BUTTON, tr("Status Message Area"));
    message_ = addValue(messagePanel_, IB_MESSAGE, 0);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    message_->setIndent(4);
    stop_ = addLabel(messagePanel_, IB_STOP_BUTTON, tr("Stop"));
    stop_->hide();

    stack_->addWidget(infoPanel_);
    stack_->addWidget(messagePanel_);
    stack_->setCurrentWidget(infoPanel_);

    connect(msg, &QPushButton::clicked, this, [this] { stack_->setCurrentWidget(messagePanel_); });
    connect(info, &QPushButton::clicked, this, &InfoBar::showInformation);
    connect(status, &QPushButton::clicked, message_, &QLabel::clear);
    connect(time, &QPushButton::clicked, this,
            [this] { emit commandRequested(vdl::CMD_CLOCK_TOGGLE); });
    connect(stop_, &QPushButton::clicked, this, [this] { emit commandRequested(vdl::CMD_ABORT); });
    // The four buttons share one signal without an argument, so the receiver cannot tell which was
    // clicked.
    for (QPushButton* drive : {label, total, free, used})
        connect(drive, &QPushButton::clicked, this, &InfoBar::driveInfoRequested);
}

InfoBar::~InfoBar()
{
    // Another bar may have been registered since; its registration must survive this one's end.
    if (g_instance == this) g_instance = nullptr;
}

QSize InfoBar::minimumSizeHint() const
{
    return {200, height()};
}

QPushButton* InfoBar::addLabel(QWidget* panel, int id, const QString& text)
{
    auto* button = new QPushButton(text, panel);
    button->setObjectName(QString::number(id));
    // A click on the bar leaves the keyboard focus where the user was working.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedHeight(BarHeight(this));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // One arg() call fills both %1 markers, so border and background share the colour.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white;"
                                         " border: 2px outset %1; padding: 0px 3px; }"
                                         "QPushButton:pressed { border-style: inset; }")
                              .arg(kDarkGrey.name()));
    static_cast<QHBoxLayout*>(panel->layout())->addWidget(button);
    return button;
}

// widthChars 0: the field takes up whatever width the bar gains or loses.
QLabel* InfoBar::addValue(QWidget* panel, int id, int widthChars)
{
    auto* value = new QLabel(panel);
    value->setObjectName(QString::number(id));
    value->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    value->setAlignment(Qt::AlignCenter);
    value->setFixedHeight(BarHeight(this));
    value->setAutoFillBackground(true);
    QPalette palette = value->palette();
    palette.setColor(QPalette::Window, kPaleGrey);
    value->setPalette(palette);
    auto* row = static_cast<QHBoxLayout*>(panel->layout());
    if (widthChars > 0) {
        // With digits 6 pixels wide, a 14-character field becomes 14 * 6 + 8 = 92 pixels. The
        // bar's own metrics are used, so its font must be set before fields are added.
        value->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * widthChars + 8);
        row->addWidget(value);
    } else {
        // Ignored keeps a long text from widening the row: the field gets the leftover space
        // through its stretch of 1, whatever it holds.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        value->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 6);
        row->addWidget(value, 1);
    }
    return value;
}

QLabel* InfoBar::valueLabel(int id) const
{
    // Tested first because 7812 lies outside the range below and is also the id of the Msg button
    // on the other panel.
    if (id == IB_MESSAGE) return message_;
    // Within the range odd ids are values and even ids their captions: 7797 is looked up, 7798
    // gives null.
    if (id < IB_TOOLBAR_VALUE || id > IB_TIME_VALUE || id % 2 == 0) return nullptr;
    return infoPanel_->findChild<QLabel*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void InfoBar::setField(int id, const QString& text)
{
    // An id that names no value field is ignored silently.
    if (QLabel* label = valueLabel(id)) label->setText(text);
}

QString InfoBar::field(int id) const
{
    const QLabel* label = valueLabel(id);
    // An empty result can mean an empty field or an unknown id.
    return label != nullptr ? label->text() : QString();
}

// The three sizes are shown as given; used is not derived from total and free.
void InfoBar::setDriveInfo(const QString& drive, const QString& label, uint64_t total,
                           uint64_t free, uint64_t used)
{
    setField(IB_DRIVE_VALUE, drive);
    setField(IB_LABEL_VALUE, label);
    setField(IB_TOTAL_VALUE, GroupThousands(total));
    setField(IB_FREE_VALUE, GroupThousands(free));
    setField(IB_USED_VALUE, GroupThousands(used));
}

void InfoBar::showTimeOfDay(const std::string& time, const std::string& date)
{
    setField(IB_TIME_VALUE, QString::fromStdString(time));
    setField(IB_DATE_VALUE, QString::fromStdString(date));
}

void InfoBar::refreshTimeOfDay(bool clock24, const platform::NationalSettings& national)
{
    // One clock reading serves both fields, so a refresh at midnight cannot pair the old day's
    // time with the new date.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    const QTime time = now.time();
    showTimeOfDay(core::FormatTimeOfDay(time.hour(), time.minute(), clock24, national),
                  core::FormatDate(today.day(), today.month(), today.year(), national,
                             field(IB_DATE_VALUE).toStdString()));
}

void InfoBar::showMessage(const QString& text)
{
    stack_->setCurrentWidget(messagePanel_);
    message_->setText(text);
    // Emitted last, so a directly connected slot already finds the panel switched and the text in
    // place.
    emit messageShown(text);
}

void InfoBar::setStopVisible(bool visible)
{
    // Hiding the button does not switch back, which leaves the last message readable.
    if (visible) stack_->setCurrentWidget(messagePanel_);
    stop_->setVisible(visible);
}

void InfoBar::showInformation()
{
    stack_->setCurrentWidget(infoPanel_);
}

bool InfoBar::isMessageMode() const
{
    return stack_->currentWidget() == messagePanel_;
}

void InfoBar::setInstance(InfoBar* bar)
{
    core::GuiInbox::program();  // exists before any worker wants to write a message
    g_instance = bar;
}

InfoBar* InfoBar::instance()
{
    return g_instance;
}

void SetInfoBarMessage(const QString& text)
{
    // The instance is read on the GUI thread only.
    auto show = [text] {
        if (InfoBar* bar = InfoBar::instance()) bar->showMessage(text);
    };
    QCoreApplication* app = QCoreApplication::instance();
    // On the GUI thread the message is up before the function returns. Otherwise, or without an
    // application object, it goes through the inbox, and with no inbox it is dropped.
    if (app != nullptr && QThread::currentThread() == app->thread())
        show();
    else if (core::GuiInbox* inbox = core::GuiInbox::program())
        inbox->post(std::move(show));
}

}  // namespace shell
