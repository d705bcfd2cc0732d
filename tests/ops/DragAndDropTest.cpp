// Drag and drop in the program brought up offscreen: drags begun with the mouse in one
// container and brought over another by the drag-over and drop events a window system gives,
// drops from other programs as a bare text/uri-list, and real trees on disk.
#include "ops/TreeProgramFixture.h"
#include "core/OperationState.h"
#include "files/DriveRecords.h"
#include "fixtures/DialogAnswerer.h"
#include "fixtures/FileContents.h"
#include "ops/FileOperation.h"
#include "shell/InfoBar.h"
#include "ui/ContainerMime.h"
#include "ui/StatusLine.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <set>

namespace {

using fixtures::ReadFile;
using fixtures::WriteFile;

// Where the pointer is over `record` (nullptr: the background below the records).
QPoint PointOf(ui::Container* container, const ui::ItemRecord* record)
{
    QAbstractItemView* view = container->currentView();
    if (!record) return view->viewport()->rect().bottomLeft() + QPoint(5, -5);
    for (int column = 0; column < container->model()->columnCount(); ++column) {
        const QModelIndex index = container->model()->indexOf(record, column);
        view->scrollTo(index);
        if (const QRect r = view->visualRect(index); !r.isEmpty()) return r.center();
    }
    ADD_FAILURE() << "record not shown";
    return {};
}

struct Answer {
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// The drag moves over `record` of `container` and, if the container takes it, drops there.
Answer DragOverAndDrop(ui::Container* container, const ui::ItemRecord* record, const QMimeData* mime,
                       Qt::KeyboardModifiers keys, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
{
    QWidget* viewport = container->currentView()->viewport();
    const QPoint at = PointOf(container, record);
    QDragEnterEvent enter(at, offered, mime, Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, offered, mime, Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &move);
    if (!move.isAccepted()) return {};
    QDropEvent drop(QPointF(at), offered, mime, Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &drop);
    return {drop.isAccepted(), drop.dropAction()};
}

std::set<std::string> Paths(const ui::Container* c)
{
    std::set<std::string> out;
    for (const ui::ItemRecord* r : c->records()) out.insert(r->fullPath());
    return out;
}

class DragAndDropTest : public fixtures::TreeProgramFixture {
protected:
    void TearDown() override
    {
        ui::Container::setDragRunner(nullptr);
        TreeProgramFixture::TearDown();
    }
    // The mouse drags from `record` of `from` to `record` of `to` with `keys` held; the drop's
    // request runs to its end.
    Answer drag(ui::Container* from, ui::ItemRecord* pressed, ui::Container* to, const ui::ItemRecord* target,
                Qt::KeyboardModifiers keys = {})
    {
        Answer answer;
        const bool started = pullAway(from, pressed, [&](QDrag& d, Qt::DropActions offered) {
            // The pointer takes its time to the target: what the press began (a click in the
            // tree reads the branch) is over by then.
            EXPECT_TRUE(QTest::qWaitFor([] { return !core::OperationBusy.load(); }, 10000));
            answer = DragOverAndDrop(to, target, d.mimeData(), keys, offered);
        });
        EXPECT_TRUE(started);
        finish();
        return answer;
    }
    // The mouse presses on `pressed` and moves away as a drag begins; whether a drag started
    // (and was carried out by `runner`).
    static bool pullAway(ui::Container* from, ui::ItemRecord* pressed, const ui::Container::DragRunner& runner)
    {
        bool started = false;
        ui::Container::setDragRunner([&](QDrag& d, Qt::DropActions offered) {
            started = true;
            runner(d, offered);
        });
        QWidget* viewport = from->currentView()->viewport();
        const QPoint at = PointOf(from, pressed);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        for (int step = 1; step <= 4 && !started; ++step) QTest::mouseMove(viewport, at + QPoint(step * 12, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        ui::Container::setDragRunner(nullptr);
        return started;
    }
    static void finish()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return !ops::FileOperationRunning() && !core::OperationBusy.load() && core::TheProgram().service->idle(); },
            30000));
        settle();
    }
    files::FileWindow* window(const std::string& relative)
    {
        files::FileWindow* w = openFileWindow(path(relative));
        waitForService();
        return w;
    }
    static ui::ItemRecord* recordOf(files::FileWindow* w, const std::string& path)
    {
        for (ui::ItemRecord* r : w->container()->records())
            if (r->fullPath() == path) return r;
        return nullptr;
    }
    ui::Container* tree() const { return dirs->treeContainer(); }
    // The node of `p` after its parent's branch was read.
    ui::ItemRecord* nodeBelow(const std::string& parent, const std::string& p)
    {
        ui::ItemRecord* up = fixtures::RecordAt(tree(), parent);
        if (!up) return nullptr;
        tree()->expand(up);
        waitForService();
        return fixtures::RecordAt(tree(), p);
    }
};

TEST_F(DragAndDropTest, MoveAndCopyBetweenTwoFileWindows)
{
    const std::string alpha = path("drive/alpha"), beta = path("drive/beta");
    const std::string odd = "odd \n name \xff";
    for (const std::string name : {"a.txt", "b.txt", "c.txt"}) WriteFile(alpha + "/" + name, name);
    WriteFile(alpha + "/" + odd, "odd");
    files::FileWindow* target = window("drive/beta");
    files::FileWindow* source = window("drive/alpha");
    ui::Container* from = source->container();
    from->setEmphasis(recordOf(source, alpha + "/b.txt"), ui::Emphasis::Selected, true);
    std::vector<int> requests;
    QObject::connect(core::TheProgram().service.get(), &core::ServiceThread::requestFinished,
                     [&](int kind) { requests.push_back(kind); });

    // An unselected record drags alone; between fixed-disk directories the default is move.
    Answer moved = drag(from, recordOf(source, alpha + "/a.txt"), target->container(), nullptr);
    EXPECT_TRUE(moved.accepted);
    EXPECT_EQ(moved.action, Qt::MoveAction);
    EXPECT_EQ(ReadFile(beta + "/a.txt"), "a.txt");
    EXPECT_FALSE(exists(alpha + "/a.txt"));
    EXPECT_FALSE(exists(beta + "/b.txt"));
    EXPECT_EQ(recordOf(source, alpha + "/a.txt"), nullptr);  // the source window lost it
    EXPECT_NE(recordOf(target, beta + "/a.txt"), nullptr);   // the target shows it
    // The drop ran on the service thread, and no listing was needed to show the result.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), vdl::SM_DROP), 1);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), vdl::SM_LISTDIR), 0);

    // A selected record drags the selection; Ctrl makes it a copy.
    from->deselectAll();
    for (const std::string& name : {std::string("b.txt"), odd})
        from->setEmphasis(recordOf(source, alpha + "/" + name), ui::Emphasis::Selected, true);
    Answer copied = drag(from, recordOf(source, alpha + "/" + odd), target->container(), nullptr, Qt::ControlModifier);
    EXPECT_EQ(copied.action, Qt::CopyAction);
    EXPECT_EQ(ReadFile(beta + "/" + odd), "odd");
    EXPECT_EQ(ReadFile(beta + "/b.txt"), "b.txt");
    EXPECT_TRUE(exists(alpha + "/" + odd) && exists(alpha + "/b.txt"));
    EXPECT_FALSE(exists(beta + "/c.txt"));
    EXPECT_EQ(Paths(target->container()), (std::set<std::string>{beta + "/..", beta + "/a.txt", beta + "/b.txt", beta + "/" + odd}));
    EXPECT_NE(recordOf(source, alpha + "/" + odd), nullptr);

    // Shift moves whatever the default.
    from->deselectAll();
    Answer shifted = drag(from, recordOf(source, alpha + "/c.txt"), target->container(), nullptr, Qt::ShiftModifier);
    EXPECT_EQ(shifted.action, Qt::MoveAction);
    EXPECT_TRUE(exists(beta + "/c.txt") && !exists(alpha + "/c.txt"));
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(DragAndDropTest, DropsOnATreeNodeAndOnADrive)
{
    const std::string alpha = path("drive/alpha"), beta = path("drive/beta");
    WriteFile(alpha + "/sub1/inside", "in");
    WriteFile(alpha + "/file", "f");
    files::FileWindow* source = window("drive/alpha");
    files::FileWindow* betaWindow = window("drive/beta");

    // A file from a file window onto a tree node: into that directory, whose window shows it.
    ui::ItemRecord* betaNode = fixtures::RecordAt(tree(), beta);
    ASSERT_NE(betaNode, nullptr);
    Answer onNode = drag(source->container(), recordOf(source, alpha + "/file"), tree(), betaNode);
    EXPECT_EQ(onNode.action, Qt::MoveAction);
    EXPECT_EQ(ReadFile(beta + "/file"), "f");
    EXPECT_FALSE(exists(alpha + "/file"));
    EXPECT_NE(recordOf(betaWindow, beta + "/file"), nullptr);
    EXPECT_EQ(recordOf(source, alpha + "/file"), nullptr);

    // A tree node onto the drive, copied: the whole tree arrives at the drive's root, and the
    // tree shows the new directory under the root.
    ui::ItemRecord* subNode = nodeBelow(alpha, alpha + "/sub1");
    ASSERT_NE(subNode, nullptr);
    ui::ItemRecord* driveRecord = files::FindDriveRecord(dirs->drivesContainer(), drive());
    ASSERT_NE(driveRecord, nullptr);
    // A drive is a place to drop on, never an item to carry off: it is a whole file system.
    EXPECT_FALSE(pullAway(dirs->drivesContainer(), driveRecord, [](QDrag&, Qt::DropActions) {}));
    finish();
    Answer onDrive = drag(tree(), subNode, dirs->drivesContainer(), driveRecord, Qt::ControlModifier);
    EXPECT_EQ(onDrive.action, Qt::CopyAction);
    EXPECT_EQ(ReadFile(drive() + "/sub1/inside"), "in");
    EXPECT_EQ(ReadFile(alpha + "/sub1/inside"), "in");
    EXPECT_NE(fixtures::RecordAt(tree(), drive() + "/sub1"), nullptr);
    EXPECT_NE(fixtures::RecordAt(tree(), alpha + "/sub1"), nullptr);

    // A tree node moved onto another: renamed there in one step; the tree follows.
    subNode = nodeBelow(alpha, alpha + "/sub2");
    betaNode = fixtures::RecordAt(tree(), beta);
    ASSERT_TRUE(subNode && betaNode);
    Answer moved = drag(tree(), subNode, tree(), betaNode);
    EXPECT_EQ(moved.action, Qt::MoveAction);
    EXPECT_TRUE(exists(beta + "/sub2"));
    EXPECT_FALSE(exists(alpha + "/sub2"));
    EXPECT_EQ(fixtures::RecordAt(tree(), alpha + "/sub2"), nullptr);
    EXPECT_TRUE(boxTexts().empty());
}

// The window its only file was dragged out of counts nothing, rather than showing a blank line.
TEST_F(DragAndDropTest, AWindowWhoseOnlyFileWasDraggedOutCountsNothing)
{
    const std::string alpha = path("drive/alpha"), beta = path("drive/beta");
    WriteFile(beta + "/only", "o");
    files::FileWindow* source = window("drive/beta");
    files::FileWindow* target = window("drive/alpha");
    ASSERT_TRUE(source && target);
    EXPECT_EQ(source->statusLine()->mainText(), "0 Dir(s)  1 File(s)   1 bytes occupied");
    Answer moved = drag(source->container(), recordOf(source, beta + "/only"), target->container(), nullptr);
    EXPECT_EQ(moved.action, Qt::MoveAction);
    EXPECT_EQ(ReadFile(alpha + "/only"), "o");
    EXPECT_EQ(source->statusLine()->mainText(), "0 Dir(s)  0 File(s) 0 bytes occupied");
    EXPECT_EQ(target->statusLine()->mainText(), "2 Dir(s)  1 File(s) 1 bytes occupied");
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(DragAndDropTest, ADropFromAnotherProgramCopiesItsFilesByPath)
{
    const std::string outside = path("outside"), beta = path("drive/beta");
    const std::vector<std::string> names = {"plain", "line\nbreak", "latin1 \xe9"};
    ::mkdir(outside.c_str(), 0755);
    for (const std::string& n : names) WriteFile(outside + "/" + n, "from " + n);
    files::FileWindow* target = window("drive/beta");
    // The drop goes to a removable drive: copy is the default.
    ui::ItemRecord* driveRecord = files::FindDriveRecord(dirs->drivesContainer(), drive());
    ASSERT_NE(driveRecord, nullptr);
    driveRecord->extra().DriveKind = ui::DriveKinds::Removable;

    // What a desktop file manager offers: only text/uri-list, escaped by its own encoder.
    QByteArray list = "# from another program\r\n";
    for (const std::string& n : names)
        list += "file://" + QByteArray::fromStdString(outside + "/" + n).toPercentEncoding("/") + "\r\n";
    QMimeData mime;
    mime.setData("text/uri-list", list);

    // A link request is not taken and changes nothing.
    EXPECT_FALSE(DragOverAndDrop(target->container(), nullptr, &mime, Qt::ControlModifier | Qt::ShiftModifier).accepted);
    EXPECT_FALSE(DragOverAndDrop(target->container(), nullptr, &mime, {}, Qt::LinkAction).accepted);
    finish();
    for (const std::string& n : names) EXPECT_FALSE(exists(beta + "/" + n)) << n;

    shell::InfoBar* bar = shell::InfoBar::instance();
    ASSERT_NE(bar, nullptr);
    bar->setField(shell::IB_FREE_VALUE, "stale");
    const Answer copied = DragOverAndDrop(target->container(), nullptr, &mime, {});
    EXPECT_EQ(copied.action, Qt::CopyAction);
    finish();
    // The drive fields show the space after the drop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return core::TheProgram().service->idle() && bar->field(shell::IB_FREE_VALUE) != "stale"; }, 10000));
    for (const std::string& n : names) {
        EXPECT_EQ(ReadFile(beta + "/" + n), "from " + n);
        EXPECT_TRUE(exists(outside + "/" + n));
        EXPECT_NE(recordOf(target, beta + "/" + n), nullptr) << n;
    }
    EXPECT_TRUE(boxTexts().empty());
}

// With no drive shown (the one shown went away), a drop copies and reports nothing about a
// drive nobody asked about.
TEST_F(DragAndDropTest, ADropWithNoDriveShownNamesNoDrive)
{
    const std::string beta = path("drive/beta");
    WriteFile(path("outside.txt"), "outside");
    files::FileWindow* target = window("drive/beta");
    dirs->drivesContainer()->removeRecord(files::FindDriveRecord(dirs->drivesContainer(), drive()));
    dirs->refreshTree();
    waitForService();
    ASSERT_TRUE(dirs->currentDrive().empty());

    QMimeData mime;
    mime.setData("text/uri-list", "file://" + QByteArray::fromStdString(path("outside.txt")).toPercentEncoding("/") + "\r\n");
    EXPECT_TRUE(DragOverAndDrop(target->container(), nullptr, &mime, Qt::ControlModifier).accepted);
    finish();
    waitForService();
    EXPECT_EQ(ReadFile(beta + "/outside.txt"), "outside");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
}

TEST_F(DragAndDropTest, DropsIntoTheirOwnSourceAreRefusedBeforeAnythingIsWritten)
{
    const std::string alpha = path("drive/alpha");
    WriteFile(alpha + "/file", "kept");
    files::FileWindow* source = window("drive/alpha");

    // A directory into its own subtree: the drop is offered, then refused with a message.
    ui::ItemRecord* alphaNode = fixtures::RecordAt(tree(), alpha);
    ui::ItemRecord* subNode = nodeBelow(alpha, alpha + "/sub1");
    ASSERT_TRUE(alphaNode && subNode);
    EXPECT_TRUE(drag(tree(), alphaNode, tree(), subNode, Qt::ControlModifier).accepted);
    EXPECT_FALSE(exists(alpha + "/sub1/alpha"));
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_NE(boxTexts()[0].find("cannot be dropped into itself"), std::string::npos) << boxTexts()[0];

    // A file onto the directory that holds it, under the same name.
    EXPECT_TRUE(drag(source->container(), recordOf(source, alpha + "/file"), source->container(), nullptr,
                     Qt::ControlModifier).accepted);
    EXPECT_EQ(ReadFile(alpha + "/file"), "kept");
    EXPECT_NE(recordOf(source, alpha + "/file"), nullptr);
    ASSERT_EQ(boxTexts().size(), 2u);
    EXPECT_NE(boxTexts()[1].find("is already in this directory"), std::string::npos) << boxTexts()[1];

    // No drop at all on the record itself or on the up entry.
    EXPECT_FALSE(drag(tree(), subNode, tree(), subNode).accepted);
    EXPECT_FALSE(drag(source->container(), recordOf(source, alpha + "/sub1"), source->container(),
                      recordOf(source, alpha + "/sub1")).accepted);
    EXPECT_FALSE(drag(source->container(), recordOf(source, alpha + "/file"), source->container(),
                      recordOf(source, alpha + "/..")).accepted);
    EXPECT_EQ(Paths(source->container()), (std::set<std::string>{alpha + "/..", alpha + "/sub1", alpha + "/sub2", alpha + "/file"}));
    EXPECT_EQ(boxTexts().size(), 2u);
}

TEST_F(DragAndDropTest, ADropIntoTheWindowItCameFromAsksBeforeReplacing)
{
    // "Confirm on REPLACE" is off: only a drop into the source's own window asks.
    core::TheProgram().setupStore.set(&core::SetupRecord::OptionFlags, core::TheProgram().setup.OptionFlags & uint16_t(~core::OPT_CONFIRM_REPLACE));
    const std::string alpha = path("drive/alpha"), beta = path("drive/beta");
    WriteFile(alpha + "/file", "new");
    WriteFile(alpha + "/sub1/file", "old");
    WriteFile(beta + "/file", "other");
    files::FileWindow* source = window("drive/alpha");
    files::FileWindow* other = window("drive/beta");
    std::string existing;
    fixtures::DialogAnswerer cancel("5880", [&](QDialog& d) {
        existing = d.findChild<QLineEdit*>("5881")->text().toStdString();
        fixtures::Click(d, "2");
    });
    drag(source->container(), recordOf(source, alpha + "/file"), source->container(), recordOf(source, alpha + "/sub1"),
         Qt::ControlModifier);
    EXPECT_EQ(cancel.shown, 1);
    EXPECT_EQ(existing, alpha + "/file");
    EXPECT_EQ(ReadFile(alpha + "/sub1/file"), "old");

    // From another window it replaces without a question.
    drag(other->container(), recordOf(other, beta + "/file"), source->container(), recordOf(source, alpha + "/sub1"),
         Qt::ControlModifier);
    EXPECT_EQ(cancel.shown, 1);
    EXPECT_EQ(ReadFile(alpha + "/sub1/file"), "other");
    EXPECT_EQ(ReadFile(alpha + "/file"), "new");
}

}  // namespace

// Another program that takes a drag of ours by a move removes the files: the source window
// lists its directory again; after a copy it has no reason to.
TEST_F(DragAndDropTest, ItemsMovedAwayByAnotherProgramLeaveTheSourceWindow)
{
    const std::string alpha = path("drive/alpha");
    for (const std::string name : {"a.txt", "b.txt", "c.txt"}) WriteFile(alpha + "/" + name, name);
    files::FileWindow* source = window("drive/alpha");
    ui::Container* from = source->container();

    ASSERT_EQ(::unlink((alpha + "/a.txt").c_str()), 0);  // what the other program's copy-and-delete leaves
    emit from->draggedAway(Qt::CopyAction);
    waitForService();
    EXPECT_NE(recordOf(source, alpha + "/a.txt"), nullptr);

    ASSERT_EQ(::unlink((alpha + "/b.txt").c_str()), 0);
    emit from->draggedAway(Qt::MoveAction);
    waitForService();
    EXPECT_EQ(recordOf(source, alpha + "/a.txt"), nullptr);
    EXPECT_EQ(recordOf(source, alpha + "/b.txt"), nullptr);
    EXPECT_NE(recordOf(source, alpha + "/c.txt"), nullptr);
}
