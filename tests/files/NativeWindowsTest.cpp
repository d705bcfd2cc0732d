// The program's child windows, bars and menus draw into the main window's one native window,
// so overlapping child windows repaint as one surface whatever their order.
#include "drives/DirsWindow.h"
#include "fixtures/ProgramFixture.h"
#include "resources/VDL.h"
#include "resources/CommandIds.h"
#include "ui/Container.h"

#include <QAbstractItemView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace {

bool IsNative(const QWidget* w) { return w->testAttribute(Qt::WA_NativeWindow) || w->windowHandle(); }

class NativeWindows : public fixtures::ProgramFixture {
protected:
    // Opens the context menu at `at` in the container by button 2 and closes it again.
    static void openAndCloseMenu(ui::Container* container, QPoint at)
    {
        QWidget* viewport = container->currentView()->viewport();
        QTimer::singleShot(50, [viewport, at] {
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            else QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        });
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QTest::qWait(100);
    }
    static QPoint background(ui::Container* container)
    {
        return container->currentView()->viewport()->rect().bottomRight() - QPoint(8, 8);
    }
    // Widgets inside the main window with a native window of their own.
    static std::vector<QWidget*> nativeChildren(QWidget* main)
    {
        std::vector<QWidget*> found;
        for (QWidget* w : main->findChildren<QWidget*>())
            if (!w->isWindow() && IsNative(w)) found.push_back(w);
        return found;
    }
    // A session: four file windows, menus on records, backgrounds and the tree, a tree branch
    // opened, Tile and Cascade twice. Returns the file windows' frames.
    std::vector<QMdiSubWindow*> session()
    {
        shell::MainWindow& main = start();
        main.resize(1000, 700);
        settle();
        std::vector<QMdiSubWindow*> frames;
        for (int i = 0; i < 4; ++i) {
            const std::string dir = path("dir" + std::to_string(i));
            mkdir(dir.c_str(), 0755);
            mkdir((dir + "/sub").c_str(), 0755);
            std::ofstream(dir + "/note.txt") << "x";
            files::FileWindow* window = openFileWindow(dir);
            if (!window) return {};
            frames.push_back(window->frame());
            ui::Container* files = window->container();
            const QModelIndex first = files->currentView()->model()->index(0, 0);
            openAndCloseMenu(files, files->currentView()->visualRect(first).center());
            openAndCloseMenu(files, background(files));
        }
        auto* dirs = qobject_cast<drives::DirsWindow*>(main.dirsFrame()->widget());
        if (!dirs) return {};
        ui::Container* tree = dirs->treeContainer();
        if (dirs->drivesContainer()->records().empty()) return {};
        dirs->chooseDrive(dirs->drivesContainer()->records().front());
        if (!QTest::qWaitFor([tree] { return tree->firstRecord() != nullptr; }, 5000)) return {};
        if (ui::ItemRecord* root = tree->firstRecord()) tree->expand(root);
        settle();
        openAndCloseMenu(tree, background(tree));
        for (int round = 0; round < 2; ++round) {
            main.command(vdl::CMD_TILE);
            settle();
            main.command(vdl::CMD_CASCADE);
            settle();
        }
        return frames;
    }
};

TEST_F(NativeWindows, ASessionOfWindowsMenusTileAndCascadeKeepsEveryChildAlien)
{
    const std::vector<QMdiSubWindow*> frames = session();
    ASSERT_EQ(frames.size(), 4u);
    QWidget* main = shell::MainWindow::instance();
    for (QWidget* w : nativeChildren(main)) ADD_FAILURE() << w->metaObject()->className() << " is native";
    // Every native window left belongs to a top-level widget (the main window, a menu).
    for (QWindow* window : QGuiApplication::allWindows())
        EXPECT_EQ(window->parent(), nullptr) << window->objectName().toStdString();
}

TEST_F(NativeWindows, ANativeWidgetInOneChildWindowLeavesTheOthersAndTheMenuBarAlien)
{
    const std::vector<QMdiSubWindow*> frames = session();
    ASSERT_EQ(frames.size(), 4u);
    shell::MainWindow& main = *shell::MainWindow::instance();
    // A widget that needs a window of the window system's own (an embedded program, a video
    // surface) takes one: it and its ancestors become native, nothing else may.
    QWidget* embedded = qobject_cast<files::FileWindow*>(frames[1]->widget())->container()->currentView()->viewport();
    embedded->winId();
    settle();
    std::set<const QWidget*> chain;
    for (const QWidget* w = embedded; w && w != &main; w = w->parentWidget()) chain.insert(w);
    for (QWidget* w : nativeChildren(&main))
        if (!chain.count(w)) ADD_FAILURE() << w->metaObject()->className() << " became native";
    EXPECT_FALSE(IsNative(main.menuBar()));
    for (QMdiSubWindow* other : {frames[0], frames[2], frames[3], main.dirsFrame()}) EXPECT_FALSE(IsNative(other));
}

}  // namespace
