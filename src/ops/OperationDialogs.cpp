/*
 * Runs the modal dialogs of the copy, move and delete engine and turns what the user did in them
 * into answer values. The path dialogs fill their entries from raw bytes, are sized and centred by
 * one shared preparation step, and hand a target back only when accepted. The confirm dialog works
 * on copies of the caller's records and maps the ones still selected back by index. Beside it a
 * thread counts the files under the directories and posts each result to the GUI thread, through
 * totals that the two sides share by weak pointer.
 */
#include "ops/OperationDialogs.h"
#include "ui/WindowText.h"

#include "core/GuiInbox.h"
#include "core/Program.h"
#include "core/TextHelpers.h"
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "ops/TreeCount.h"
#include "platform/LocalTime.h"
#include "platform/PathAt.h"
#include "platform/WatchedCall.h"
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
#include <atomic>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace ops {
namespace {

template <class Form>
void Prepare(QDialog& dialog, Form& form, int id)
{
    // The widgets must exist first: the preparation looks up the dialog's line edits and measures
    // their contents.
    form.setupUi(&dialog);
    PrepareOperationDialog(dialog, id);
}

// Result code of the Ignore button. It has to differ from 1 and 2 and from the 0 that QDialog
// gives when it is rejected with Esc or closed.
constexpr int kIgnore = 5887;

// "Existing" (read-only) and "New " of the Overwrite and Invalid Name dialogs.
struct PathPair {
    // Construct this between setupUi and PrepareOperationDialog: the preparation widens only line
    // edits that already hold text, so paths filled in later would not be shown whole.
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

// Call this after the texts are set. The order inside matters too: font and entry widths decide
// the size, and centring needs the final size.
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
    const platform::Result<struct stat> st = platform::StatAt(path);
    if (!st) return {};
    return FileFacts{true, uint64_t(st->st_size), int64_t(st->st_mtime)};
}

std::string FileFactsText(const FileFacts& facts, const platform::NationalSettings& national)
{
    if (!facts.known) return {};
    const platform::LocalDateTime t = platform::ToLocalDateTime(facts.mtimeSeconds);
    const QString when =
        files::ContainerDateText({uint8_t(t.day), uint8_t(t.month), uint16_t(t.year)}, national) + "  " +
        files::ContainerTimeText({uint8_t(t.hours), uint8_t(t.minutes), uint8_t(t.seconds)}, national);
    // A size of 1 gives "1 byte", while 0 and 1234 give "0 bytes" and "1,234 bytes"; the date and
    // time follow after three spaces.
    return core::FormatThousands(facts.size) + (facts.size == 1 ? " byte   " : " bytes   ") + when.toStdString();
}

// Blocks in exec() until a button ends it. `target` is written only for the two overwrite answers;
// Ignore and Cancel leave the caller's string as it was.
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
    // Closing the dialog or pressing Esc gives 0, which lands here with the Cancel button's 2.
    if (result != 1) return OverwriteAnswer::Cancel;
    // An edited path answers for this one file only, so the checked box is then disregarded and
    // the answer is OverWrite.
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
    // Cancel leaves `target` untouched, so the caller still holds the path it passed in.
    if (dialog.exec() != QDialog::Accepted) return false;
    target = paths.target.bytes();
    return true;
}

namespace {

// The files and bytes under the dialog's directories, counted on a thread of their own: a
// huge tree or a dead mount must not hold the dialog up, which shows each count as it comes.
struct TreeTotals {
    struct Size {
        uint64_t files = 0;
        uint64_t bytes = 0;
    };
    // An empty optional means the tree has not been counted yet, which differs from a counted tree
    // with 0 files.
    std::vector<std::optional<Size>> trees;  // by the dialog's item; GUI thread only
    // Called after each stored result; null once the dialog has ended.
    std::function<void()> arrived;
};

// Starts the count and returns the flag that stops it. The flag is shared because the thread may
// outlive the dialog. Without directories no thread starts, and the returned flag has no reader.
std::shared_ptr<std::atomic<bool>> CountTreesBeside(const std::vector<ui::ItemRecord*>& items,
                                                    const std::shared_ptr<TreeTotals>& totals)
{
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::pair<size_t, std::string>> directories;
    // Paths are copied out here, on the GUI thread, so that the counting thread never touches a
    // record. The index kept with each path leads its result back to the right item even though
    // plain files are skipped.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->isDirectory()) directories.emplace_back(i, items[i]->fullPath());
    if (directories.empty()) return stop;
    core::GuiInbox* inbox = core::GuiInbox::program();
    // The weak pointer keeps a slow count from holding the totals alive after the dialog has
    // returned.
    platform::WatchedCall::start([directories = std::move(directories), stop, inbox,
                                  weak = std::weak_ptr<TreeTotals>(totals)] {
        for (const auto& [index, path] : directories) {
            TreeTotals::Size size;
            // A false result ends the whole thread, not just this tree: the directories after it
            // stay uncounted.
            if (!CountTree(path, size.files, size.bytes, [&] { return stop->load(); })) return;
            // The result is stored on the GUI thread, so `trees` needs no lock.
            inbox->post([weak, index = index, size] {
                const std::shared_ptr<TreeTotals> shown = weak.lock();
                if (!shown) return;
                shown->trees[index] = size;
                if (shown->arrived) shown->arrived();
            });
        }
    });
    return stop;
}

}  // namespace

// `shown` and `chain` run in parallel: index i is the same item in both, and in the totals.
// Nothing may reorder or drop an entry of `shown`, or the answer would name the wrong records.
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
            // The raw pointer stays good after the move below, since moving a unique_ptr does not
            // move the record it owns.
            shown.push_back(copy.get());
            records.push_back(std::move(copy));
        }
        container->insertRecords(std::move(records));
    }
    for (ui::ItemRecord* r : shown) container->setEmphasis(r, ui::Emphasis::Selected, true);
    if (!shown.empty()) container->setEmphasis(shown.front(), ui::Emphasis::Cursored, true);

    const auto totals = std::make_shared<TreeTotals>();
    // Sized before the count starts, because arriving results index into it without a check.
    totals->trees.resize(shown.size());
    // Adds the counted trees of the selected directories to the selection's own figures: a
    // selected tree of 10 files and 5,000 bytes raises them by that much. A deselected tree is
    // skipped but its count is kept, so selecting it again needs no new count. "counting..." stays
    // while any selected tree lacks its result.
    const auto summarize = [&] {
        bool selection = false;
        files::ListingCounts counts = files::CountSelection(container, &selection);
        bool counting = false;
        for (size_t i = 0; i < shown.size(); ++i) {
            if (!shown[i]->isDirectory() || !shown[i]->has(ui::Emphasis::Selected)) continue;
            if (const auto& tree = totals->trees[i]) {
                counts.files += tree->files;
                counts.bytes += tree->bytes;
            } else {
                counting = true;
            }
        }
        std::string text = files::SelectionSummaryText(counts, selection);
        if (counting) text += "  counting...";
        form.summary_5402->setText(ui::DecodedName(text));
    };
    totals->arrived = summarize;
    const std::shared_ptr<std::atomic<bool>> stopCounting = CountTreesBeside(shown, totals);
    // Sets the flag on every way out of the function, so the thread does not go on walking a large
    // tree for a dialog that is gone.
    const struct StopOnReturn {
        std::atomic<bool>& stop;
        ~StopOnReturn() { stop.store(true); }
    } stopOnReturn{*stopCounting};
    summarize();
    QObject::connect(container, &ui::Container::emphasisChanged, &dialog, [&](ui::ItemRecord*, uint32_t bits) {
        // Other emphasis changes, such as the cursor moving, do not alter the totals.
        if (bits & ui::Emphasis::Selected) summarize();
    });
    // Where the items go, as Force Delete says while it is ticked.
    const auto showFate = [&form](bool force) {
        form.fateText->setText(force ? QStringLiteral("The selected items are deleted for good.")
                                     : QStringLiteral("The selected items go to the Trash."));
    };
    // toggled reports changes only, so the first text has to be set directly.
    showFate(false);
    QObject::connect(form.force_5101, &QCheckBox::toggled, &dialog, showFate);
    PrepareOperationDialog(dialog, DLG_CONFIRM);
    QObject::connect(form.ok_1, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(form.no_2, &QPushButton::clicked, &dialog, &QDialog::reject);

    ConfirmResult result;
    const int answer = dialog.exec();
    // The callback refers to locals of this function; it is cleared before they go so that a late
    // result cannot call it.
    totals->arrived = nullptr;
    if (answer != QDialog::Accepted) return result;
    result.confirmed = true;
    result.forceDelete = form.force_5101->isChecked();
    // Keeps the caller's order: with A, B and C shown and B deselected, the chain is A, C. It can
    // be empty although `confirmed` is true.
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i]->has(ui::Emphasis::Selected)) result.chain.push_back(chain[i]);
    return result;
}

// An empty name accepted with OK looks the same to the caller as Cancel.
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
