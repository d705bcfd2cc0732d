/*
 * Shows a modal dialog filled from a path's current attributes and modification time, and returns
 * the edited values, or nullopt unless it was accepted. The time is split into local date and time
 * fields, with the day field's maximum following the month and year. OK checks the assembled date
 * before accepting, and the answer is read from the same widgets after exec returns.
 */
#include "ops/AttributeDialog.h"

#include "ops/DateEntry.h"
#include "ops/OperationDialogs.h"
#include "ui/Beep.h"
#include "ui/DialogSupport.h"

#include "ui_AttributeDialog.h"

#include <QDialog>
#include <algorithm>

namespace ops {

std::optional<AttributeAnswer> RunAttributeDialog(QWidget* owner, const std::string& path,
                                                  const platform::PathInformation& info, platform::YearRange years)
{
    QDialog dialog(owner);
    Ui::AttributeDialog form;
    form.setupUi(&dialog);
    ui::BytesEntry shownPath(form.path_5402);
    shownPath.setBytes(path);
    form.path_5402->setCursorPosition(0);

    // One table pairs each box with its bit for both filling the form and reading it back, so the
    // two directions cannot disagree.
    const std::pair<QCheckBox*, uint32_t> boxes[] = {{form.readOnly_5601, platform::FILE_READONLY},
                                                     {form.hidden_5602, platform::FILE_HIDDEN},
                                                     {form.system_5603, platform::FILE_SYSTEM},
                                                     {form.archive_5604, platform::FILE_ARCHIVED}};
    for (const auto& [box, bit] : boxes) box->setChecked(info.attributes & bit);

    const platform::LocalDateTime written = platform::ToLocalDateTime(info.mtimeSeconds);
    form.year_5609->setRange(years.first, years.last);
    // A year outside the range is shown as the nearest limit, and accepting the dialog then
    // returns that limit: with a range starting at 1980, a file from 1975 shows 1980.
    form.year_5609->setValue(std::clamp(written.year, years.first, years.last));
    form.month_5607->setValue(written.month);
    // The day field offers the days of the month shown, so that no invalid date can be entered;
    // a day past the new month's end becomes its last (a wrapping field would go to the 1st).
    const auto fitDays = [&form] {
        const int days = std::max(1, DaysInMonth(form.year_5609->value(), form.month_5607->value()));
        if (form.day_5608->value() > days) form.day_5608->setValue(days);
        form.day_5608->setMaximum(days);
    };
    // Must run before the day is set, since a spin box cuts a value to its current maximum, and
    // the signals that call it later are not connected yet. If clamping moved 29 February into a
    // common year, the day becomes 28.
    fitDays();
    form.day_5608->setValue(written.day);
    QObject::connect(form.month_5607, &QSpinBox::valueChanged, &dialog, fitDays);
    QObject::connect(form.year_5609, &QSpinBox::valueChanged, &dialog, fitDays);
    form.hours_5610->setValue(written.hours);
    form.minutes_5611->setValue(written.minutes);
    form.seconds_5612->setValue(written.seconds);

    const auto fields = [&form] {
        platform::LocalDateTime when;
        when.year = form.year_5609->value();
        when.month = form.month_5607->value();
        when.day = form.day_5608->value();
        when.hours = form.hours_5610->value();
        when.minutes = form.minutes_5611->value();
        when.seconds = form.seconds_5612->value();
        return when;
    };
    // An invalid date only beeps and leaves the dialog open with its entries. Capturing locals by
    // reference works because exec below blocks until the dialog ends.
    QObject::connect(form.ok_1, &QPushButton::clicked, &dialog, [&] {
        if (IsValidDateTime(fields(), years)) dialog.accept();
        else ui::Beep();
    });
    QObject::connect(form.cancel_2, &QPushButton::clicked, &dialog, &QDialog::reject);
    PrepareOperationDialog(dialog, DLG_CHANGE_ATTRIBUTE);
    form.readOnly_5601->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;

    AttributeAnswer answer;
    // Only these four bits are added here; other bits in info.attributes are not carried over to
    // the answer.
    for (const auto& [box, bit] : boxes)
        if (box->isChecked()) answer.attributes |= bit;
    answer.repeatForAll = form.repeat_5606->isChecked();
    answer.written = fields();
    return answer;
}

}  // namespace ops
