#include "shell/MainWindow.h"
#include "ui/WindowText.h"

#include "platform/CurrentDirectory.h"
#include "platform/Profile.h"
#include "platform/Trace.h"
#include "resources/CommandIds.h"
#include "resources/MainMenu.h"
#include "resources/VDL.h"
#include "shell/Commands.h"
#include "shell/Help.h"
#include "shell/InfoBar.h"
#include "shell/OperationMessages.h"
#include "shell/SaveMessages.h"
#include "shell/ProductInfoDialog.h"
#include "core/Job.h"
#include "core/OperationState.h"
#include "core/WindowReadiness.h"
#include "ui/SetupColors.h"
#include "core/TextHelpers.h"
#include "shell/WindowArrangement.h"
#include "ui/Beep.h"
#include "ui/CommandItems.h"
#include "ui/DesignPixels.h"
#include "ui/DialogSupport.h"
#include "ui/MenuBuilder.h"
#include "ui/MessageBox.h"
#include "ui/StockIcons.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace shell {

namespace {

QPointer<MainWindow> g_instance;

constexpr int kToolbarSlotHeight = 28;
constexpr int kTimeOfDayTimerMs = 60000;
// Pixels of the main window that must lie on the screen for its saved place to be used.
constexpr int kMinimumVisible = 40;
// The main window's height before it was ever placed, design pixels.
constexpr int kDefaultMainHeight = 474;

// In proportion to the setup's font, which the windows inside show their entries in.
int DefaultMainHeight()
{
    // Never shown; it only carries the setup's font into the conversion.
    QWidget probe;
    ui::ApplySetupFont(&probe);
    return ui::DesignPixels(kDefaultMainHeight, probe.font());
}

using ui::SwpFromRect;

// The client whose record this is: the tree client for the Drives and Directory window (its
// Client field names the file window activated last), the own client otherwise.
ChildWindow* OwnerOf(const core::WindowRecord& record)
{
    // Null when the chosen field is unset or holds something other than a ChildWindow, so callers
    // test the result.
    return qobject_cast<ChildWindow*>((record.WindowKind == vdl::WK_TREE ? record.TreeClient : record.Client).data());
}

const char* BlockTypeName(uint16_t type)
{
    switch (type) {
    case vdl::DRVBOXRECORD: return "DRVBOXRECORD";
    case vdl::DIRBOXRECORD: return "DIRBOXRECORD";
    case vdl::FLEBOXRECORD: return "FLEBOXRECORD";
    default: return "";
    }
}

// While restored child places are still measured: the client's size changes and the user's
// first key or mouse press.
class RestoredPlacesWatch : public QObject {
public:
    // The client is the parent, so the watch cannot outlive it. The application filter sees the
    // events of all widgets, hence the test against client_. A resize of the client comes through
    // both filters, and measuring a second time gives the same places.
    RestoredPlacesWatch(QWidget* client, std::function<void()> clientResized, std::function<void()> userInput)
        : QObject(client), client_(client), clientResized_(std::move(clientResized)), userInput_(std::move(userInput))
    {
        client->installEventFilter(this);
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
            if (watched == client_) clientResized_();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            // Queued: the watch goes away with the places, and it is inside its own filter here.
            QMetaObject::invokeMethod(this, userInput_, Qt::QueuedConnection);
            break;
        default: break;
        }
        // The watch only listens; each event goes on to its target.
        return false;
    }

private:
    QWidget* client_;
    std::function<void()> clientResized_;
    std::function<void()> userInput_;
};

constexpr Qt::WindowStates kMinMax = Qt::WindowMinimized | Qt::WindowMaximized;

using ui::DesktopHeight;

}  // namespace

MainWindow::MainWindow(core::Program& program, QWidget* parent) : QMainWindow(parent), program_(program)
{
    setObjectName(QString::number(vdl::ID_MAINFRAME));
    setWindowTitle(QStringLiteral("Vandrel"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("system-file-manager"), ui::StockIcons::get().FolderIcon));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbarSlot_ = new QWidget(central);
    toolbarSlot_->setObjectName(QString::number(vdl::ID_TOOLBAR));
    toolbarSlot_->setFixedHeight(kToolbarSlotHeight);
    mdi_ = new QMdiArea(central);
    mdi_->setObjectName(QStringLiteral("MainClient"));
    mdi_->setBackground(palette().window());
    infoBar_ = new InfoBar(central);
    layout->addWidget(toolbarSlot_);
    layout->addWidget(mdi_, 1);
    layout->addWidget(infoBar_);
    setCentralWidget(central);

    // The option bits say "hidden", so a setup with neither bit set shows both bars.
    toolbarSlot_->setVisible(!(program_.setup.OptionFlags & core::OPT_TOOLBAR_HIDDEN));
    infoBar_->setVisible(!(program_.setup.OptionFlags & core::OPT_INFOBAR_HIDDEN));
    InfoBar::setInstance(infoBar_);
    connect(infoBar_, &InfoBar::commandRequested, this, &MainWindow::command);

    buildMenus();
    ui::InstallAccelerators(this, vdl::MainAccelerators(), [this](int id) { command(id); });
    connect(mdi_, &QMdiArea::subWindowActivated, this, &MainWindow::onSubWindowActivated);
    g_instance = this;

    clock_ = new QTimer(this);
    clock_->setObjectName(QStringLiteral("timer2"));
    clock_->setInterval(kTimeOfDayTimerMs);
    connect(clock_, &QTimer::timeout, this, &MainWindow::showTimeOfDay);
    if (program_.setup.OptionFlags & core::OPT_DISPLAY_TIME) {
        // Shown at once, because the timer first fires after a full interval of 60000 ms.
        showTimeOfDay();
        clock_->start();
    }
}

MainWindow* MainWindow::instance() { return g_instance; }

void MainWindow::setHelp(std::unique_ptr<HelpInstance> help) { help_ = std::move(help); }

void MainWindow::showTimeOfDay()
{
    infoBar_->refreshTimeOfDay(program_.setup.ClockFlags & core::CLOCK_24_HOUR, program_.national);
}

MainWindow::~MainWindow()
{
    // The MDI area announces activations while its children are destroyed, after this
    // object's own part is gone.
    disconnect(mdi_, nullptr, this, nullptr);
    // Cleared here and not left to the QPointer, which would let go only in the base class
    // destructor; until then instance() would return a window whose own members are already gone.
    if (g_instance == this) g_instance = nullptr;
    help_.reset();
    // The bar is a child widget and lives on until the base class is destroyed. Withdrawing it now
    // keeps messages from reaching it in the meantime.
    if (InfoBar::instance() == infoBar_) InfoBar::setInstance(nullptr);
}

void MainWindow::buildMenus()
{
    for (const auto& spec : vdl::MainMenu()) {
        QMenu* menu = ui::AddSubmenu(menuBar(), spec);
        if (spec.id == vdl::MENU_WINDOW) windowMenu_ = menu;
        if (spec.id == vdl::MENU_FASTPATH) fastpathMenu_ = menu;
        if (spec.id == vdl::MENU_FILE) fileMenu_ = menu;
        connect(menu, &QMenu::aboutToShow, this, [this, menu, id = spec.id] {
            if (id == vdl::MENU_FILE) buildMacroMenu();
            if (id == vdl::MENU_WINDOW) buildWindowMenu();
            if (id == vdl::MENU_FASTPATH) buildFastpathMenu();
            if (id == vdl::MENU_SETUP) updateSetupMenuTexts();
            greyRefusedItems(menu);
        });
    }
    connect(menuBar(), &QMenuBar::triggered, this, [this](QAction* action) {
        int id = action->data().toInt();
        if (id) command(id);
    });
    updateSetupMenuTexts();
    buildWindowMenu();
}

namespace {
// Replaces the generated entries (ids first..last) of a menu with new ones.
void ReplaceGeneratedEntries(QMenu* menu, int first, int last,
                             const std::vector<std::pair<int, std::string>>& entries)
{
    // actions() returns a list of its own, so entries can be deleted while it is walked. Fixed
    // items stay because their ids lie outside first..last, and the new entries go to the end of
    // the menu.
    for (QAction* action : menu->actions()) {
        int id = action->data().toInt();
        if (id >= first && id <= last) {
            menu->removeAction(action);
            delete action;
        }
    }
    for (const auto& [id, text] : entries) {
        QString label = ui::DecodedName(text);
        // Qt takes a single ampersand as the mark of a shortcut letter: a window named "A&B" is
        // added as "A&&B" and shows as "A&B".
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = menu->addAction(label);
        action->setData(id);
        action->setObjectName(QString::number(id));
    }
}
}  // namespace

void MainWindow::buildWindowMenu()
{
    ReplaceGeneratedEntries(windowMenu_, vdl::CMD_WINDOW_FIRST, vdl::CMD_WINDOW_LAST,
                            core::BuildWindowMenuEntries(program_.windows));
}

void MainWindow::buildFastpathMenu()
{
    std::vector<std::pair<int, std::string>> entries;
    for (size_t i = 0; i < program_.fastpaths.size(); ++i) {
        // The id carries the index and the text counts from 1: the third fast path has the id
        // CMD_FASTPATH_FIRST + 2 and starts with "3.". Paths beyond the last id get no entry.
        int id = vdl::CMD_FASTPATH_FIRST + static_cast<int>(i);
        if (id > vdl::CMD_FASTPATH_LAST) break;
        // The number is joined on before the path is abbreviated, so it counts towards the limit
        // of 30.
        entries.emplace_back(id, core::AbbreviatePath(std::to_string(i + 1) + "." + program_.fastpaths[i], 30));
    }
    ReplaceGeneratedEntries(fastpathMenu_, vdl::CMD_FASTPATH_FIRST, vdl::CMD_FASTPATH_LAST, entries);
}

// The user's macros follow the fixed File items; the first nine show their Ctrl+digit key.
void MainWindow::buildMacroMenu()
{
    constexpr size_t kMacroKeys = 9;
    std::vector<std::pair<int, std::string>> entries;
    for (size_t i = 0; i < program_.macros.size(); ++i) {
        int id = vdl::CMD_MACRO_FIRST + static_cast<int>(i);
        if (id > vdl::CMD_MACRO_LAST) break;
        std::string text = program_.macros[i].Description;
        // Qt shows what follows the tab in the shortcut column. This is text only and binds no
        // key. Index 0 shows Ctrl-1, index 8 Ctrl-9, and later macros show none.
        if (i < kMacroKeys) text += " \tCtrl-" + std::to_string(i + 1);
        entries.emplace_back(id, std::move(text));
    }
    ReplaceGeneratedEntries(fileMenu_, vdl::CMD_MACRO_FIRST, vdl::CMD_MACRO_LAST, entries);
}

// The texts name what a click will do, not the present state: while a bar's hidden bit is set, its
// item offers to show it. Has to run after each change of these bits.
void MainWindow::updateSetupMenuTexts()
{
    uint16_t flags = program_.setup.OptionFlags;
    if (QAction* a = ui::FindAction(this, vdl::CMD_TOOLBAR_TOGGLE))
        a->setText(ui::ToQtMenuText((flags & core::OPT_TOOLBAR_HIDDEN) ? vdl::kShowToolbarText : vdl::kHideToolbarText));
    if (QAction* a = ui::FindAction(this, vdl::CMD_INFOBAR_TOGGLE))
        a->setText(ui::ToQtMenuText((flags & core::OPT_INFOBAR_HIDDEN) ? vdl::kShowInfobarText : vdl::kHideInfobarText));
}

ChildWindow* MainWindow::ownClient() const
{
    return current_ ? qobject_cast<ChildWindow*>(current_->Client.data()) : nullptr;
}

ChildWindow* MainWindow::treeClient() const
{
    return current_ ? qobject_cast<ChildWindow*>(current_->TreeClient.data()) : nullptr;
}

bool MainWindow::commandEnabled(int id) const
{
    // A copy, move or delete that holds the program hears Abort, and Exit, which asks to stop it.
    if (core::OperationBusy.load()) return id == vdl::CMD_ABORT || id == vdl::CMD_EXIT;
    if (!current_) return false;
    const core::CommandHandlers handlers = program_.commands.route(id, current_->WindowKind);
    // What no registration takes here is answered (a beep, or nothing), not refused.
    if (handlers.empty() || handlers.front()->via == core::CommandVia::Beep) return true;
    const core::CommandSpec& spec = *handlers.front();
    auto* self = const_cast<MainWindow*>(this);
    if (spec.via == core::CommandVia::Main && !spec.selectionContainer)
        return core::CommandEnabled(handlers, ui::MakeTarget(id, self, current_, {}), nullptr);
    // A window whose own work still runs refuses what conflicts with it, not the others.
    ChildWindow* client = routedClient(spec);
    if (!client) return false;
    core::WindowRecord* record = spec.via == core::CommandVia::Main ? current_ : &client->record();
    QWidget* runner = spec.via == core::CommandVia::Main ? static_cast<QWidget*>(self) : client;
    return core::CommandEnabled(handlers, ui::MakeTarget(id, runner, record, {}), &client->record());
}

void MainWindow::greyRefusedItems(QMenu* menu) const
{
    if (!menu) return;
    for (QAction* action : menu->actions())
        if (const int id = action->data().toInt(); id && !action->menu()) action->setEnabled(commandEnabled(id));
}

ChildWindow* MainWindow::routedClient(const core::CommandSpec& spec) const
{
    // The tree record's own client is the file window activated last, never the target.
    return spec.via == core::CommandVia::Tree || current_->WindowKind == vdl::WK_TREE ? treeClient() : ownClient();
}

// The routing rules, the same for every command: the main window's own commands run here;
// the others go to the current record's own client or to the tree client as their
// registration says, after the selection they need has been found; a window kind that no
// registration names gets a beep. What commandEnabled() refuses is not carried out.
void MainWindow::command(int id)
{
    // Exit while a request runs asks whether to stop it.
    if (core::OperationBusy.load() && id == vdl::CMD_EXIT) {
        exitWhileBusy();
        return;
    }
    if (!commandEnabled(id)) return;
    const core::CommandRegistry& commands = program_.commands;
    const core::CommandHandlers handlers = commands.route(id, current_->WindowKind);
    if (handlers.empty()) {
        if (commands.routed(id) && !commands.othersQuiet(id)) ui::Beep();
        return;  // 2072 and unknown ids are not the main window's
    }
    // The handlers of one command are routed alike (the registry refuses others).
    const core::CommandSpec& spec = *handlers.front();
    if (spec.via == core::CommandVia::Beep) {
        ui::Beep();
        return;
    }
    ChildWindow* client = routedClient(spec);
    std::vector<ui::ItemRecord*> chain;
    if (spec.via != core::CommandVia::Main || spec.selectionContainer) {
        const int container = spec.selectionContainer ? spec.selectionContainer
                              : client->kind() == vdl::WK_TREE ? vdl::ID_DIRSBOX
                                                               : vdl::ID_FILEBOX;
        chain = client->selectionChain(container);
        if (spec.selectionContainer && chain.empty()) {
            ShowDirectMessage(this, msg::NoSelection);
            return;
        }
    }
    if (spec.via == core::CommandVia::Main) {
        if (spec.selectionContainer)
            if (ClientRecord* own = ClientRecordOf(current_)) own->SelectionChain = chain;
        core::CommandTarget target = ui::MakeTarget(id, this, current_, std::move(chain));
        RunCommand(handlers, target);
        return;
    }
    client->record().SelectionChain = std::move(chain);
    const int forwarded = spec.forwardAs ? spec.forwardAs : id;
    QPointer<ChildWindow> guard(client);
    QMetaObject::invokeMethod(
        this, [guard, forwarded] { if (guard) guard->command(forwarded); }, Qt::QueuedConnection);
}

void MainWindow::closeAllFileWindows()
{
    // Find results are file windows too; one whose search still runs refuses to close.
    for (core::WindowListNode* node : program_.windows.newestFirst())
        if (node->record && (node->record->WindowKind == vdl::WK_FILE || node->record->WindowKind == vdl::WK_FIND))
            if (auto* client = qobject_cast<ChildWindow*>(node->record->Client.data()))
                if (QMdiSubWindow* frame = client->frame())
                    QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
}

void MainWindow::toggleClock()
{
    program_.setupStore.set(&core::SetupRecord::ClockFlags, program_.setup.ClockFlags ^ core::CLOCK_24_HOUR);
    showTimeOfDay();
}

void MainWindow::saveSetup()
{
    // Lets saveApplication pass its test of the save options even when neither is set. It is reset
    // there once the save goes ahead.
    forceSave_ = true;
    QMetaObject::invokeMethod(this, [this] { saveApplication(); }, Qt::QueuedConnection);
}

void MainWindow::activateWindowEntry(int n)
{
    activateListNode(program_.windows.nodeAt(static_cast<size_t>(n)), false);
}

void MainWindow::nextWindow() { activateListNode(program_.windows.nextInRing(), true); }

void MainWindow::exitCommand()
{
    int answer = ShowOperationMessage(this, MSG_EXIT, std::nullopt, 0);
    if (answer != vdl::MBID_YES) return;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainWindow::exitWhileBusy()
{
    if (ShowDirectMessage(this, msg::StopAndExit) != vdl::MBID_YES) return;
    // The requests stop at their next step; the shutdown that follows the close waits for them.
    core::JobList::program().cancelAll();
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainWindow::toggleBar(uint16_t bit)
{
    QWidget* bar = bit == core::OPT_TOOLBAR_HIDDEN ? toolbarSlot_ : static_cast<QWidget*>(infoBar_);
    const char* name = bit == core::OPT_TOOLBAR_HIDDEN ? "TOOLBAR" : "INFOBAR";
    if (program_.setup.OptionFlags & bit) {
        platform::Trace("SHOW%s\n", name);
        program_.setupStore.set(&core::SetupRecord::OptionFlags, program_.setup.OptionFlags & ~bit);
        bar->show();
    } else {
        platform::Trace("HIDE%s\n", name);
        program_.setupStore.set(&core::SetupRecord::OptionFlags, program_.setup.OptionFlags | bit);
        bar->hide();
    }
    updateSetupMenuTexts();
    // The child frames keep their x, y and width and take the client's new height.
    centralWidget()->layout()->activate();
    const int height = mdi_->viewport()->height();
    for (QMdiSubWindow* frame : mdi_->subWindowList()) {
        auto* client = qobject_cast<ChildWindow*>(frame->widget());
        if (!client || (client->kind() != vdl::WK_FILE && client->kind() != vdl::WK_TREE)) continue;
        if (frame->isMinimized() || frame->isMaximized()) continue;
        frame->resize(frame->width(), height);
    }
}

void MainWindow::activateListNode(core::WindowListNode* node, bool focusContainer)
{
    if (!node || !node->record) return;
    ChildWindow* client = OwnerOf(*node->record);
    if (!client) return;
    // Set directly only for file windows. For the tree window current_ follows in
    // onSubWindowActivated, and a viewer in a window of its own leaves it as it was.
    if (node->record->WindowKind == vdl::WK_FILE) current_ = node->record;
    QMdiSubWindow* frame = client->frame();
    if (!frame && client->isWindow()) {  // a window of its own, such as a viewer
        if (client->isMinimized()) client->showNormal();
        client->show();
        client->raise();
        client->activateWindow();
        return;
    }
    if (!frame) return;
    if (frame->isMinimized()) frame->showNormal();
    frame->show();
    frame->raise();
    mdi_->setActiveSubWindow(frame);
    if (focusContainer) client->focusTarget()->setFocus();
}

QMdiSubWindow* MainWindow::addChildWindow(ChildWindow* client, const std::string& name)
{
    // The tree window points to itself. Other windows point to the open tree window, or to null
    // when there is none.
    client->record().TreeClient = client->kind() == vdl::WK_TREE ? client : nullptr;
    if (client->kind() != vdl::WK_TREE) {
        if (QMdiSubWindow* dirs = dirsFrame()) client->record().TreeClient = dirs->widget();
    }
    QMdiSubWindow* frame = mdi_->addSubWindow(client);
    // The client is a child of the frame and is deleted with it, so a pointer to either must not
    // be kept across a close without a guard.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowIcon(client->frameIcon());
    // This filter is how closes, moves and resizes are noticed. Without it a closed frame would go
    // without removeWindow taking its record off the window list.
    frame->installEventFilter(this);
    if (!client->closable()) {
        // The flags leave out the close and maximize buttons, and the Close entry of the system
        // menu is disabled to match. closeChildWindow refuses as well, for a close that comes
        // another way.
        frame->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
        if (QMenu* sys = frame->systemMenu())
            for (QAction* a : sys->actions())
                if (a->shortcut() == QKeySequence(QKeySequence::Close) || a->text().contains(QStringLiteral("Close")))
                    a->setEnabled(false);
    }
    program_.windows.AddWindow(name, &client->record());
    current_ = &client->record();
    return frame;
}

ChildWindow* MainWindow::dirsClient()
{
    MainWindow* main = instance();
    QMdiSubWindow* frame = main ? main->dirsFrame() : nullptr;
    return frame ? qobject_cast<ChildWindow*>(frame->widget()) : nullptr;
}

QMdiSubWindow* MainWindow::dirsFrame() const
{
    for (QMdiSubWindow* frame : mdi_->subWindowList())
        if (auto* c = qobject_cast<ChildWindow*>(frame->widget()); c && c->kind() == vdl::WK_TREE) return frame;
    return nullptr;
}

void MainWindow::placeChildFrame(QMdiSubWindow* frame, const ui::PmRect& rect)
{
    const QRect target = ui::ToQtRect(rect, mdi_->viewport()->height());
    frame->setGeometry(target);
    // Recorded here too, because eventFilter does not follow a frame that is minimized or
    // maximized.
    if (auto* client = qobject_cast<ChildWindow*>(frame->widget())) client->setNormalFrameGeometry(target);
}

ui::PmRect MainWindow::childFrameRect(const QMdiSubWindow* frame) const
{
    // For a minimized or maximized frame geometry() describes that state and not the place to
    // save. The normal place remembered by the client is used instead, when there is a valid one.
    QRect geometry = frame->geometry();
    if (frame->windowState() & kMinMax)
        if (auto* client = qobject_cast<ChildWindow*>(frame->widget()); client && client->normalFrameGeometry().isValid())
            geometry = client->normalFrameGeometry();
    return ui::FromQtRect(geometry, mdi_->viewport()->height());
}

core::Swp MainWindow::childFramePos(const QMdiSubWindow* frame) const
{
    core::Swp pos = SwpFromRect(childFrameRect(frame));
    if (frame->isMinimized()) pos.flags |= core::FRAME_MINIMIZED;
    else if (frame->isMaximized()) pos.flags |= core::FRAME_MAXIMIZED;
    return pos;
}

void MainWindow::restoreChildFrame(QMdiSubWindow* frame, const core::Swp& pos)
{
    // The first restored window creates the watch, and it serves all that follow until
    // dropRestoredPlaces removes it.
    if (!restoredPlacesWatch_) {
        restoredPlacesWatch_ = new RestoredPlacesWatch(mdi_->viewport(), [this] { measureRestoredPlaces(); },
                                                       [this] { dropRestoredPlaces(); });
        // Each restored window keeps its own state while the others are activated after it.
        mdi_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    }
    RestoredPlace place{frame, {pos.x, pos.y, pos.cx, pos.cy}, {}};
    // Fills in place.placed, so it has to run before the copy goes into restoredPlaces_;
    // measureRestoredPlaces compares against that value.
    placeRestored(place);
    restoredPlaces_.push_back(place);
    frame->show();
    // The frame first gets its normal place and is then minimized or maximized, so that it has a
    // place to return to.
    if (pos.flags & core::FRAME_MINIMIZED) frame->showMinimized();
    else if (pos.flags & core::FRAME_MAXIMIZED) frame->showMaximized();
}

void MainWindow::placeRestored(RestoredPlace& place)
{
    QMdiSubWindow* frame = place.frame;
    const QWidget* client = mdi_->viewport();
    // place.saved itself stays unchanged. A window that had to be fitted into a client still too
    // small is worked out again from its original place once the client has grown.
    const QRect target = ui::ToQtRect(ui::KeptInside(place.saved, client->width(), client->height()), client->height());
    place.placed = target;
    // A minimized or maximized frame returns to its normal place when restored, so that is
    // where it goes, without showing there.
    const Qt::WindowStates state = frame->windowState();
    if (state & kMinMax) {
        frame->setUpdatesEnabled(false);
        frame->setWindowState(state & ~kMinMax);
        frame->setGeometry(target);
        frame->setWindowState(state);
        frame->setUpdatesEnabled(true);
    } else {
        frame->setGeometry(target);
    }
    // Written last, after the changes above have sent their own move and resize events through
    // eventFilter. It must equal place.placed, since measureRestoredPlaces takes a difference as a
    // sign that the window was moved.
    if (auto* child = qobject_cast<ChildWindow*>(frame->widget())) child->setNormalFrameGeometry(target);
}

void MainWindow::measureRestoredPlaces()
{
    // Placing frames may resize the client again. Without this test the nested call could erase
    // entries from the list being walked here.
    if (measuringRestoredPlaces_) return;
    measuringRestoredPlaces_ = true;
    QMdiSubWindow* active = mdi_->activeSubWindow();
    for (auto it = restoredPlaces_.begin(); it != restoredPlaces_.end();) {
        auto* child = it->frame ? qobject_cast<ChildWindow*>(it->frame->widget()) : nullptr;
        // A window moved since (Cascade, Tile) keeps its new place.
        if (!child || child->normalFrameGeometry() != it->placed) {
            it = restoredPlaces_.erase(it);
            continue;
        }
        placeRestored(*it);
        ++it;
    }
    // Changing a frame's state while placing it can activate it, so the window that was active
    // before gets the activation back.
    if (active && mdi_->activeSubWindow() != active) mdi_->setActiveSubWindow(active);
    measuringRestoredPlaces_ = false;
}

void MainWindow::dropRestoredPlaces()
{
    restoredPlaces_.clear();
    mdi_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);
    // Ends the measuring: from the first key or mouse press on, windows stay where the user sees
    // them. Further presses still queued for the watch are discarded with it, so this does not run
    // again for them.
    delete restoredPlacesWatch_;
    restoredPlacesWatch_ = nullptr;
}

void MainWindow::onSubWindowActivated(QMdiSubWindow* frame)
{
    if (!frame) return;
    auto* client = qobject_cast<ChildWindow*>(frame->widget());
    if (!client) return;
    current_ = &client->record();
    if (QWidget* target = client->focusTarget()) target->setFocus();
    if (client->kind() == vdl::WK_FILE) {
        if (auto* tree = qobject_cast<ChildWindow*>(client->record().TreeClient.data())) {
            tree->record().Client = client;
            tree->record().WindowPath = client->record().WindowPath;
        }
        program_.setupStore.set(&core::SetupRecord::FileWindowRefPos, SwpFromRect(childFrameRect(frame)));
        platform::SetCurrentDirectory(client->record().WindowPath);
    } else if (client->kind() == vdl::WK_TREE) {
        program_.setupStore.set(&core::SetupRecord::DirsWindowPos, childFramePos(frame));
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        // Geometry is followed only in the normal state, so the client remembers the last place
        // before the frame was minimized or maximized.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(watched); frame && !(frame->windowState() & kMinMax))
            if (auto* client = qobject_cast<ChildWindow*>(frame->widget())) client->setNormalFrameGeometry(frame->geometry());
    }
    if (event->type() == QEvent::Close) {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(watched)) {
            // Once the main window is closing, frames go without being questioned and without
            // changes to the window list.
            if (closing_) return false;
            if (!closeChildWindow(frame)) {
                // Both steps are needed: ignore() tells Qt that the close was refused, and
                // returning true keeps the event from the frame, which could accept it after all.
                event->ignore();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::closeChildWindow(QMdiSubWindow* frame)
{
    auto* client = qobject_cast<ChildWindow*>(frame->widget());
    if (!client) return true;
    // False keeps the frame open, true lets the close go on. A frame that holds no ChildWindow is
    // let through above.
    if (!client->closable()) return false;
    if (!removeWindow(client)) return false;
    const vdl::WindowKind kind = client->kind();
    if (kind == vdl::WK_FILE) --program_.fileWindowCount;
    if (kind == vdl::WK_FILE) {
        const uint16_t flags = program_.setup.OptionFlags;
        if (flags & (core::OPT_AUTO_CASCADE | core::OPT_AUTO_TILE)) {
            // Queued until the close has gone through, so that the closing frame is not arranged
            // with the rest. The options count as they were at the close, and Cascade wins when
            // both are set.
            QMetaObject::invokeMethod(this, [this, flags] {
                if (flags & core::OPT_AUTO_CASCADE) Cascade(mdi_);
                else Tile(mdi_);
            }, Qt::QueuedConnection);
        }
    }
    return true;
}

bool MainWindow::removeWindow(ChildWindow* client)
{
    core::WindowRecord* neighbour = nullptr;
    if (!program_.windows.RemoveWindow(&client->record(), &neighbour)) return false;
    // Windows of their own (viewers) take no main-window commands: the next older window
    // inside the main window takes their place.
    const std::vector<core::WindowListNode*> nodes = program_.windows.newestFirst();
    auto next = std::find_if(nodes.begin(), nodes.end(), [neighbour](auto* n) { return n->record == neighbour; });
    while (next != nodes.end() && (*next)->record && (*next)->record->WindowKind == vdl::WK_VIEWER) ++next;
    neighbour = next != nodes.end() ? (*next)->record : nullptr;
    // The older neighbour becomes the current window, whichever window was current.
    if (neighbour) {
        current_ = neighbour;
        ChildWindow* next = OwnerOf(*neighbour);
        if (next && next->frame()) {
            // The tree record's own client is the file window activated last, whose place the
            // reference position already holds; the Drives and Directory frame is never one.
            if (neighbour->WindowKind != vdl::WK_TREE)
                program_.setupStore.set(&core::SetupRecord::FileWindowRefPos, SwpFromRect(childFrameRect(next->frame())));
            QPointer<QMdiSubWindow> nextFrame(next->frame());
            QMetaObject::invokeMethod(this, [this, nextFrame] {
                // Close All closes the neighbour too before this runs.
                if (nextFrame && mdi_->subWindowList().contains(nextFrame)) {
                    nextFrame->show();
                    mdi_->setActiveSubWindow(nextFrame);
                }
            }, Qt::QueuedConnection);
        }
    }
    return true;
}

void MainWindow::applyPresentationFontToWindows(const QFont& font)
{
    for (core::WindowListNode* node : program_.windows.newestFirst()) {
        if (!node->record) continue;
        for (QObject* w : {node->record->Client.data(), node->record->TreeClient.data()})
            if (auto* child = qobject_cast<ChildWindow*>(w)) child->applyPresentationFont(font);
    }
}

// A font set on the main window itself goes to every window's containers; colours become the
// setup's File, Directory/Drive and File Status colours, which the windows follow.
void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (presentationChanging_) return;
    if (event->type() == QEvent::FontChange && testAttribute(Qt::WA_SetFont)) {
        presentationChanging_ = true;
        platform::Trace("MainFrameSubProc - WM_PRESPARAMCHANGED = %d\n", 1);
        applyPresentationFontToWindows(font());
        presentationChanging_ = false;
    } else if (event->type() == QEvent::PaletteChange && testAttribute(Qt::WA_SetPalette)) {
        presentationChanging_ = true;
        platform::Trace("MainFrameSubProc - WM_PRESPARAMCHANGED = %d\n", 2);
        const QPalette::ResolveMask mask = palette().resolveMask();
        const bool hasBackground = mask & (QPalette::ResolveMask(1) << QPalette::Window);
        const bool hasForeground = mask & (QPalette::ResolveMask(1) << QPalette::WindowText);
        const QColor bg = palette().color(QPalette::Window);
        const QColor fg = palette().color(QPalette::WindowText);
        // The windows follow the setup's colours.
        program_.setupStore.update([&](core::SetupRecord& s) {
            if (hasBackground) s.FileBackground = s.TreeBackground = s.StatusBackground = ui::ToRgb2(bg);
            if (hasForeground) s.FileForeground = s.TreeForeground = s.StatusForeground = ui::ToRgb2(fg);
        });
        presentationChanging_ = false;
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Set before anything else, because eventFilter reads it when the child frames close.
    closing_ = true;
    setWindowTitle(QStringLiteral("Vandrel - Closing"));
    // Needs the child windows alive, since their contents and places are read from them. The
    // result does not hold up the close; after a failed write the user has already seen the
    // message.
    saveApplication();
    event->accept();
    QMainWindow::closeEvent(event);
    // Qt ends the loop only with the last window, and parentless dialogs or help windows
    // may still be open.
    QMetaObject::invokeMethod(this, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

// Positions are the window's own area without the window manager's frame, both ways: the
// frame's size is known only once the window is shown, and may differ when maximized, so
// mixing frame and frame-less figures moves the window a little on every restart.
void MainWindow::recordMainFrame()
{
    const int desktop = DesktopHeight();
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    program_.setupStore.update([&](core::SetupRecord& s) {
        s.MainRestoreX = static_cast<int16_t>(normal.x());
        s.MainRestoreY = static_cast<int16_t>(desktop - (normal.y() + normal.height()));
        s.MainFrameState = (isMaximized() ? core::FRAME_MAXIMIZED : 0u) | (isMinimized() ? core::FRAME_MINIMIZED : 0u);
        if (!isMaximized() && !isMinimized()) {
            const QRect now = geometry();
            s.MainX = static_cast<int16_t>(now.x());
            s.MainY = static_cast<int16_t>(desktop - (now.y() + now.height()));
            s.MainWidth = static_cast<int16_t>(now.width());
            s.MainHeight = static_cast<int16_t>(now.height());
        }
    });
}

void MainWindow::placeFromSetup(bool dataFileRead, int infoBarWidth)
{
    const core::SetupRecord& s = program_.setup;
    const int desktop = DesktopHeight();
    if (!dataFileRead) {
        program_.setupStore.update([&](core::SetupRecord& r) {
            r.MainWidth = static_cast<int16_t>(infoBarWidth);
            r.MainRestoreX = static_cast<int16_t>(infoBarWidth);
        });
        resize(infoBarWidth, DefaultMainHeight());
        ui::CenterWindow(this, nullptr);
        return;
    }
    platform::Trace("Main Window = %d %d %d %d\n", s.MainX, s.MainY, s.MainWidth, s.MainHeight);
    const int w = s.MainWidth > 0 ? s.MainWidth : infoBarWidth;
    const int h = s.MainHeight > 0 ? s.MainHeight : DefaultMainHeight();
    if (s.MainFrameState & core::FRAME_MAXIMIZED) {
        // The restore position and the saved size are where the window returns from maximized.
        setGeometry(s.MainRestoreX, desktop - s.MainRestoreY - h, w, h);
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        setGeometry(s.MainX, desktop - s.MainY - h, w, h);
    }
    // A damaged or foreign data file may name a place that no screen shows: the window then
    // starts where it does on the first start.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect visible = screen ? screen->availableGeometry().intersected(frameGeometry()) : QRect();
    if (screen && (visible.width() < kMinimumVisible || visible.height() < kMinimumVisible))
        placeFromSetup(false, infoBarWidth);
}

void MainWindow::appendWindowBlocks(std::vector<core::DataFileBlock>& blocks, bool fileWindows)
{
    for (core::WindowListNode* node : program_.windows.oldestFirst()) {
        if (!node->record || (!fileWindows && node->record->WindowKind != vdl::WK_TREE)) continue;
        ChildWindow* client = OwnerOf(*node->record);
        if (!client) continue;
        std::vector<core::DataFileBlock> own;
        client->appendSaveBlocks(own);
        for (core::DataFileBlock& block : own) {
            if (QMdiSubWindow* frame = client->frame()) block.FramePos = childFramePos(frame);
            platform::Trace("%s = %s\n", BlockTypeName(block.BlockType), block.Text.c_str());
            blocks.push_back(std::move(block));
        }
    }
}

bool MainWindow::saveApplication()
{
    if (!current_) return true;
    const core::SetupRecord& s = program_.setup;
    const bool saveWindows = s.OptionFlags & (core::OPT_SAVE_WINDOWS_CONTENTS | core::OPT_SAVE_WINDOWS);
    if (!forceSave_ && !saveWindows) return true;
    forceSave_ = false;
    recordMainFrame();
    if (QMdiSubWindow* dirs = dirsFrame()) program_.setupStore.set(&core::SetupRecord::DirsWindowPos, childFramePos(dirs));

    core::DataFileSave save;
    save.fastpaths = program_.fastpaths.entries();
    save.macros = program_.macros;
    save.filters = program_.filters.entries();
    // The drive and directory of the tree are kept by every save; the file windows only by
    // the save modes that keep windows.
    appendWindowBlocks(save.windowBlocks, saveWindows);
    save.setup = s;
    core::UnfittedFields unfitted;
    platform::EnsureDirectory(program_.paths.dataDirectory);
    if (const auto written = core::WriteDataFile(program_.paths.dataFilePath, core::BuildDataFile(save, &unfitted));
        !written) {
        platform::Trace("VDL.VDL not saved: %s\n", written.error().text().c_str());
        ShowMessage(this, DataFileNotSavedMessage(written.error()));
        return false;
    }
    program_.setupStore.set(&core::SetupRecord::FormatMark, core::kFormatMark);
    platform::Profile::user().writeString("VDL", "Path", program_.paths.dataDirectory);
    if (const auto message = UnstoredValuesMessage(unfitted)) ShowMessage(this, *message);
    return true;
}

}  // namespace shell
