// Drags out of a file window onto the window of another program, on an X server of its own
// with a window manager (tests/tools/run-under-x): the mouse is moved by xdotool, the drop is
// taken by vandrel-drop-target. The other program gets the files by their exact paths with the
// action the keys ask for; the drag's picture leaves the pointer to the window below it and
// shows no square around its icon.
#include "fixtures/ProgramFixture.h"
#include "fixtures/WaitUntil.h"
#include "resources/VDL.h"
#include "resources/CommandIds.h"
#include "ui/Container.h"
#include "ui/ContainerMime.h"
#include "ui/DragImage.h"

#include <QDragMoveEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using fixtures::WaitUntil;

const QColor kTargetColour(0x30, 0x60, 0x90);

// xdotool with `args`, waited for; what it printed.
QByteArray XDoTool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    tool.waitForFinished(10000);
    return tool.readAllStandardOutput();
}

QString Number(int n) { return QString::number(n); }

// Counts the button presses and pointer moves a widget gets.
struct MouseEvents : QObject {
    int presses = 0;
    int moves = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) ++presses;
        if (event->type() == QEvent::MouseMove) ++moves;
        return false;
    }
};

struct Dropped {
    bool seen = false;
    QByteArray action;
    std::vector<std::string> paths;
    QByteArray windowUnderPointer;  // X window id while over the target
    bool pointerOverOwnWindow = true;
    int whitePixels = -1;           // transparent pixels of the picture that showed white
};

class DragOutTest : public fixtures::ProgramFixture {
protected:
    void SetUp() override
    {
        if (const char* why = std::getenv("VDL_NO_X_SERVER")) GTEST_SKIP() << "no X server: " << why;
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a real X server: run through tests/tools/run-under-x";
        ProgramFixture::SetUp();
        directory = path("files");
        mkdir(directory.c_str(), 0755);
        for (const std::string& name : names) std::ofstream(directory + "/" + name) << name;
        // Shown for real, without the start-up logo.
        mkdir(path("config").c_str(), 0755);
        mkdir(path("config/vandrel").c_str(), 0755);
        std::ofstream(path("config/vandrel/profile.ini")) << "[PM_ControlPanel]\nLogoDisplayTime=0\n";
        started = app::StartProgram(core::TheProgram(), true);
        waitForService();
        shell::MainWindow& main = *started.mainWindow;
        main.setGeometry(20, 40, 760, 600);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        window = openFileWindow(directory);
        ASSERT_NE(window, nullptr);
        waitForService();  // listed before the mouse goes for its items

        QObject::connect(&target, &QProcess::readyReadStandardOutput, [this] {
            while (target.canReadLine()) heard(target.readLine().trimmed());
        });
        target.start(QStringLiteral(VDL_BUILD_DIR "/vandrel-drop-target"), {"860", "200"});
        ASSERT_TRUE(WaitUntil([this] { return !targetArea.isEmpty(); }, 20000)) << "the drop target did not come up";
    }
    void TearDown() override
    {
        if (target.state() != QProcess::NotRunning) {
            target.kill();
            target.waitForFinished(10000);
        }
        ProgramFixture::TearDown();
    }

    void heard(const QByteArray& line)
    {
        const QList<QByteArray> words = line.split(' ');
        if (words.value(0) == "ready" && words.size() == 5)
            targetArea = QRect(words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt());
        if (words.value(0) == "over" && words.value(1) == wanted && !released) release();
        if (words.value(0) == "drop") {
            dropped.seen = true;
            dropped.action = words.value(1);
            QMimeData mime;
            mime.setData(QString::fromLatin1(ui::UriListMimeType), QByteArray::fromHex(words.value(2)));
            dropped.paths = ui::DroppedPaths(&mime);
        }
    }

    // Over the target with the drag the keys ask for: what the pointer and the screen show
    // are noted, then the button (and the key) go up.
    void release()
    {
        released = true;
        for (const QByteArray& line : XDoTool({"getmouselocation", "--shell"}).split('\n'))
            if (line.startsWith("WINDOW=")) dropped.windowUnderPointer = line.mid(7);
        dropped.pointerOverOwnWindow = OwnWindows().count(dropped.windowUnderPointer) != 0;
        // The window below may take a moment to paint what the shaped picture uncovered.
        WaitUntil([this] { return (dropped.whitePixels = whiteUnderPicture()) == 0; }, 20000);
        QStringList up{"mouseup", "1"};
        if (!key.isEmpty()) up << "keyup" << key;
        button.start(QStringLiteral("xdotool"), up);
    }

    // Lets the button go once a drag move over `cell` of the view has been answered.
    struct ReleaseOver : QObject {
        QRect cell;
        QProcess button;
        bool released = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::DragMove && !released &&
                cell.contains(static_cast<QDragMoveEvent*>(event)->position().toPoint())) {
                released = true;
                // Posted: the answer to this move goes back first.
                QMetaObject::invokeMethod(this, [this] { button.start(QStringLiteral("xdotool"), {"mouseup", "1"}); },
                                          Qt::QueuedConnection);
            }
            return false;
        }
    };

    // The window that shows the picture of the running drag, or none.
    static QWindow* DragPicture()
    {
        QWindow* picture = nullptr;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->inherits("QShapedPixmapWindow") && w->isVisible()) picture = w;
        return picture;
    }

    // The pixels that are transparent in the drag's picture and show white on the screen.
    int whiteUnderPicture() const
    {
        QWindow* picture = DragPicture();
        if (!picture) return -2;
        QPoint hotSpot;
        const QImage image =
            ui::ComposeDragImage(ui::DragImageIcons(dragged), ui::Container::menuBarHeight(), &hotSpot).toImage();
        const QRect at = picture->geometry();
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage();
        int white = 0, transparent = 0;
        for (int y = 0; y < image.height() && y < screen.height(); ++y)
            for (int x = 0; x < image.width() && x < screen.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) != 0) continue;
                ++transparent;
                if (screen.pixelColor(x, y) == Qt::white) ++white;
            }
        return transparent > 0 ? white : -3;
    }

    ui::ItemRecord* recordNamed(const std::string& name) const
    {
        for (ui::ItemRecord* r : window->container()->records())
            if (r->FileName == name) return r;
        ADD_FAILURE() << "no record " << name;
        return nullptr;
    }
    // Where `record` shows in the window's view (global coordinates), and its cell there.
    QPoint pointOf(const ui::ItemRecord* record, QRect* cellOut = nullptr) const
    {
        ui::Container* c = window->container();
        QAbstractItemView* view = c->currentView();
        QRect cell;
        for (int column = 0; column < c->model()->columnCount() && cell.isEmpty(); ++column) {
            const QModelIndex index = c->model()->indexOf(record, column);
            view->scrollTo(index);
            cell = view->visualRect(index);
        }
        if (cellOut) *cellOut = cell;
        return view->viewport()->mapToGlobal(cell.center());
    }

    // The mouse presses on `record` and pulls it until the drag begins; `began` runs once the
    // drag shows its picture (the rest of the drag goes on inside it, maybe to its end). False
    // when no drag began.
    bool pull(ui::ItemRecord* record, const std::function<void()>& began)
    {
        ui::Container* c = window->container();
        QAbstractItemView* view = c->currentView();
        const QPoint from = pointOf(record);
        // A drag that never gets its release would hold the test in it for ever.
        QTimer rescue;
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, [] { XDoTool({"mouseup", "1", "keyup", "ctrl", "keyup", "shift"}); });
        rescue.start(60000);
        // The drag takes the pointer where it is when it sets out, with the keys it knew of
        // then: the next step waits until it runs.
        QTimer running;
        running.setInterval(5);
        QObject::connect(&running, &QTimer::timeout, [&] {
            if (!DragPicture()) return;
            running.stop();
            began();
        });
        bool begun = false;
        const QMetaObject::Connection started = QObject::connect(c, &ui::Container::dragStarted, [&] {
            begun = true;
            running.start();
        });
        // One step at a time, each once the view has seen the one before: the window system
        // joins pointer moves that come together, and a drag begins on the second move.
        MouseEvents seen;
        view->viewport()->installEventFilter(&seen);
        XDoTool({"mousemove", Number(from.x()), Number(from.y()), "mousedown", "1"});
        const bool pressed = WaitUntil([&] { return seen.presses > 0; });
        XDoTool({"mousemove", Number(from.x() + 15), Number(from.y() + 4)});
        const bool moved = pressed && WaitUntil([&] { return seen.moves > 0; });
        view->viewport()->removeEventFilter(&seen);
        if (moved) XDoTool({"mousemove", Number(from.x() + 30), Number(from.y() + 8)});
        // The drag runs inside this wait once it has begun.
        const bool dragging = moved && WaitUntil([&] { return begun; });
        QObject::disconnect(started);
        return dragging;
    }
    void letGo()
    {
        QStringList up{"mouseup", "1"};
        if (!key.isEmpty()) up << "keyup" << key;
        XDoTool(up);
    }

    // The record named `name` dragged with the mouse onto the target, `keyHeld` ("", "ctrl",
    // "shift") pressed once the drag runs; the drop waited for while the target proposes `action`.
    Dropped dragOut(const std::string& name, const QString& keyHeld, const QByteArray& action)
    {
        dropped = {};
        released = false;
        key = keyHeld;
        wanted = action;
        ui::ItemRecord* record = recordNamed(name);
        if (!record) return dropped;
        dragged = {record};
        const QPoint to = targetArea.center();
        const bool moved = pull(record, [&] {
            QStringList moves;
            if (!key.isEmpty()) moves << "keydown" << key;
            moves << "mousemove" << Number(to.x()) << Number(to.y());
            pointer.start(QStringLiteral("xdotool"), moves);
        });
        const bool done = moved && WaitUntil([this] { return dropped.seen; }, 30000);
        pointer.waitForFinished(10000);
        button.waitForFinished(10000);
        if (!done) {
            letGo();
            ADD_FAILURE() << "no drop for " << name;
        }
        waitForService();  // a move lists the directory again
        return dropped;
    }

    // Every X window of this process (the drag's picture among them).
    static std::set<QByteArray> OwnWindows()
    {
        std::set<QByteArray> ids;
        for (QWindow* w : QGuiApplication::allWindows())
            if (w->handle()) ids.insert(QByteArray::number(qulonglong(w->winId())));
        return ids;
    }

    const std::vector<std::string> names{"plain.txt", "new\nline.txt", std::string("bad\xff.txt")};
    std::string directory;
    files::FileWindow* window = nullptr;
    QProcess target;
    QProcess pointer;  // moves the pointer while the drag runs
    QProcess button;   // lets go of the button
    QRect targetArea;
    std::vector<ui::ItemRecord*> dragged;
    Dropped dropped;
    bool released = false;
    QString key;
    QByteArray wanted;
};

TEST_F(DragOutTest, AnotherProgramGetsTheFilesWithTheActionTheKeysAskFor)
{
    const struct {
        std::string name;
        const char* key;
        const char* action;  // what the target proposes and is given
    } cases[] = {
        {"plain.txt", "", "move"},  // the first of the actions offered: move, copy, link
        {"new\nline.txt", "ctrl", "copy"},
        {std::string("bad\xff.txt"), "shift", "move"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + c.key);
        const Dropped d = dragOut(c.name, QString::fromLatin1(c.key), c.action);
        ASSERT_TRUE(d.seen);
        EXPECT_EQ(d.action, c.action);
        EXPECT_EQ(d.paths, std::vector<std::string>{directory + "/" + c.name});
        // The pointer was over the other program's window, not over the drag's picture.
        EXPECT_FALSE(d.windowUnderPointer.isEmpty());
        EXPECT_FALSE(d.pointerOverOwnWindow) << "window " << d.windowUnderPointer.toStdString();
        // Around the icon the target's own colour shows, not a white square.
        EXPECT_EQ(d.whitePixels, 0);
        // The other program does what it likes with the files; this one keeps running (after a
        // move the window may be listing its directory again).
        EXPECT_TRUE(WaitUntil([this] { return window->container()->recordCount() > 0; }));
    }
}

TEST_F(DragOutTest, InsideTheProgramADragFromItsOwnItemOntoADirectoryBesideItMovesIt)
{
    // The drag enters the view over the item it began on, where it may not drop.
    mkdir((directory + "/sub").c_str(), 0755);
    window->command(vdl::CMD_REFRESH_FILES);
    ASSERT_TRUE(WaitUntil([this] { return window->container()->recordCount() == names.size() + 2; }));
    ui::ItemRecord* sub = nullptr;
    for (ui::ItemRecord* r : window->container()->records())
        if (r->FileName == "sub") sub = r;
    ASSERT_NE(sub, nullptr);
    ReleaseOver release;
    const QPoint to = pointOf(sub, &release.cell);
    QWidget* viewport = window->container()->currentView()->viewport();
    viewport->installEventFilter(&release);
    const bool moved = pull(recordNamed("plain.txt"), [&] {
        pointer.start(QStringLiteral("xdotool"), {"mousemove", Number(to.x()), Number(to.y() + 1)});
    });
    ASSERT_TRUE(moved);
    const bool arrived = WaitUntil([this] { return access((directory + "/sub/plain.txt").c_str(), F_OK) == 0; }, 20000);
    viewport->removeEventFilter(&release);
    pointer.waitForFinished(10000);
    release.button.waitForFinished(10000);
    if (!release.released) letGo();
    EXPECT_TRUE(release.released) << "the drag never came over the directory";
    EXPECT_TRUE(arrived);
    EXPECT_NE(access((directory + "/plain.txt").c_str(), F_OK), 0);  // moved, not copied
}

}  // namespace
