#include "ui/DialogSupport.h"

#include "core/Program.h"
#include "ui/WindowText.h"

#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScreen>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>

namespace ui {

void NameControlsById(QWidget* dialog, int dialogId)
{
    static const QRegularExpression named(QStringLiteral("^[A-Za-z]+_(\\d+)$"));
    dialog->setObjectName(QString::number(dialogId));
    for (QObject* child : dialog->findChildren<QObject*>()) {
        const QRegularExpressionMatch match = named.match(child->objectName());
        if (match.hasMatch()) child->setObjectName(match.captured(1));
    }
}

bool ApplySetupFont(QWidget* window)
{
    const core::FontDialog& font = core::TheProgram().setup.MainFont;
    if (font.faceName().empty()) return false;
    return SetPresFont(window, PresFontText(font));
}

namespace {

// A dialog that shows gives its focus field a tab focus, which selects the text and puts the
// cursor at its end, scrolling a long path to its end: the first focus keeps the text selected
// with the cursor at the start.
class StartOnFirstFocus : public QObject {
public:
    explicit StartOnFirstFocus(QLineEdit* edit) : QObject(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn) return false;
        auto* edit = static_cast<QLineEdit*>(watched);
        edit->removeEventFilter(this);
        edit->event(event);
        const qsizetype length = edit->text().size();
        if (edit->selectedText().size() == length)
            edit->setSelection(int(length), -int(length));
        else
            edit->setCursorPosition(0);
        deleteLater();
        return true;
    }
};

}  // namespace

void ShowWholeText(QLineEdit* edit)
{
    const QFontMetrics metrics(edit->font());
    // The field's frame and margins: its size hint is 17 "x" wide besides them.
    const int margins = std::max(0, edit->sizeHint().width() - metrics.horizontalAdvance(QLatin1Char('x')) * 17);
    const QScreen* screen = edit->screen();
    const int limit = screen ? screen->availableGeometry().width() * 17 / 20 : 800;
    const int wanted = std::min(metrics.horizontalAdvance(edit->text()) + margins + 8, limit);
    if (wanted > edit->minimumWidth()) edit->setMinimumWidth(wanted);
    edit->setCursorPosition(0);
    new StartOnFirstFocus(edit);
}

int TitleBarWidth(const QWidget* window, const QString& title)
{
    // Room a window manager's title bar takes besides the title: icon, buttons and margins.
    constexpr int kTitleBarExtras = 120;
    QFont bold = window->font();
    bold.setBold(true);  // window managers draw titles bold or larger than the text font
    return QFontMetrics(bold).horizontalAdvance(title) + kTitleBarExtras;
}

void FitTitle(QWidget* window)
{
    const int wanted = TitleBarWidth(window, window->windowTitle());
    const QScreen* screen = window->screen();
    const int limit = screen ? screen->availableGeometry().width() : wanted;
    if (window->width() < wanted) window->resize(std::min(wanted, limit), window->height());
}

void BytesEntry::setBytes(const std::string& bytes)
{
    shownBytes_ = bytes;
    shownText_ = DecodedName(bytes);
    edit_->setText(shownText_);
    edit_->setModified(false);
}

std::string BytesEntry::bytes() const
{
    // Bytes that are not valid text may not survive decoding and encoding, so unchanged text must
    // not be encoded again.
    return edit_->text() == shownText_ ? shownBytes_ : QFile::encodeName(edit_->text()).toStdString();
}

bool BytesEntry::changed() const { return edit_->text() != shownText_; }

}  // namespace ui
