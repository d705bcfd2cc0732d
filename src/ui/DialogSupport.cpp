/*
 * Prepares dialogs once they are built: controls are renamed to bare ids, a configured font is
 * applied, and a line edit is wrapped for showing paths. BytesEntry remembers both the bytes and
 * the text shown for them, and compares the field with that text to tell an edit.
 */
#include "ui/DialogSupport.h"

#include "core/Program.h"
#include "ui/WindowText.h"

#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>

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

void ApplySetupFont(QWidget* window)
{
    const core::FontDialog& font = core::TheProgram().setup.MainFont;
    if (font.faceName().empty()) return;
    SetPresFont(window, PresFontText(font));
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
