// Button 2 in the running program's windows opens the menu of what lies under the pointer.
#include "drives/DirsWindow.h"
#include "files/FileWindow.h"
#include "files/OpenFileWindow.h"
#include "fixtures/ProgramFixture.h"
#include "resources/ContextMenus.h"
#include "ui/Container.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QMimeData>
#include <QHeaderView>
#include <QMdiArea>

#include "core/OperationState.h"
#include "core/Program.h"
#include "core/ServiceThread.h"
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <fstream>
#include <sys/stat.h>

namespace {

class ContextMenuWiring : public fixtures::ProgramFixture {
protected:
    // Clicks button 2 at `at` in the container's current view; returns the id of the menu that
    // is open after the button came up again (0 when none is) and closes it.
    static int menuAt(ui::Container* container, QPoint at)
    {
        QWidget* viewport = container->currentView()->viewport();
        int shown = 0;
        // The menu runs its own loop from the press, so the release comes while it is open, and
        // over its first item, as it does when the menu opens under the pointer.
        // The popup has the pointer grabbed, so it is the one that gets the release.
        QTimer::singleShot(50, [&] {
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget()); popup && !popup->actions().empty())
                QTest::mouseRelease(popup, Qt::RightButton, {}, popup->actionGeometry(popup->actions().front()).center());
            else
                QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        });
        QTimer::singleShot(150, [&] {
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = popup->objectName().toInt();
                popup->close();
            }
        });
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QTest::qWait(250);
        return shown;
    }
    // Presses button 2 at `at` on the column titles through the window system, which makes
    // the context-menu request of a real click; returns the id of the menu then open (0 when
    // none is) after choosing `choose` in it (0: closing it).
    static int menuOnTitles(QHeaderView* titles, QPoint at, int choose = 0)
    {
        QWindow* window = titles->window()->windowHandle();
        const QPoint inWindow = window->mapFromGlobal(titles->viewport()->mapToGlobal(at));
        int shown = 0;
        bool done = false;
        QTimer::singleShot(50, [&] {
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = popup->objectName().toInt();
                QAction* item = nullptr;
                for (QAction* a : popup->findChildren<QAction*>())
                    if (choose && a->objectName() == QString::number(choose) && !a->menu()) item = a;
                if (item) item->trigger(); else popup->close();
            }
            QTest::mouseRelease(window, Qt::RightButton, {}, inWindow);
            done = true;
        });
        QTest::mousePress(window, Qt::RightButton, {}, inWindow);
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }));
        QApplication::processEvents();  // the chosen command is posted to the window
        return shown;
    }
    // Starts the program with a file window of the given width on `dir`.
    files::FileWindow* startWithWindowOn(const std::string& dir, int width)
    {
        shell::MainWindow& main = start();
        main.resize(1000, 700);
        settle();
        files::FileWindow* window = openFileWindow(dir);
        if (window) {
            window->frame()->resize(width, 400);
            settle();
        }
        return window;
    }
    static QPoint pointOf(ui::Container* container, const ui::ItemRecord* record)
    {
        const bool details = container->view() == ui::Container::View::Details;
        return container->currentView()->visualRect(container->model()->indexOf(record, details ? 1 : 0)).center();
    }
    static QPoint background(ui::Container* container)
    {
        const QRect area = container->currentView()->viewport()->rect();
        return area.bottomRight() - QPoint(8, 8);
    }
};

TEST_F(ContextMenuWiring, EachRecordAndBackgroundOpensItsMenu)
{
    const std::string dir = path("tree");
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/sub").c_str(), 0755);
    std::ofstream(dir + "/note.txt") << "x";
    files::FileWindow* window = startWithWindowOn(dir, 500);
    ASSERT_NE(window, nullptr);
    shell::MainWindow& main = *shell::MainWindow::instance();
    ui::Container* files = window->container();
    ui::ItemRecord* file = nullptr;
    ui::ItemRecord* sub = nullptr;
    for (ui::ItemRecord* r : files->records()) {
        if (r->FileName == "note.txt") file = r;
        if (r->FileName == "sub") sub = r;
    }
    ASSERT_TRUE(file && sub);
    EXPECT_EQ(menuAt(files, pointOf(files, file)), vdl::MENU_FILE_RECORD);
    EXPECT_EQ(menuAt(files, pointOf(files, sub)), vdl::MENU_DIRECTORY);
    EXPECT_EQ(menuAt(files, background(files)), vdl::MENU_FILES_BACKGROUND);

    auto* dirs = qobject_cast<drives::DirsWindow*>(main.dirsFrame()->widget());
    ASSERT_NE(dirs, nullptr);
    main.dirsFrame()->resize(300, 600);
    settle();
    ui::Container* drivesPane = dirs->drivesContainer();
    ASSERT_FALSE(drivesPane->records().empty());
    EXPECT_EQ(menuAt(drivesPane, pointOf(drivesPane, drivesPane->records().front())), vdl::MENU_DRIVE);
    EXPECT_EQ(menuAt(drivesPane, background(drivesPane)), vdl::MENU_DRIVES_BACKGROUND);
    ui::Container* tree = dirs->treeContainer();
    // The first start shows the home directory's drive: folded up, it leaves background below.
    for (ui::ItemRecord* root : tree->records()) tree->collapse(root);
    settle();
    EXPECT_EQ(menuAt(tree, background(tree)), vdl::MENU_TREE_BACKGROUND);
}

TEST_F(ContextMenuWiring, ColumnTitlesOpenTheColumnMenusLeftOfTheSplitBar)
{
    const std::string dir = path("titles");
    mkdir(dir.c_str(), 0755);
    std::ofstream(dir + "/note.txt") << "x";
    files::FileWindow* window = startWithWindowOn(dir, 600);
    ASSERT_NE(window, nullptr);
    shell::MainWindow& main = *shell::MainWindow::instance();
    ui::Container* files = window->container();
    ASSERT_EQ(files->view(), ui::Container::View::Details);
    const auto hasSize = [files] {
        for (const ui::ColumnSpec& c : files->columns())
            if (c.field == ui::ColumnField::Size) return true;
        return false;
    };
    ASSERT_TRUE(hasSize());
    QHeaderView* left = files->detailsLeft()->header();
    ASSERT_TRUE(left->isVisible());
    const QPoint titleAt(10, left->height() / 2);
    EXPECT_EQ(menuOnTitles(left, titleAt), vdl::MENU_FILE_COLUMNS);
    // Right of the split bar the titles count as the background.
    ASSERT_TRUE(files->detailsRight()->isVisible());
    EXPECT_EQ(menuOnTitles(files->detailsRight()->header(), titleAt), vdl::MENU_FILES_BACKGROUND);
    // The menu's command reaches the window: Remove Column, Size.
    EXPECT_EQ(menuOnTitles(left, titleAt, vdl::SUB_REMOVE_FILE_COLUMN + 2), vdl::MENU_FILE_COLUMNS);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hasSize(); }));
    EXPECT_FALSE(files->hasSourceEmphasis());

    auto* dirs = qobject_cast<drives::DirsWindow*>(main.dirsFrame()->widget());
    ASSERT_NE(dirs, nullptr);
    main.dirsFrame()->resize(400, 600);
    // In front, so that the press at its titles is not taken by the file window over it.
    main.mdiArea()->setActiveSubWindow(main.dirsFrame());
    dirs->command(vdl::CMD_VIEW_DETAILS);
    settle();
    // The window opens no menu while the service thread works (the drives' space queries).
    ASSERT_TRUE(QTest::qWaitFor([] { return core::TheProgram().service->idle() && !core::OperationBusy.load(); }));
    ui::Container* drivesPane = dirs->drivesContainer();
    ASSERT_EQ(drivesPane->view(), ui::Container::View::Details);
    QHeaderView* drivesTitles = drivesPane->detailsLeft()->header();
    ASSERT_TRUE(drivesTitles->isVisible());
    EXPECT_EQ(menuOnTitles(drivesTitles, QPoint(5, drivesTitles->height() / 2)), vdl::MENU_DRIVE_COLUMNS);
}

// A command chosen in a menu acts on the menu's items: on the record alone when the menu was
// opened on one that was not selected, on the whole selection when it was.
TEST_F(ContextMenuWiring, ChosenCommandActsOnTheItemsOfTheMenu)
{
    const std::string dir = path("chain");
    mkdir(dir.c_str(), 0755);
    for (const char* name : {"main.cpp", "small.bin"}) std::ofstream(dir + "/" + name) << "x";
    files::FileWindow* window = startWithWindowOn(dir, 500);
    ASSERT_NE(window, nullptr);
    ui::Container* files = window->container();
    ui::ItemRecord* mainCpp = nullptr;
    ui::ItemRecord* small = nullptr;
    for (ui::ItemRecord* r : files->records()) {
        if (r->FileName == "main.cpp") mainCpp = r;
        if (r->FileName == "small.bin") small = r;
    }
    ASSERT_TRUE(mainCpp && small);
    const auto copyFromMenuOn = [&](ui::ItemRecord* record) {
        QApplication::clipboard()->clear();
        QTimer::singleShot(50, [] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(popup, nullptr);
            for (QAction* a : popup->findChildren<QAction*>())
                if (a->objectName() == QString::number(vdl::CMD_COPY_TO_CLIPBOARD) && !a->menu()) return a->trigger();
            ADD_FAILURE() << "no Copy to Clipboard";
            popup->close();
        });
        emit files->contextMenuRequested(record, files->currentView()->viewport()->mapToGlobal(pointOf(files, record)));
        settle();
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        return mime ? mime->text().toStdString() : std::string();
    };

    files->setEmphasis(small, ui::Emphasis::Selected | ui::Emphasis::Cursored, true);
    EXPECT_EQ(copyFromMenuOn(mainCpp), dir + "/main.cpp\n");
    // Both are selected now; a menu on either acts on both.
    ASSERT_EQ(ui::GetSelectionChain(files).size(), 2u);
    EXPECT_EQ(copyFromMenuOn(small), dir + "/main.cpp\n" + dir + "/small.bin\n");
}

}  // namespace
