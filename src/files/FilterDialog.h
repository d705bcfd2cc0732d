// The Filter dialog (5990) and the dialog shape it shares with the Fastpath dialog: an entry
// field over a remembered text list with Add, Delete and Close.
#pragma once
#include "ui/DialogSupport.h"

#include <QDialog>
#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace core {
class TextList;
struct WindowRecord;
}  // namespace shell

namespace files {

// Dialog results: the action button (Set, Switch To) or a double-clicked item closes with
// kDialogDone, Close and Esc with kDialogClosed.
inline constexpr int kDialogDone = 0;
inline constexpr int kDialogClosed = 2;

inline constexpr int ID_FILTER_ENTRY = 5854;
inline constexpr int ID_FILTER_LIST = 5991;
inline constexpr int ID_FILTER_SYSTEM = 5851;
inline constexpr int ID_FILTER_HIDDEN = 5852;
inline constexpr int ID_FASTPATH_ENTRY = 5861;
inline constexpr int ID_FASTPATH_LIST = 1051;
inline constexpr int ID_ACTION_BUTTON = 1;
inline constexpr int ID_ADD_BUTTON = 2461;
inline constexpr int ID_DELETE_BUTTON = 2463;
inline constexpr int ID_CLOSE_BUTTON = 2;

class TextListDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit* entryField() const { return entry_; }
    QListWidget* listBox() const { return list_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* deleteButton() const { return delete_; }

    // The entry field's text as bytes: the bytes it was filled with while the text is unchanged.
    std::string entryBytes() const;

    void reject() override { done(kDialogClosed); }

protected:
    // `extra` (may be null) goes between the list and the buttons.
    TextListDialog(QWidget* parent, int dialogId, const QString& title, int entryId, int listId,
                   const QString& actionText, core::TextList& list, const std::string& initial, QWidget* extra);
    // Action button pressed, or an item double-clicked (`fromList`).
    virtual void act(bool fromList) = 0;
    // True, after saying so, when `entry` is longer than its place in VDL.VDL.
    bool refusedAsTooLong(const std::string& entry);
    // Main font, placed over the main window, focus in the entry field; then runs modally.
    int run();
    QWidget* extraArea() const { return extra_; }

private:
    void refill();

    core::TextList& texts_;
    QWidget* extra_;
    QLineEdit* entry_;
    QListWidget* list_;
    QPushButton* add_;
    QPushButton* delete_;
    std::optional<ui::BytesEntry> entryText_;  // the entry field's bytes
};

class FilterDialog : public TextListDialog {
    Q_OBJECT
public:
    // Edits record.FilterPattern, the program's filter list and SearchAttributes.
    FilterDialog(QWidget* parent, core::WindowRecord& record);
    QCheckBox* systemBox() const { return system_; }
    QCheckBox* hiddenBox() const { return hidden_; }
    int exec() override { return run(); }

protected:
    void act(bool fromList) override;

private:
    core::WindowRecord& record_;
    QCheckBox* system_;
    QCheckBox* hidden_;
};

// Runs the dialog modally over the main window; kDialogDone or kDialogClosed. Search attributes
// it changed list every file window again.
int ShowFilterDialog(QWidget* owner, core::WindowRecord& record);

}  // namespace files
