// The main window: the only top-level frame. It carries the menu, the toolbar slot, the MDI
// area with every child window and the info bar, and routes every command either to its own
// handlers or to the client of the current window.
#pragma once
#include "shell/ChildWindow.h"
#include "core/Program.h"
#include "ui/PmGeometry.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace shell {

class InfoBar;
class HelpInstance;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(core::Program& program, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The program's main window while it exists (GUI thread).
    static MainWindow* instance();

    // The help instance of the program, owned by the main window; nullptr before start-up
    // installs it.
    HelpInstance* help() const { return help_.get(); }
    void setHelp(std::unique_ptr<HelpInstance> help);

    QMdiArea* mdiArea() const { return mdi_; }
    InfoBar* infoBar() const { return infoBar_; }
    QWidget* toolbarSlot() const { return toolbarSlot_; }

    // The record of the child window created or activated last.
    core::WindowRecord* currentWindow() const { return current_; }
    void setCurrentWindow(core::WindowRecord* record) { current_ = record; }

    // Every menu item, accelerator and toolbar item arrives here as its command id.
    void command(int id);
    // Whether command() would carry `id` out now; the menus grey what it would refuse.
    bool commandEnabled(int id) const;

    // Places a new child window in the MDI area (hidden until shown) and registers it in the
    // window list under `name`; it becomes the current window.
    QMdiSubWindow* addChildWindow(ChildWindow* client, const std::string& name);
    // Moves and sizes a child frame to a rectangle in the system's coordinates of the client area.
    void placeChildFrame(QMdiSubWindow* frame, const ui::PmRect& rect);
    // A child frame's normal place (whatever its state: Qt keeps only the icon strip or the
    // whole client for a minimized or maximized subwindow).
    ui::PmRect childFrameRect(const QMdiSubWindow* frame) const;
    // The normal place with the state in the position flags (FRAME_MINIMIZED, FRAME_MAXIMIZED),
    // as VDL.VDL keeps it.
    core::Swp childFramePos(const QMdiSubWindow* frame) const;
    // Puts a child frame back where a saved position says, kept inside the client, shows it and
    // gives it the saved state. Until the user first presses a key or a mouse button, the place
    // is measured again whenever the client changes its size: a window manager may maximize
    // the main window only after its windows were placed.
    void restoreChildFrame(QMdiSubWindow* frame, const core::Swp& pos);
    // The frame of the Drives and Directory window, if it exists.
    QMdiSubWindow* dirsFrame() const;
    // The Drives and Directory window of the program's main window, if both exist.
    static ChildWindow* dirsClient();

    // The save request: writes VDL.VDL when the force-save flag or a save mode asks for it.
    // Returns false only when the file could not be created.
    bool saveApplication();

    // Main frame geometry in the system's desktop coordinates.
    void placeFromSetup(bool dataFileRead, int infoBarWidth);

    // Writes the time and date fields of the info bar (timer 2 calls it every minute).
    void showTimeOfDay();

    // The main window's own commands (registered by shell::RegisterCommands).
    void exitCommand();
    // Exit while a request (a copy, a Find) runs: asks whether to stop it and exit.
    void exitWhileBusy();
    void closeAllFileWindows();
    void toggleClock();
    void saveSetup();
    void toggleBar(uint16_t bit);
    // Unlinks a closing window's record from the window list (false: the window stays open);
    // the next older window of the main window becomes the current window and is activated.
    bool removeWindow(ChildWindow* client);
    // Window menu entry n (from the newest window) and Next Window.
    void activateWindowEntry(int n);
    void nextWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildWindowMenu();
    void greyRefusedItems(QMenu* menu) const;
    void buildFastpathMenu();
    void buildMacroMenu();
    void updateSetupMenuTexts();
    void onSubWindowActivated(QMdiSubWindow* frame);
    bool closeChildWindow(QMdiSubWindow* frame);
    void activateListNode(core::WindowListNode* node, bool focusContainer);
    ChildWindow* ownClient() const;
    ChildWindow* treeClient() const;
    ChildWindow* routedClient(const core::CommandSpec& spec) const;
    void recordMainFrame();
    // The window blocks in window-list order; the file windows' only when `fileWindows`.
    void appendWindowBlocks(std::vector<core::DataFileBlock>& blocks, bool fileWindows);
    void applyPresentationFontToWindows(const QFont& font);

    struct RestoredPlace {
        QPointer<QMdiSubWindow> frame;
        ui::PmRect saved;  // as the data file gave it
        QRect placed;      // where it went in the client's coordinates
    };
    void placeRestored(RestoredPlace& place);
    void measureRestoredPlaces();
    void dropRestoredPlaces();

    core::Program& program_;
    std::vector<RestoredPlace> restoredPlaces_;
    QPointer<QObject> restoredPlacesWatch_;
    bool measuringRestoredPlaces_ = false;
    std::unique_ptr<HelpInstance> help_;
    QMdiArea* mdi_ = nullptr;
    InfoBar* infoBar_ = nullptr;
    QWidget* toolbarSlot_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QMenu* fastpathMenu_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    class QTimer* clock_ = nullptr;
    core::WindowRecord* current_ = nullptr;
    bool forceSave_ = false;
    bool closing_ = false;
    bool presentationChanging_ = false;
};

}  // namespace shell
