// What every dialog built from a .ui file needs: controls named by their ids, the setup's
// font, and entry fields that give back a path's own bytes.
#pragma once
#include <QString>
#include <string>

class QLineEdit;
class QWidget;

namespace ui {

// Designer names controls "<word>_<id>" (a C++ name cannot start with a digit); this renames
// every such child to its id, so that "target_5882" becomes "5882". The dialog itself gets
// `dialogId`.
void NameControlsById(QWidget* dialog, int dialogId);

// The setup's main font ("points.face"), when one is set; false when none is.
bool ApplySetupFont(QWidget* window);

// Widens `edit` so that its whole text shows, as far as 85 % of the screen allow, and
// shows the start of the text (a long path is read from its beginning).
void ShowWholeText(QLineEdit* edit);

// The width a window manager's title bar needs for `title` beside its icon and buttons.
int TitleBarWidth(const QWidget* window, const QString& title);

// Widens a top-level `window` so that the window manager has room for its whole title beside
// the frame's icon and buttons.
void FitTitle(QWidget* window);

// An entry field showing bytes that need not be UTF-8: what the user left unchanged comes back
// byte for byte, an edited text in the file-name encoding.
class BytesEntry {
public:
    explicit BytesEntry(QLineEdit* edit) : edit_(edit) {}
    void setBytes(const std::string& bytes);
    std::string bytes() const;
    bool changed() const;
    QLineEdit* edit() const { return edit_; }

private:
    QLineEdit* edit_;
    std::string shownBytes_;
    QString shownText_;
};

}  // namespace ui
