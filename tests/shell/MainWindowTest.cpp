// The main window's command routing, exercised on the real window with real child windows.
#include "fixtures/ProgramFixture.h"
#include "platform/DataPaths.h"
#include "platform/Profile.h"
#include "resources/VDL.h"
#include "shell/BusyPointer.h"
#include "shell/ChildWindow.h"
#include "shell/InfoBar.h"
#include "shell/MainWindow.h"
#include "shell/Program.h"
#include "shell/ProgramState.h"
#include "shell/ServiceThread.h"
#include "shell/Startup.h"
#include "ui/Beep.h"
#include "ui/MenuBuilder.h"
#include "ui/MessageBox.h"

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

using namespace shell;

namespace {

// A file-class window that records the commands it receives.
class RecordingWindow : public ChildWindow {
public:
    explicit RecordingWindow(vdl::WindowKind kind) : ChildWindow(kind) {}
    void command(int id) override { received.push_back(id); }
    std::vector<ui::ItemRecord*> selectionChain(int) override { return selection; }
    std::vector<int> received;
    std::vector<ui::ItemRecord*> selection;
};

struct MainWindowFixture : fixtures::ProgramFixture {
    MainWindow* main = nullptr;

    void SetUp() override
    {
        ProgramFixture::SetUp();
        main = &start();
    }
    RecordingWindow* addFileWindow(const std::string& path, vdl::WindowKind kind = vdl::WK_FILE)
    {
        auto* w = new RecordingWindow(kind);
        w->record().WindowPath = path;
        QMdiSubWindow* frame = main->addChildWindow(w, path + "/*");
        if (kind == vdl::WK_FILE) ++TheProgram().fileWindowCount;
        frame->resize(200, 150);
        frame->show();
        settle();
        return w;
    }
};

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
    const int clientHeight = main->mdiArea()->height();
    QAction* toolbarItem = ui::FindAction(main, vdl::CMD_TOOLBAR_TOGGLE);
    main->command(vdl::CMD_INFOBAR_TOGGLE);
    main->command(vdl::CMD_TOOLBAR_TOGGLE);
    settle();
    EXPECT_FALSE(main->infoBar()->isVisible());
    EXPECT_FALSE(main->toolbarSlot()->isVisible());
    EXPECT_TRUE(TheProgram().setup.OptionFlags & OPT_INFOBAR_HIDDEN);
    EXPECT_EQ(toolbarItem->text(), "Show &Toolbar");
    EXPECT_EQ(main->mdiArea()->height(), clientHeight + main->infoBar()->height() + main->toolbarSlot()->height());
    // The Drives and Directory window follows the client's new height.
    EXPECT_EQ(main->dirsFrame()->height(), main->mdiArea()->viewport()->height());

    main->command(vdl::CMD_INFOBAR_TOGGLE);
    main->command(vdl::CMD_TOOLBAR_TOGGLE);
    settle();
    EXPECT_TRUE(main->infoBar()->isVisible());
    EXPECT_EQ(main->mdiArea()->height(), clientHeight);
    EXPECT_EQ(toolbarItem->text(), "Hide &Toolbar");
}

TEST_F(MainWindowFixture, CommandsAreIgnoredWhileBusyAndThePointerWaits)
{
    std::atomic<bool> release{false};
    std::atomic<bool> running{false};
    TheProgram().service->post(vdl::SM_LISTDIR, main, [&](ServiceContext&) {
        running = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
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
    for (int i = 0; i < 200 && (OperationBusy || QApplication::overrideCursor()); ++i) QTest::qWait(10);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    main->command(vdl::CMD_INFOBAR_TOGGLE);
    settle();
    EXPECT_FALSE(main->infoBar()->isVisible());
}

TEST_F(MainWindowFixture, WindowMenuAndNextWindowActivateByListPosition)
{
    RecordingWindow* a = addFileWindow("/a");
    RecordingWindow* b = addFileWindow("/b");
    QMenu* windowMenu = main->menuBar()->findChild<QMenu*>(QString::number(vdl::MENU_WINDOW));
    emit windowMenu->aboutToShow();
    QAction* first = ui::FindAction(main, vdl::CMD_WINDOW_FIRST);
    QAction* third = ui::FindAction(main, vdl::CMD_WINDOW_FIRST + 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(first->text(), "1./b/*");
    EXPECT_EQ(third->text(), "3.Directory Window");

    main->command(vdl::CMD_WINDOW_FIRST + 1);
    settle();
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), a->frame());
    EXPECT_EQ(main->currentWindow(), &a->record());

    // Next Window: newest to oldest, then the newest again.
    std::vector<QMdiSubWindow*> order;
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
    EXPECT_EQ(file->received, (std::vector<int>{vdl::CMD_SORT_DATE, vdl::CMD_SELECT_ALL, vdl::CMD_REFRESH_FILES}));

    main->command(vdl::CMD_COPY);  // nothing selected
    settle();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No item(s) in current window are selected.");

    RecordingWindow* deleted = addFileWindow("/trash", vdl::WK_DELETED);
    const int beeps = ui::BeepCount();
    main->command(vdl::CMD_COPY);
    main->command(vdl::CMD_REFRESH);
    EXPECT_EQ(ui::BeepCount(), beeps + 2);
    EXPECT_TRUE(deleted->received.empty());
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(MainWindowFixture, ClosingWindowsFollowsTheList)
{
    RecordingWindow* a = addFileWindow("/a");
    addFileWindow("/trash", vdl::WK_DELETED);
    addFileWindow("/b");
    main->command(vdl::CMD_CLOSEALL);  // file windows only
    settle();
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
    for (int i = 0; i < 4; ++i) addFileWindow("/w" + std::to_string(i));
    main->command(vdl::CMD_TILE);
    settle();
    std::map<int, int> columns;
    for (QMdiSubWindow* frame : main->mdiArea()->subWindowList()) ++columns[frame->x()];
    std::vector<int> counts;
    for (auto& [x, n] : columns) counts.push_back(n);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 2}));
}

TEST_F(MainWindowFixture, ColoursGivenToTheMainWindowBecomeTheWindowColours)
{
    struct PaintedWindow : RecordingWindow {
        PaintedWindow() : RecordingWindow(vdl::WK_FILE) {}
        void applyPresentation(const QFont* f, const QColor* fg, const QColor* bg) override
        {
            if (f) font = *f;
            if (bg) background = *bg;
            if (fg) foreground = *fg;
        }
        QFont font;
        QColor background, foreground;
    };
    auto* w = new PaintedWindow;
    main->addChildWindow(w, "/p/*");
    QPalette palette = main->palette();
    palette.setColor(QPalette::Window, QColor(10, 20, 30));
    main->setPalette(palette);
    settle();
    EXPECT_EQ(w->background, QColor(10, 20, 30));
    EXPECT_FALSE(w->foreground.isValid());
    const Rgb2& file = TheProgram().setup.FileBackground;
    EXPECT_EQ((std::array<int, 3>{file.red, file.green, file.blue}), (std::array<int, 3>{10, 20, 30}));
    EXPECT_EQ(TheProgram().setup.StatusBackground, file);

    QFont big = main->font();
    big.setPointSize(21);
    main->setFont(big);
    settle();
    EXPECT_EQ(w->font.pointSize(), 21);
}

// The next file window goes where the last one was closed, never onto the Drives and Directory
// window that becomes current when the only file window closes.
TEST_F(MainWindowFixture, ClosingTheOnlyFileWindowKeepsItsPlaceForTheNext)
{
    QDir().mkpath(QString::fromStdString(path("one")));
    QDir().mkpath(QString::fromStdString(path("two")));
    QPointer<files::FileWindow> one = openFileWindow(path("one"));
    ASSERT_TRUE(one);
    QMdiSubWindow* frame = one->frame();
    const ui::PmRect place{300, 30, 280, 220};
    main->placeChildFrame(frame, place);
    main->mdiArea()->setActiveSubWindow(main->dirsFrame());
    main->mdiArea()->setActiveSubWindow(frame);
    settle();
    ASSERT_EQ(Figures(TheProgram().setup.FileWindowRefPos), Figures(place));

    frame->close();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(one);
    ASSERT_EQ(main->currentWindow()->WindowKind, vdl::WK_TREE);
    EXPECT_EQ(Figures(TheProgram().setup.FileWindowRefPos), Figures(place));

    files::FileWindow* two = openFileWindow(path("two"));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(Figures(main->childFrameRect(two->frame())), Figures(place));
    EXPECT_NE(Figures(main->childFrameRect(two->frame())), Figures(main->childFrameRect(main->dirsFrame())));
}

namespace {
// Main windows made and placed by the test itself, on the program's real data paths.
struct MainFramePlaceFixture : fixtures::ProgramFixture {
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
    for (const Case& c : {Case{"normal", 0u}, Case{"maximized", FRAME_MAXIMIZED}}) {
        SCOPED_TRACE(c.name);
        SetupRecord& s = TheProgram().setup;
        s.MainRestoreX = s.MainX = 120;
        s.MainRestoreY = s.MainY = 150;
        s.MainWidth = 500;
        s.MainHeight = 380;
        s.MainFrameState = c.state;
        const std::array<int, 7> first = MainFrameFigures(s);
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            if (run > 0) s = ReadDataFile(TheProgram().paths.dataFilePath).setup;
            MainWindow window(TheProgram());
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
            ASSERT_TRUE(QFile::exists(QString::fromStdString(TheProgram().paths.dataFilePath)));
            EXPECT_EQ(MainFrameFigures(s), first);
        }
        QFile::remove(QString::fromStdString(TheProgram().paths.dataFilePath));
    }
}
