#include "ops/OperationDialogs.h"
#include "ui/WindowText.h"

#include "core/Program.h"
#include "core/TextHelpers.h"
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "platform/LocalTime.h"
#include "platform/PathAt.h"
#include "shell/MainWindow.h"
#include "ui/Container.h"
#include "ui/ContainerCommands.h"
#include "ui/DialogSupport.h"
#include "ui/ItemRecord.h"
#include "ui/PmGeometry.h"

#include "ui_ConfirmDialog.h"
#include "ui_CreateDirectoryDialog.h"
#include "ui_InvalidNameDialog.h"
#include "ui_OverwriteDialog.h"

#include <QAbstractSpinBox>
#include <QDialog>
#include <QLineEdit>
#include <QFile>
#include <QVBoxLayout>
#include <memory>
#include <sys/stat.h>

namespace ops {
namespace {

template <class Form>
void Prepare(QDialog& dialog, Form& form, int id)
{
    form.setupUi(&dialog);
    PrepareOperationDialog(dialog, id);
}

constexpr int kIgnore = 5887;

// "Existing" (read-only) and "New " of the Overwrite and Invalid Name dialogs.
struct PathPair {
    template <class Form>
    PathPair(Form& form, const std::string& existingPath, const std::string& targetPath)
        : existing(form.existing_5881), target(form.target_5882)
    {
        existing.setBytes(existingPath);
        target.setBytes(targetPath);
        form.target_5882->setFocus();
    }
    ui::BytesEntry existing;
    ui::BytesEntry target;
};

}  // namespace

void PrepareOperationDialog(QDialog& dialog, int id)
{
    ui::NameControlsById(&dialog, id);
    ui::ApplySetupFont(&dialog);
    // Paths show whole where the screen has room, from their start where it has not.
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (!qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) && !edit->text().isEmpty()) ui::ShowWholeText(edit);
    dialog.adjustSize();
    ui::FitTitle(&dialog);
    ui::CenterWindow(&dialog, shell::MainWindow::instance());
}

FileFacts ReadFileFacts(const std::string& path)
{
    struct stat st;
    if (platform::StatAt(path, st) != 0) return {};
    return FileFacts{true, uint64_t(st.st_size), int64_t(st.st_mtime)};
}

std::string FileFactsText(const FileFacts& facts, const platform::NationalSettings& national)
{
    if (!facts.known) return {};
    const platform::LocalDateTime t = platform::ToLocalDateTime(facts.mtimeSeconds);
    const QString when =
        files::ContainerDateText({uint8_t(t.day), uint8_t(t.month), uint16_t(t.year)}, national) + "  " +
        files::ContainerTimeText({uint8_t(t.hours), uint8_t(t.minutes), uint8_t(t.seconds)}, national);
    return core::FormatThousands(facts.size) + (facts.size == 1 ? " byte   " : " bytes   ") + when.toStdString();
}

OverwriteAnswer RunOverwriteDialog(QWidget* owner, const std::string& existing, std::string& target,
                                   const FileFacts& existingFacts, const FileFacts& targetFacts)
{
    QDialog dialog(owner);
    Ui::OverwriteDialog form;
    form.setupUi(&dialog);
    PathPair paths(form, existing, target);
    const platform::NationalSettings& national = core::TheProgram().national;
    form.existingFacts->setText(QString::fromStdString(FileFactsText(existingFacts, national)));
    form.targetFacts->setText(QString::fromStdString(FileFactsText(targetFacts, national)));
    PrepareOperationDialog(dialog, DLG_OVERWRITE);
    QObject::connect(form.ok_1, &QPushButton::clicked, &dialog, [&] { dialog.done(1); });
    QObject::connect(form.ignore_5887, &QPushButton::clicked, &dialog, [&] { dialog.done(kIgnore); });
    QObject::connect(form.cancel_2, &QPushButton::clicked, &dialog, [&] { dialog.done(2); });
    const int result = dialog.exec();
    if (result == kIgnore) return OverwriteAnswer::Ignore;
    if (result != 1) return OverwriteAnswer::Cancel;
    const bool edited = paths.target.changed();
    target = paths.target.bytes();
    return form.all_5884->isChecked() && !edited ? OverwriteAnswer::OverWriteAll : OverwriteAnswer::OverWrite;
}

bool RunInvalidNameDialog(QWidget* owner, const std::string& existing, std::string& target)
{
    QDialog dialog(owner);
    Ui::InvalidNameDialog form;
    form.setupUi(&dialog);
    PathPair paths(form, existing, target);
    PrepareOperationDialog(dialog, DLG_INVALID_NAME);
    QObject::connect(form.ok_1, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(form.cancel_2, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return false;
    target = paths.target.bytes();
    return true;
}

ConfirmResult RunConfirmDialog(QWidget* owner, const std::vector<ui::ItemRecord*>& chain)
{
    QDialog dialog(owner);
    Ui::ConfirmDialog form;
    form.setupUi(&dialog);
    auto* container = new ui::Container(1052, form.containerSlot);
    auto* slotLayout = new QVBoxLayout(form.containerSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(container);
    ui::SetTextView(container);
    container->setSelectionStyle(ui::Container::SelectionStyle::Extended);
    // The dialog shows records of its own standing for the window's; the answer maps them back.
    std::vector<ui::ItemRecord*> shown;
    {
        std::vector<std::unique_ptr<ui::ItemRecord>> records;
        for (const ui::ItemRecord* item : chain) {
            auto copy = std::make_unique<ui::ItemRecord>();
            copy->setFullPath(item->fullPath());
            copy->FileName = std::string(item->lastPathComponent());  // the text the list shows
            copy->Attributes = item->Attributes;
            copy->Size = item->Size;
            shown.push_back(copy.get());
            records.push_back(std::move(copy));
        }
        container->insertRecords(std::move(records));
    }
    for (ui::ItemRecord* r : shown) container->setEmphasis(r, ui::Emphasis::Selected, true);
    if (!shown.empty()) container->setEmphasis(shown.front(), ui::Emphasis::Cursored, true);
    const auto summarize = [&] {
        bool selection = false;
        const files::ListingCounts counts = files::CountSelection(container, &selection);
        form.summary_5402->setText(ui::DecodedName(files::SelectionSummaryText(counts, selection)));
    };
    summarize();
    QObject::connect(container, &ui::Container::emphasisChanged, &dialog, [&](ui::ItemRecord*, uint32_t bits) {
        if (bits & ui::Emphasis::Selected) summarize();
    });
    PrepareOperationDialog(dialog, DLG_CONFIRM);
    QObject::connect(form.ok_1, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(form.no_2, &QPushButton::clicked, &dialog, &QDialog::reject);

    ConfirmResult result;
    if (dialog.exec() != QDialog::Accepted) return result;
    result.confirmed = true;
    result.forceDelete = form.force_5101->isChecked();
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i]->has(ui::Emphasis::Selected)) result.chain.push_back(chain[i]);
    return result;
}

std::string RunCreateDirectoryDialog(QWidget* owner, const std::string& parent)
{
    QDialog dialog(owner);
    Ui::CreateDirectoryDialog form;
    Prepare(dialog, form, DLG_CREATE_DIRECTORY);
    form.where_5402->setText(ui::DecodedName(parent));
    ui::BytesEntry name(form.name_5501);
    QObject::connect(form.ok_1, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(form.cancel_2, &QPushButton::clicked, &dialog, &QDialog::reject);
    form.name_5501->setFocus();
    if (dialog.exec() != QDialog::Accepted) return {};
    return name.bytes();
}

}  // namespace ops
