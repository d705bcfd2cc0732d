/*
 * Lets the user keep a sorted list of texts and pick or type one of them, and builds the filter
 * dialog on top of that. TextListDialog edits the program's list directly, so Add and Delete take
 * effect even if the dialog is then closed; what happens with the chosen text is left to act() of
 * the derived class. Names are shown decoded, while their exact bytes travel beside them in the
 * list items. FilterDialog stores the pattern in one window's record but the attribute boxes in
 * the setup shared by all, which is why ShowFilterDialog() may list every file window again.
 */
#include "files/FilterDialog.h"

#include "ui/DialogSupport.h"

#include "resources/VDL.h"
#include "shell/MainWindow.h"
#include "core/DataFile.h"
#include "core/Program.h"
#include "core/TextList.h"
#include "core/WindowList.h"
#include "core/WindowRecord.h"
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "ui/MessageBox.h"
#include "ui/PmGeometry.h"
#include "ui/WindowText.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace files {

namespace {

// Bytes of an entry that its place in VDL.VDL holds (with the terminator). The entry field's
// limit counts characters, which a name in another script exceeds in bytes long before.
constexpr std::size_t kEntryBytes = core::kBlockTextWidth - 1;
// Bits of SearchAttributes: both boxes ticked store 2 + 4 = 6, neither stores 0.
constexpr uint32_t kSearchHidden = 2;
constexpr uint32_t kSearchSystem = 4;

QPushButton* AddButton(QHBoxLayout* row, QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    // An auto-default button would become the default when focused; with this off, Enter stays
    // with the action button.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

}  // namespace

TextListDialog::TextListDialog(QWidget* parent, int dialogId, const QString& title, int entryId, int listId,
                               const QString& actionText, core::TextList& list, const std::string& initial,
                               QWidget* extra)
    : QDialog(parent), texts_(list), extra_(extra)
{
    setObjectName(QString::number(dialogId));
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    entry_ = new QLineEdit(this);
    entryText_.emplace(entry_);
    entry_->setObjectName(QString::number(entryId));
    entry_->setMaxLength(int(kEntryBytes));
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(listId));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(entry_);
    layout->addWidget(list_);
    // The layout makes the dialog the parent of the extra widget, which may come in without one,
    // so the dialog deletes it.
    if (extra) layout->addWidget(extra);
    auto* row = new QHBoxLayout;
    QPushButton* action = AddButton(row, this, ID_ACTION_BUTTON, actionText);
    action->setDefault(true);
    add_ = AddButton(row, this, ID_ADD_BUTTON, tr("&Add"));
    delete_ = AddButton(row, this, ID_DELETE_BUTTON, tr("&Delete"));
    QPushButton* close = AddButton(row, this, ID_CLOSE_BUTTON, tr("Close"));
    layout->addLayout(row);

    connect(action, &QPushButton::clicked, this, [this] { act(false); });
    connect(close, &QPushButton::clicked, this, [this] { done(kDialogClosed); });
    connect(add_, &QPushButton::clicked, this, [this] {
        // A full list or an entry that is too long is turned away before the list is touched.
        if (texts_.full()) return;
        const std::string entry = entryBytes();
        if (refusedAsTooLong(entry)) return;
        texts_.InsertSorted(entry);
        refill();
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        const QList<QListWidgetItem*> selected = list_->selectedItems();
        if (selected.isEmpty()) return;
        // The row serves as index into texts_. This holds because refill() adds the items in list
        // order and the widget does not sort them itself; sorting there would delete the wrong
        // entry.
        texts_.RemoveListEntry(size_t(list_->row(selected.front())));
        refill();
    });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = list_->selectedItems();
        if (selected.isEmpty()) return;
        delete_->setEnabled(true);
        // Takes the stored bytes, not the shown text, since decoding a name for display need not
        // be reversible.
        entryText_->setBytes(selected.front()->data(Qt::UserRole).toByteArray().toStdString());
    });
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        entryText_->setBytes(item->data(Qt::UserRole).toByteArray().toStdString());
        act(true);
    });

    entryText_->setBytes(initial);
    refill();
}

// True means the user has been told and the caller must stop. The dialog stays open with the entry
// untouched, so it can be shortened.
bool TextListDialog::refusedAsTooLong(const std::string& entry)
{
    // An entry that would vanish at the next save is not taken.
    if (entry.size() <= kEntryBytes) return false;
    ui::MessageBox::show(this,
                         tr("The entry is %1 bytes long: at most %2 bytes can be remembered.").arg(entry.size()).arg(kEntryBytes),
                         tr("Vandrel - %1").arg(windowTitle()), ui::MessageBox::Buttons::Ok, ui::MessageBox::Icon::Warning);
    entry_->setFocus();
    return true;
}

std::string TextListDialog::entryBytes() const
{
    return entryText_->bytes();
}

void TextListDialog::refill()
{
    list_->setUpdatesEnabled(false);
    {
        // Keeps the selection handler from running while the list is half rebuilt. The block ends
        // the silence before the buttons are set below.
        const QSignalBlocker quiet(list_);
        list_->clear();
        for (const std::string& text : texts_) {
            auto* item = new QListWidgetItem(ui::DecodedName(text), list_);
            item->setData(Qt::UserRole, QByteArray::fromStdString(text));
        }
    }
    list_->setUpdatesEnabled(true);
    // Nothing is selected after a rebuild; the selection handler enables Delete again.
    delete_->setEnabled(false);
    add_->setEnabled(!texts_.full());
    entry_->selectAll();
    entry_->setFocus();
}

int TextListDialog::run()
{
    // The font decides the size and the size decides the centred position, so these three steps
    // keep this order.
    ui::ApplySetupFont(this);
    adjustSize();
    ui::CenterWindow(this, shell::MainWindow::instance());
    entry_->selectAll();
    entry_->setFocus();
    // Named with its class on purpose: a derived exec() calls run(), so a virtual call here would
    // recurse without end.
    return QDialog::exec();
}

FilterDialog::FilterDialog(QWidget* parent, core::WindowRecord& record)
    : TextListDialog(parent, vdl::DLG_FILTER, tr("Filter"), ID_FILTER_ENTRY, ID_FILTER_LIST, tr("Set"),
                     core::TheProgram().filters, record.FilterPattern, new QWidget),
      record_(record)
{
    QWidget* boxes = extraArea();
    auto* row = new QHBoxLayout(boxes);
    row->setContentsMargins(0, 0, 0, 0);
    system_ = new QCheckBox(tr("System Attribute"), boxes);
    system_->setObjectName(QString::number(ID_FILTER_SYSTEM));
    hidden_ = new QCheckBox(tr("Hidden Attribute"), boxes);
    hidden_->setObjectName(QString::number(ID_FILTER_HIDDEN));
    row->addWidget(system_);
    row->addWidget(hidden_);
    // The boxes start from the shared setup, not from the window's record, so they look the same
    // whichever window opened the dialog.
    const uint32_t attributes = core::TheProgram().setup.SearchAttributes;
    system_->setChecked(attributes & kSearchSystem);
    hidden_->setChecked(attributes & kSearchHidden);
}

void FilterDialog::act(bool fromList)
{
    // The window's pattern is kept in VDL.VDL as well.
    if (refusedAsTooLong(entryBytes())) return;
    // A double-clicked pattern is taken without the attribute boxes.
    if (!fromList)
        core::TheProgram().setupStore.set(&core::SetupRecord::SearchAttributes,
                                          (system_->isChecked() ? kSearchSystem : 0) | (hidden_->isChecked() ? kSearchHidden : 0));
    // Only the record changes here; kDialogDone tells the caller that there is a pattern to apply.
    // When the entry is refused above, neither boxes nor pattern are stored.
    record_.FilterPattern = entryBytes();
    done(kDialogDone);
}

int ShowFilterDialog(QWidget* owner, core::WindowRecord& record)
{
    core::Program& program = core::TheProgram();
    // Copied before the dialog runs, because act() changes the setup while exec() is still under
    // way.
    const uint32_t attributes = program.setup.SearchAttributes;
    FilterDialog dialog(owner, record);
    const int result = dialog.exec();
    // What the attributes find shows at once, in every file window: listed again here, so
    // that a selection by the pattern that follows sees the new records.
    if (program.setup.SearchAttributes != attributes)
        for (core::WindowListNode* node : program.windows.newestFirst())
            if (node->record && node->record->WindowKind == vdl::WK_FILE)
                if (auto* window = qobject_cast<FileWindow*>(node->record->Client.data())) ListDirectory(window, window->spec());
    return result;
}

}  // namespace files
