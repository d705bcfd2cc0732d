// The main window's command routing, exercised on the real window with real child windows.
#include "fixtures/ProgramFixture.h"
#include "platform/DataPaths.h"
#include "platform/Profile.h"
#include "resources/ContextMenus.h"
#include "resources/VDL.h"
#include "ui/Container.h"
#include "ui/BusyPointer.h"
#include "shell/ChildWindow.h"
#include "shell/Commands.h"
#include "shell/InfoBar.h"
#include "shell/MainWindow.h"
#include "core/Program.h"
#include "core/OperationState.h"
#include "core/ServiceThread.h"
#include "app/Startup.h"
#include "ui/Beep.h"
#include "ui/MenuBuilder.h"
#include "ui/MessageBox.h"

#include "fixtures/QtWarnings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <atomic>
#include <gtest/gtest.h>

using namespace core;
using namespace shell;

namespace {

// A file-class window that records the commands it receives.
class RecordingWindow : public ChildWindow {
public:
    explicit RecordingWindow(vdl::WindowKind kind) : ChildWindow(kind) {}
    // Only notes the id; nothing is carried out. Tests compare the whole list, so order and
    // repeats count as well.
    void command(int id) override { received.push_back(id); }
    // Returns what the test put into selection, whichever command asks. It is empty by default,
    // which stands for nothing selected.
    std::vector<ui::ItemRecord*> selectionChain(int) override { return selection; }
    std::vector<int> received;
    std::vector<ui::ItemRecord*> selection;
};

// Starts the whole program for each test and keeps a pointer to the main window that start()
// returned. The fixture does not own that window.
struct MainWindowFixture : fixtures::ProgramFixture {
    MainWindow* main = nullptr;

    void SetUp() override
    {
        // The base set-up has to run first, as start() builds on it.
        ProgramFixture::SetUp();
        main = &start();
    }
    RecordingWindow* addFileWindow(const std::string& path, vdl::WindowKind kind = vdl::WK_FILE)
    {
        auto* w = new RecordingWindow(kind);
        w->record().WindowPath = path;
        QMdiSubWindow* frame = main->addChildWindow(w, path + "/*");
        // The helper does the counting itself, and for file windows only.
        // ClosingWindowsFollowsTheList expects the closes to bring the count back to 0.
        if (kind == vdl::WK_FILE) ++TheProgram().fileWindowCount;
        frame->resize(200, 150);
        frame->show();
        settle();
        return w;
    }
};

// Arrays compare as a whole and print all their numbers on failure. The two overloads let a stored
// position be compared with a rectangle.
std::array<int, 4> Figures(const ui::PmRect& r) { return {r.x, r.y, r.cx, r.cy}; }
std::array<int, 4> Figures(const Swp& s) { return {s.x, s.y, s.cx, s.cy}; }

// The main frame's saved figures, in the order of the setup record.
std::array<int, 7> MainFrameFigures(const SetupRecord& s)
{
    return {s.MainRestoreX, s.MainX, s.MainRestoreY, s.MainY, s.MainWidth, s.MainHeight, int(s.MainFrameState)};
}

}  // namespace

TEST_F(MainWindowFixture, BarsLeaveTheLayoutAndComeBack)
{
    // Measured with both bars showing; the later heights are judged against it.
    const int clientHeight = main->mdiArea()->height();
    QAction* toolbarItem = ui::FindAction(main, vdl::CMD_TOOLBAR_TOGGLE);
    main->command(vdl::CMD_INFOBAR_TOGGLE);
    main->command(vdl::CMD_TOOLBAR_TOGGLE);
    settle();
    EXPECT_FALSE(main->infoBar()->isVisible());
    EXPECT_FALSE(main->toolbarSlot()->isVisible());
    EXPECT_TRUE(TheProgram().setup.OptionFlags & OPT_INFOBAR_HIDDEN);
    EXPECT_EQ(toolbarItem->text(), "Show &Toolbar");
    // A hidden widget keeps its last height, so the bars can still be asked how much room they
    // gave up. The client area must gain exactly the sum of both.
    EXPECT_EQ(main->mdiArea()->height(), clientHeight + main->infoBar()->height() + main->toolbarSlot()->height());
    // The Drives and Directory window follows the client's new height.
    EXPECT_EQ(main->dirsFrame()->height(), main->mdiArea()->viewport()->height());

    main->command(vdl::CMD_INFOBAR_TOGGLE);
    main->command(vdl::CMD_TOOLBAR_TOGGLE);
    settle();
    EXPECT_TRUE(main->infoBar()->isVisible());
    EXPECT_EQ(main->mdiArea()->height(), clientHeight);
    // The item names what choosing it would do next, so it reads "Hide" while the toolbar is
    // visible and "Show" while it is not.
    EXPECT_EQ(toolbarItem->text(), "Hide &Toolbar");
}

// The fixed items of the main menu: submenus in bar order, each item under its submenu with its
// mnemonic and the key text the item shows.
TEST_F(MainWindowFixture, MainMenuItemsCarryTheirTextsIdsAndKeys)
{
    struct Submenu {
        int id;
        const char* title;
    };
    const Submenu submenus[] = {{vdl::MENU_FILE, "&File"},         {vdl::MENU_SETUP, "&Setup"},
                                {vdl::MENU_WINDOW, "&Window"},     {vdl::MENU_FASTPATH, "Fast&path"},
                                {vdl::MENU_HELP, "&Help"}};
    const QList<QAction*> bar = main->menuBar()->actions();
    // The count is asserted first because the loop indexes the bar with positions taken from the
    // table.
    ASSERT_EQ(bar.size(), qsizetype(std::size(submenus)));
    for (size_t i = 0; i < std::size(submenus); ++i) {
        // Each submenu carries its numeric id as its object name, and the lookups by findChild in
        // this and other tests depend on that.
        EXPECT_EQ(bar[qsizetype(i)]->menu()->objectName(), QString::number(submenus[i].id));
        EXPECT_EQ(bar[qsizetype(i)]->text().toStdString(), submenus[i].title);
    }

    struct Item {
        int menu, id;
        const char* text;
    };
    // The ids are plain numbers, so a changed constant in the resource header fails here. Text
    // after the tab is what Qt shows in the shortcut column. The two "Hide" texts hold because
    // both bars are visible after start-up.
    const Item items[] = {
        {2001, 2002, "Exit\tF3"},
        {2001, 2006, "C&ommand...\tF12"},
        {2300, 3519, "&Settings..."},
        {2300, 6501, "Hide &Toolbar"},
        {2300, 6506, "Hide &Infobar"},
        {2300, 2308, "&Macros...\tCtrl+F"},
        {2300, 2309, "&Save Setup\tCtrl+S"},
        {2330, 3508, "&Tile\tCtrl+I"},
        {2330, 3509, "&Cascade\tCtrl+C"},
        {2330, 334, "Close &All"},
        {2370, 2371, "Fast&path Entries..."},
        {2360, 2362, "&Help for help..."},
        {2360, 32788, "&Extended help...\tF1"},
        {2360, 32786, "&Keys help..."},
        {2360, 32787, "Help &index..."},
        {2360, 2366, "&Product Information..."},
        {2360, 5700, "&Support Information..."},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.id);
        auto* menu = main->menuBar()->findChild<QMenu*>(QString::number(item.menu));
        ASSERT_NE(menu, nullptr);
        // Searches the one submenu and not the whole window, so an item that has moved to another
        // menu is reported.
        QAction* action = ui::FindAction(menu, item.id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text().toStdString(), item.text);
    }
}

// The File menu lists the user's macros below its own items each time it opens; the first nine
// show their Ctrl+digit key, and macros removed meanwhile leave the menu.
TEST_F(MainWindowFixture, FileMenuListsTheMacrosWhenItOpens)
{
    // A reference to the program's own list: what the test adds or removes here is what the menu
    // reads at its next opening.
    std::vector<MacroRecord>& macros = TheProgram().macros;
    for (int n = 1; n <= 10; ++n) {
        MacroRecord macro;
        macro.Description = "Macro " + std::to_string(n);
        macros.push_back(macro);
    }
    auto* fileMenu = main->menuBar()->findChild<QMenu*>(QString::number(vdl::MENU_FILE));
    ASSERT_NE(fileMenu, nullptr);
    auto ids = [fileMenu] {
        std::vector<int> found;
        // An action without an id, such as a separator, would give 0 here, so the expected lists
        // also show that there is none.
        for (QAction* a : fileMenu->actions()) found.push_back(a->data().toInt());
        return found;
    };
    // The signal alone makes the menu renew its macro items; no popup has to be opened.
    emit fileMenu->aboutToShow();
    // Macro n gets id 2008 + n: the first is 2009, the tenth 2018. The two ids in front are the
    // fixed Exit and Command items.
    EXPECT_EQ(ids(), (std::vector<int>{2002, 2006, 2009, 2010, 2011, 2012, 2013, 2014, 2015, 2016, 2017, 2018}));
    ASSERT_NE(ui::FindAction(fileMenu, 2009), nullptr);
    EXPECT_EQ(ui::FindAction(fileMenu, 2009)->text().toStdString(), "Macro 1 \tCtrl-1");
    ASSERT_NE(ui::FindAction(fileMenu, 2017), nullptr);
    EXPECT_EQ(ui::FindAction(fileMenu, 2017)->text().toStdString(), "Macro 9 \tCtrl-9");
    ASSERT_NE(ui::FindAction(fileMenu, 2018), nullptr);
    // Only the digits 1 to 9 have a key, so the tenth macro shows its description alone, without
    // tab or trailing space.
    EXPECT_EQ(ui::FindAction(fileMenu, 2018)->text().toStdString(), "Macro 10");

    macros.resize(1);
    // The nine surplus items must go and the remaining one must not appear twice, so the old macro
    // items have to be taken out before the list is built anew.
    emit fileMenu->aboutToShow();
    EXPECT_EQ(ids(), (std::vector<int>{2002, 2006, 2009}));
}

TEST_F(MainWindowFixture, CommandsAreIgnoredWhileBusyAndThePointerWaits)
{
    // The posted job holds these by reference and spins until release is set, so the test has to
    // let it finish before it returns.
    std::atomic<bool> release{false};
    std::atomic<bool> running{false};
    TheProgram().service->post(vdl::SM_DROP, main, [&](ServiceContext&) {
        running = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    // Waits up to about two seconds (200 times 10 ms) for two things: the job running on the
    // service thread and the wait pointer being set. qWait keeps the event loop turning meanwhile.
    for (int i = 0; i < 200 && !(running && QApplication::overrideCursor()); ++i) {
        QTest::qWait(10);
    }
    ASSERT_TRUE(OperationBusy.load());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    main->command(vdl::CMD_INFOBAR_TOGGLE);
    settle();
    EXPECT_TRUE(main->infoBar()->isVisible()) << "a command ran while the service thread was busy";
    release = true;
    // Both the busy flag and the pointer must be back to normal before the next command, or that
    // command would be refused as well.
    for (int i = 0; i < 200 && (OperationBusy || QApplication::overrideCursor()); ++i) QTest::qWait(10);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Also shows that the refused command was dropped and not queued: had it run after the
    // release, this second toggle would have brought the bar back and the check below would fail.
    main->command(vdl::CMD_INFOBAR_TOGGLE);
    settle();
    EXPECT_FALSE(main->infoBar()->isVisible());
}

// What the main window refuses while a request holds the program is greyed in its menu, and the
// item's key is refused too; both come back once the program is free.
TEST_F(MainWindowFixture, CommandsRefusedWhileBusyAreGreyedAndTheirKeysRefused)
{
    QMdiSubWindow* frame = addFileWindow("/files")->frame();
    main->show();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QMenu* windowMenu = main->menuBar()->findChild<QMenu*>(QString::number(vdl::MENU_WINDOW));
    ASSERT_NE(windowMenu, nullptr);
    // Sends the menu's opening signal before it looks at the item, so the answer reflects the
    // program's state at the moment of the call.
    const auto offered = [windowMenu](int id) {
        emit windowMenu->aboutToShow();
        return ui::FindAction(windowMenu, id)->isEnabled();
    };
    EXPECT_TRUE(offered(vdl::CMD_TILE));

    std::atomic<bool> release{false};
    TheProgram().service->post(vdl::SM_DROP, main, [&](ServiceContext&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_TRUE(QTest::qWaitFor([] { return OperationBusy.load(); }));
    EXPECT_FALSE(offered(vdl::CMD_TILE));
    EXPECT_FALSE(offered(vdl::CMD_CLOSEALL));
    // The frame still has the small size addFileWindow gave it, so a Tile that did run would show
    // as a changed geometry.
    const QRect before = frame->geometry();
    QTest::keyClick(main, Qt::Key_I, Qt::ControlModifier);
    settle();
    EXPECT_EQ(frame->geometry(), before) << "Tile ran while the program was held";

    release = true;
    ASSERT_TRUE(QTest::qWaitFor([] { return !OperationBusy.load(); }));
    EXPECT_TRUE(offered(vdl::CMD_TILE));
    QTest::keyClick(main, Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->geometry() != before; })) << "the key does not tile";
}

TEST_F(MainWindowFixture, WindowMenuAndNextWindowActivateByListPosition)
{
    RecordingWindow* a = addFileWindow("/a");
    RecordingWindow* b = addFileWindow("/b");
    QMenu* windowMenu = main->menuBar()->findChild<QMenu*>(QString::number(vdl::MENU_WINDOW));
    // Numbers and titles are read after the opening signal. The newest window comes first: b is 1,
    // a is 2 and the Drives and Directory window, there since start-up, is 3.
    emit windowMenu->aboutToShow();
    QAction* first = ui::FindAction(main, vdl::CMD_WINDOW_FIRST);
    QAction* third = ui::FindAction(main, vdl::CMD_WINDOW_FIRST + 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(first->text(), "1./b/*");
    EXPECT_EQ(third->text(), "3.Directory Window");

    // Position 2 in the list, which is a. Both the active frame and the program's current window
    // record must follow.
    main->command(vdl::CMD_WINDOW_FIRST + 1);
    settle();
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), a->frame());
    EXPECT_EQ(main->currentWindow(), &a->record());

    // Next Window: newest to oldest, then the newest again.
    std::vector<QMdiSubWindow*> order;
    // The walk begins at b although a is active at this point. Three steps pass through all
    // windows; the fourth shows it starting over.
    for (int i = 0; i < 4; ++i) {
        main->command(vdl::CMD_NEXT_WINDOW);
        settle();
        order.push_back(main->mdiArea()->activeSubWindow());
    }
    EXPECT_EQ(order, (std::vector<QMdiSubWindow*>{b->frame(), a->frame(), main->dirsFrame(), b->frame()}));
}

TEST_F(MainWindowFixture, RoutingForwardsBeepsAndAsksForASelection)
{
    RecordingWindow* file = addFileWindow("/files");
    main->command(vdl::CMD_SORT_DATE);
    main->command(vdl::CMD_SELECT_ALL);
    main->command(vdl::CMD_REFRESH);
    settle();
    // Sort and Select All arrive under their own ids, while Refresh is turned into the file
    // window's variant on the way.
    EXPECT_EQ(file->received, (std::vector<int>{vdl::CMD_SORT_DATE, vdl::CMD_SELECT_ALL, vdl::CMD_REFRESH_FILES}));

    main->command(vdl::CMD_COPY);  // nothing selected
    settle();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No item(s) in current window are selected.");

    RecordingWindow* deleted = addFileWindow("/trash", vdl::WK_DELETED);
    // The beep count runs on through the whole program, so only the difference is meaningful.
    const int beeps = ui::BeepCount();
    main->command(vdl::CMD_COPY);
    main->command(vdl::CMD_REFRESH);
    EXPECT_EQ(ui::BeepCount(), beeps + 2);
    EXPECT_TRUE(deleted->received.empty());
    // This window has no selection either, yet Copy beeped and raised no box: the window kind is
    // checked before the selection.
    EXPECT_EQ(boxes.size(), 1u);
}

// Where each command goes for each kind of current window: to the record's own client, to the
// tree client, a beep, or the no-selection message. The own client of a tree record is the file
// window activated last, which tree commands must not reach.
TEST_F(MainWindowFixture, CommandTableRoutesByWindowKind)
{
    using namespace vdl;
    // Own and Tree name the client that gets the command; NoSelection is the message box. Nothing
    // means that no client, beep or box responds.
    enum Outcome { Own, Tree, Beeps, NoSelection, Nothing };
    struct Case {
        WindowKind kind;
        int command;
        bool selected;
        Outcome outcome;
        // May differ from the command given, as with Refresh; 0 where no client receives anything.
        int forwarded;  // the command the target receives
    };
    // The target depends on command and kind together: from a Deleted window, Sort goes to the
    // tree while Select All goes to the window itself. A new command or kind needs its own rows,
    // since one kind's route says nothing about another's.
    const Case cases[] = {
        {WK_FILE, CMD_SORT_DATE, false, Own, CMD_SORT_DATE},
        {WK_ARCHIVE, CMD_SORT_NAME, false, Own, CMD_SORT_NAME},
        {WK_FIND, CMD_SORT_SIZE, false, Own, CMD_SORT_SIZE},
        {WK_DELETED, CMD_SORT_EXTENSION, false, Tree, CMD_SORT_EXTENSION},
        {WK_EAS, CMD_SORT_NAME, false, Tree, CMD_SORT_NAME},
        {WK_TREE, CMD_SORT_DATE, false, Tree, CMD_SORT_DATE},
        {WK_DELETED, CMD_SELECT_ALL, false, Own, CMD_SELECT_ALL},
        {WK_EAS, CMD_DESELECT_ALL, false, Tree, CMD_DESELECT_ALL},
        {WK_TREE, CMD_SELECT_ALL, false, Tree, CMD_SELECT_ALL},
        {WK_FIND, CMD_COPY_TO_CLIPBOARD, false, Own, CMD_COPY_TO_CLIPBOARD},
        {WK_ARCHIVE, CMD_SELECT_BY_FILTER, false, Own, CMD_SELECT_BY_FILTER},
        {WK_EAS, CMD_REFRESH, false, Own, CMD_REFRESH_FILES},
        {WK_ARCHIVE, CMD_REFRESH, false, Own, CMD_REFRESH_FILES},
        {WK_TREE, CMD_REFRESH, false, Tree, CMD_REFRESH_TREE},
        {WK_DELETED, CMD_REFRESH, false, Beeps, 0},
        {WK_ARCHIVE, CMD_DELETE, false, Own, CMD_DELETE},
        {WK_DELETED, CMD_DELETE, true, Beeps, 0},
        {WK_ARCHIVE, CMD_MOVE, true, Beeps, 0},
        {WK_DELETED, CMD_COPY, true, Beeps, 0},
        {WK_TREE, CMD_COPY, false, NoSelection, 0},
        {WK_FIND, CMD_RENAME, true, Beeps, 0},
        {WK_ARCHIVE, CMD_RENAME, true, Beeps, 0},
        {WK_EAS, CMD_RENAME, true, Own, CMD_RENAME},
        {WK_TREE, CMD_RENAME, true, Tree, CMD_RENAME},
        {WK_FILE, CMD_RENAME, false, NoSelection, 0},
        {WK_ARCHIVE, CMD_ARCHIVE_VIEW, true, Beeps, 0},
        {WK_FIND, CMD_ARCHIVE_VIEW, true, Own, CMD_ARCHIVE_VIEW},
        {WK_FILE, CMD_ARCHIVE_VIEW, false, NoSelection, 0},
        {WK_DELETED, CMD_ARCHIVE_VIEW, true, Nothing, 0},
        {WK_ARCHIVE, CMD_ARCHIVE, true, Beeps, 0},
        {WK_FIND, CMD_ARCHIVE, true, Own, CMD_ARCHIVE},
        {WK_DELETED, CMD_ARCHIVE, true, Tree, CMD_ARCHIVE},
        {WK_EAS, CMD_CHANGE_ATTRIBUTES, true, Tree, CMD_CHANGE_ATTRIBUTES},
        {WK_TREE, CMD_CHANGE_ATTRIBUTES, false, NoSelection, 0},
        {WK_ARCHIVE, CMD_CREATE_OBJECT, true, Beeps, 0},
        {WK_DELETED, CMD_CREATE_OBJECT, true, Own, CMD_CREATE_OBJECT},
        {WK_EAS, CMD_CREATE_OBJECT, true, Tree, CMD_CREATE_OBJECT},
        {WK_FILE, CMD_ARCHIVE_FROM_FIND, false, Own, CMD_ARCHIVE_FROM_FIND_CLIENT},
        {WK_FIND, CMD_ARCHIVE_FROM_FIND, false, Own, CMD_ARCHIVE_FROM_FIND_CLIENT},
        {WK_TREE, CMD_ARCHIVE_FROM_FIND, false, Nothing, 0},
        {WK_FILE, CMD_RECOVER, false, Tree, CMD_RECOVER},
        {WK_DELETED, CMD_MACRO_FIRST, false, Beeps, 0},
        {WK_FILE, CMD_CREATE_DIRECTORY, true, Own, CMD_CREATE_DIRECTORY},  // Ctrl+K
        {WK_TREE, CMD_CREATE_DIRECTORY, true, Tree, CMD_CREATE_DIRECTORY},
        {WK_FILE, CMD_LABEL, true, Nothing, 0},
        {WK_FILE, CMD_ABORT, true, Nothing, 0},
    };
    ui::ItemRecord item;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " command " << c.command);
        // Neither window is added to the main window. Only the record is made current, so routing
        // is tested without frames or activation.
        RecordingWindow own(c.kind);
        RecordingWindow tree(WK_TREE);
        // Both clients report the same selection, so a case does not depend on which of them is
        // asked for it.
        for (RecordingWindow* w : {&own, &tree})
            if (c.selected) w->selection = {&item};
        // For a tree record, too, Client is the other window, so a tree command that goes the
        // wrong way shows up in own.received.
        own.record().Client = &own;
        own.record().TreeClient = &tree;
        main->setCurrentWindow(&own.record());
        const int beeps = ui::BeepCount();
        const size_t shown = boxes.size();
        main->command(c.command);
        settle();
        const std::vector<int> expected = c.forwarded ? std::vector<int>{c.forwarded} : std::vector<int>{};
        EXPECT_EQ(own.received, c.outcome == Own ? expected : std::vector<int>{});
        EXPECT_EQ(tree.received, c.outcome == Tree ? expected : std::vector<int>{});
        EXPECT_EQ(ui::BeepCount() - beeps, c.outcome == Beeps ? 1 : 0);
        // Asserted rather than expected, because the next check reads the last box and needs one
        // to be there.
        ASSERT_EQ(boxes.size() - shown, c.outcome == NoSelection ? 1u : 0u);
        if (c.outcome == NoSelection) {
            EXPECT_EQ(boxes.back().text, "No item(s) in current window are selected.");
        }
        // The record belongs to a window that ends with this pass of the loop; the main window
        // must let go of it first.
        main->setCurrentWindow(nullptr);
    }
}

TEST_F(MainWindowFixture, ClosingWindowsFollowsTheList)
{
    RecordingWindow* a = addFileWindow("/a");
    addFileWindow("/trash", vdl::WK_DELETED);
    addFileWindow("/", vdl::WK_FIND);
    addFileWindow("/b");
    addFileWindow("/c");
    // Collects Qt's warnings from here on. Activating a subwindow that has already left the area
    // makes Qt warn with the function name searched for below.
    const fixtures::QtWarnings warnings;
    main->command(vdl::CMD_CLOSEALL);  // file windows and Find results only
    settle();
    // No window closed meanwhile is activated.
    EXPECT_EQ(warnings.matching("setActiveSubWindow"), "");
    // Six windows were open. The three file windows and the Find window close; the Deleted window
    // and the tree remain.
    EXPECT_EQ(TheProgram().windows.size(), 2u);
    EXPECT_EQ(TheProgram().fileWindowCount, 0);
    // Each close makes the closed window's older neighbour current: a's is the tree.
    EXPECT_EQ(main->currentWindow()->WindowKind, vdl::WK_TREE);
    (void)a;
    // The Drives and Directory window cannot be closed.
    main->dirsFrame()->close();
    settle();
    EXPECT_NE(main->dirsFrame(), nullptr);
    EXPECT_EQ(TheProgram().windows.size(), 2u);
}

TEST_F(MainWindowFixture, TileCommandPlacesFiveWindowsInColumnsOfOneTwoTwo)
{
    // Four file windows and the Drives and Directory window make the five.
    for (int i = 0; i < 4; ++i) addFileWindow("/w" + std::to_string(i));
    main->command(vdl::CMD_TILE);
    settle();
    std::map<int, int> columns;
    // The map is sorted by x, so the counts run from the leftmost column to the right.
    for (QMdiSubWindow* frame : main->mdiArea()->subWindowList()) ++columns[frame->x()];
    std::vector<int> counts;
    for (auto& [x, n] : columns) counts.push_back(n);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 2}));
}

TEST_F(MainWindowFixture, ColoursGivenToTheMainWindowBecomeTheWindowColours)
{
    // Keeps the font the main window hands out, so the test can see that it arrived.
    struct FontedWindow : RecordingWindow {
        FontedWindow() : RecordingWindow(vdl::WK_FILE) {}
        void applyPresentationFont(const QFont& f) override { font = f; }
        QFont font;
    };
    auto* w = new FontedWindow;
    main->addChildWindow(w, "/p/*");
    // The windows follow the colours through the setup store (their own tests show it).
    std::vector<SetupFieldSet> told;
    // Keeps one entry per notification, so the test can count the updates as well as look at their
    // fields.
    QObject::connect(&TheProgram().setupStore, &SetupStore::changed, main,
                     [&told](const SetupFieldSet& fields) { told.push_back(fields); });
    QPalette palette = main->palette();
    palette.setColor(QPalette::Window, QColor(10, 20, 30));
    main->setPalette(palette);
    settle();
    const Rgb2& file = TheProgram().setup.FileBackground;
    EXPECT_EQ((std::array<int, 3>{file.red, file.green, file.blue}), (std::array<int, 3>{10, 20, 30}));
    EXPECT_EQ(TheProgram().setup.StatusBackground, file);
    EXPECT_EQ(TheProgram().setup.TreeBackground, file);
    // One palette change has to reach the listeners as one update naming three fields, not as
    // three updates. The foregrounds stay out of it, since only the Window role was changed.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].size(), 3u);
    EXPECT_TRUE(told[0].containsAny(&SetupRecord::FileBackground));
    EXPECT_FALSE(told[0].containsAny(&SetupRecord::FileForeground, &SetupRecord::TreeForeground));

    QFont big = main->font();
    big.setPointSize(21);
    main->setFont(big);
    settle();
    // The window was added before the font changed, so the main window has to pass later fonts on
    // to windows already open.
    EXPECT_EQ(w->font.pointSize(), 21);
}

// The next file window goes where the last one was closed, never onto the Drives and Directory
// window that becomes current when the only file window closes.
TEST_F(MainWindowFixture, ClosingTheOnlyFileWindowKeepsItsPlaceForTheNext)
{
    QDir().mkpath(QString::fromStdString(path("one")));
    QDir().mkpath(QString::fromStdString(path("two")));
    // Becomes null when the window is deleted, which is how the test sees below that the closed
    // window is really gone.
    QPointer<files::FileWindow> one = openFileWindow(path("one"));
    ASSERT_TRUE(one);
    QMdiSubWindow* frame = one->frame();
    const ui::PmRect place{300, 30, 280, 220};
    main->placeChildFrame(frame, place);
    // Leaves the file window and returns to it, so that it becomes active anew at its new place.
    // The steps below need the reference position to equal that place.
    main->mdiArea()->setActiveSubWindow(main->dirsFrame());
    main->mdiArea()->setActiveSubWindow(frame);
    settle();
    ASSERT_EQ(Figures(TheProgram().setup.FileWindowRefPos), Figures(place));

    frame->close();
    settle();
    // close() may leave the deletion to a posted event; this carries it out at once, so the null
    // check does not depend on the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(one);
    ASSERT_EQ(main->currentWindow()->WindowKind, vdl::WK_TREE);
    // The tree is current now, but its own position must not have replaced the remembered one.
    EXPECT_EQ(Figures(TheProgram().setup.FileWindowRefPos), Figures(place));

    files::FileWindow* two = openFileWindow(path("two"));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(Figures(main->childFrameRect(two->frame())), Figures(place));
    // Guards against the two places being equal by chance, which would make the check before it
    // meaningless.
    EXPECT_NE(Figures(main->childFrameRect(two->frame())), Figures(main->childFrameRect(main->dirsFrame())));
}

namespace {
// Main windows made and placed by the test itself, on the program's real data paths.
struct MainFramePlaceFixture : fixtures::ProgramFixture {
    // Prepares the program but does not call start(), so no main window exists until the test
    // makes one. The data paths are replaced after the base set-up, which would otherwise have the
    // last word.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        TheProgram().paths = platform::ResolveDataPaths(platform::Profile::user());
    }
};
}  // namespace

// Saving the main frame and restoring it into a new main window gives the same figures again,
// on a window whose frame the window system already knows (positions given to move() would
// then include it).
TEST_F(MainFramePlaceFixture, MainFramePlaceSurvivesSaveAndRestore)
{
    struct Case {
        const char* name;
        uint32_t state;
    };
    shell::RegisterCommands(TheProgram().commands);  // Save Setup, without the rest of start-up
    for (const Case& c : {Case{"normal", 0u}, Case{"maximized", FRAME_MAXIMIZED}}) {
        SCOPED_TRACE(c.name);
        // A reference to the live record, so MainFrameFigures(s) reads the current values at each
        // call; first, below, is a copy taken before any window exists.
        const SetupRecord& s = TheProgram().setup;
        TheProgram().setupStore.update([&](SetupRecord& r) {
            r.MainRestoreX = r.MainX = 120;
            r.MainRestoreY = r.MainY = 150;
            r.MainWidth = 500;
            r.MainHeight = 380;
            r.MainFrameState = c.state;
        });
        const std::array<int, 7> first = MainFrameFigures(s);
        // Each later run starts from the file the run before it saved, so even a small shift per
        // save adds up and is noticed. In the maximized case the figures must remain 500 by 380
        // and not turn into the screen's size.
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            if (run > 0) TheProgram().setupStore.replace(ReadDataFile(TheProgram().paths.dataFilePath).setup);
            MainWindow window(TheProgram());
            // Asking for the id makes Qt create the native window now, before it is placed.
            window.winId();
            window.placeFromSetup(true, 604);
            window.show();
            settle();
            EXPECT_EQ(window.isMaximized(), c.state == FRAME_MAXIMIZED);
            WindowRecord record;
            record.WindowKind = vdl::WK_TREE;
            window.setCurrentWindow(&record);
            window.command(vdl::CMD_SAVESETUP);
            settle();
            // The next run reads this file, so there is no point in going on without it.
            ASSERT_TRUE(QFile::exists(QString::fromStdString(TheProgram().paths.dataFilePath)));
            EXPECT_EQ(MainFrameFigures(s), first);
        }
        // The next case starts without a file, so its existence check proves that this case's own
        // save wrote one.
        QFile::remove(QString::fromStdString(TheProgram().paths.dataFilePath));
    }
}

namespace {

// Adds nothing to the base fixture. The test calls start() itself, after it has made the directory
// it will open.
struct NotBuiltFixture : fixtures::ProgramFixture {};

// Commands that the menus and keys offer but whose subsystems are still to come say so in the
// info bar, from the main window and from a window's own menu alike; a command that needs a
// selection asks for it first.
TEST_F(NotBuiltFixture, OfferedCommandsNotBuiltYetSaySoInTheInfoBar)
{
    const std::string dir = path("files");
    QDir().mkpath(QString::fromStdString(dir));
    // Creates an empty file; the temporary QFile closes it at the end of the statement.
    QFile(QString::fromStdString(dir + "/a.txt")).open(QIODevice::WriteOnly);
    MainWindow& main = start();
    files::FileWindow* window = openFileWindow(dir);
    ASSERT_NE(window, nullptr);
    const struct {
        bool fromWindowMenu;  // chosen in the window's context menu rather than given to the main window
        int command;
        bool selected;
        const char* message;  // info bar text; empty: the no-selection message box instead
    } cases[] = {
        {false, vdl::CMD_RENAME, false, ""},
        {false, vdl::CMD_CREATE_OBJECT, true, "Create Object is not available yet."},
        {false, vdl::CMD_COMMAND, false, "Command is not available yet."},
        {false, vdl::CMD_PRINT, false, "Print File is not available yet."},
        {true, vdl::CMD_EXTENDED_ATTRIBUTES, true, "Extended Attributes is not available yet."},
        {true, vdl::CMD_EXTRACT_ALL_CURRENT, true, "Extract is not available yet."},
    };
    // Looks the record up by name, so other entries in the container do not matter.
    ui::ItemRecord* file = nullptr;
    for (ui::ItemRecord* r : window->container()->records())
        if (r->FileName == "a.txt") file = r;
    ASSERT_NE(file, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Clears the text of the previous case, so that whatever the bar shows afterwards comes
        // from this command.
        InfoBar::instance()->showMessage(QString());
        // Sets or removes the selection explicitly, since the container keeps it from one case to
        // the next.
        window->container()->setEmphasis(file, ui::Emphasis::Selected, c.selected);
        const size_t shown = boxes.size();
        if (c.fromWindowMenu) {
            // No context menu is opened: the test fills the selection chain itself and hands the
            // command straight to the window.
            window->record().SelectionChain = {file};
            window->command(c.command);
        } else {
            main.command(c.command);
        }
        settle();
        // For the case with an empty message this also checks that the info bar stays silent while
        // the box is shown.
        EXPECT_EQ(InfoBar::instance()->field(IB_MESSAGE).toStdString(), c.message);
        // Tests the first character: an empty text expects one box, any other text none.
        EXPECT_EQ(boxes.size() - shown, *c.message ? 0u : 1u);
    }
}

}  // namespace
