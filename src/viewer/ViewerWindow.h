// The file viewer: a top-level window of its own for the files selected when View File was
// given. The first is shown; the Window submenu lists them all to switch between. It searches,
// and shows the setup's viewer colours and font.
#pragma once
#include "shell/ChildWindow.h"

class QLabel;

namespace viewer {
class TextSource;
}

#include <QPointer>
#include <memory>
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
    // message 6006 shown, when the first file cannot be opened; nullptr for no paths; nullptr
    // when the file does not answer at once (a slow or dead mount): its window then opens when
    // it answers, or "not ready" is shown after the drive time limit.
    static ViewerWindow* open(std::vector<std::string> paths);
    ~ViewerWindow() override;

    // The viewer's commands: from its own menu and keys, and 2078 from its Font page.
    void command(int id) override;
    QWidget* focusTarget() override;

    TextView* textView() const { return view_; }
    QMenu* windowMenu() const { return windowMenu_; }

    // The command handlers (registered by RegisterCommands).
    void runSearchDialog();
    void findNext();
    // Find Next is offered once a search has found its text.
    bool findNextReady() const { return findNextReady_; }
    void runSettings();
    void changeFont();
    // Shows the n-th listed file (0-based); entries after the twentieth do nothing.
    void showEntry(size_t n);

    // The setup's viewer colours and font on the text view; again whenever the setup changes them.
    void applySetup();

signals:
    // The viewer font of the setup changed (through this window's font dialog).
    void fontChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit ViewerWindow(std::vector<std::string> paths, QWidget* parent);
    void buildMenus();
    static ViewerWindow* create(std::vector<std::string> paths, std::shared_ptr<const TextSource> source, int error);
    // Shows the listed file, opened as `source` (null: `error`), in a new text view; false when
    // it could not be opened (6006 shown).
    bool display(size_t n, std::shared_ptr<const TextSource> source, int error);
    void place();
    void onSearchFinished(bool found);
    void setFindNextEnabled(bool enabled);
    bool findNextReady_ = false;

    std::vector<std::string> paths_;
    size_t shown_ = 0;
    TextView* view_ = nullptr;
    QLabel* status_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    std::vector<QAction*> entries_;
};

// Every open viewer, newest first.
std::vector<ViewerWindow*> OpenViewers();

}  // namespace viewer
