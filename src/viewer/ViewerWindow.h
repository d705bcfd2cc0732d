// The file viewer: a top-level window of its own for the files selected when View File was
// given. The first is shown; the Window submenu lists them all to switch between. It searches,
// and shows the setup's viewer colours and font.
#pragma once
#include "shell/ChildWindow.h"

#include <QPointer>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace viewer {

class TextView;

class ViewerWindow : public shell::ChildWindow {
    Q_OBJECT
public:
    // Opens a viewer on the first of `paths` and lists all of them. Returns nullptr, with
    // message 6006 shown, when the first file cannot be opened; nullptr for no paths.
    static ViewerWindow* open(std::vector<std::string> paths);
    ~ViewerWindow() override;

    // The viewer's commands: from its own menu and keys, and 2078 from its Font page.
    void command(int id) override;
    QWidget* focusTarget() override;

    TextView* textView() const { return view_; }
    QMenu* windowMenu() const { return windowMenu_; }
    // Index of the listed file shown.
    size_t shownEntry() const { return shown_; }

    // The command handlers (registered by RegisterCommands).
    void runSearchDialog();
    void findNext();
    void runSettings();
    void changeFont();
    // Shows the n-th listed file (0-based); entries after the twentieth do nothing.
    void showEntry(size_t n);

    // The setup's viewer colours and font on the text view.
    void applySetup();

signals:
    // The viewer font of the setup changed (through this window's font dialog).
    void fontChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit ViewerWindow(std::vector<std::string> paths, QWidget* parent);
    void buildMenus();
    // Shows the listed file in a new text view; false when it could not be opened (6006 shown).
    bool load(size_t n);
    void place();
    void onSearchFinished(bool found);
    void setFindNextEnabled(bool enabled);

    std::vector<std::string> paths_;
    size_t shown_ = 0;
    TextView* view_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    std::vector<QAction*> entries_;
};

// Every open viewer, newest first.
std::vector<ViewerWindow*> OpenViewers();

}  // namespace viewer
