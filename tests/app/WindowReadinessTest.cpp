// A listing that takes long (a reader that blocks stands in for a slow file system) makes its
// own window not ready, with the wait pointer over it alone: that window refuses what
// conflicts with the listing until it is over or stopped, while the other windows copy,
// rename and view as ever.
#include "fixtures/FileContents.h"
#include "fixtures/ProgramFixture.h"
#include "fixtures/SlowDirectories.h"
#include "core/OperationState.h"
#include "resources/CommandIds.h"
#include "files/Listing.h"
#include "files/Sorting.h"
#include "ops/FileOperation.h"
#include "ui/Container.h"
#include "ui/StatusLine.h"
#include "shell/InfoBar.h"
#include "viewer/FindWindow.h"
#include "viewer/ViewerWindow.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QAbstractButton>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

using namespace std::chrono_literals;
using files::FileWindow;
using fixtures::PathExists;
using fixtures::WaitUntil;

class WindowReadiness : public fixtures::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        slow = path("slow dir");
        other = path("other");
        dst = path("dst");
        for (const std::string& d : {slow, other, dst}) ASSERT_TRUE(QDir().mkpath(QString::fromStdString(d)));
        fixtures::WriteFile(slow + "/a.txt", "a");
        fixtures::WriteFile(other + "/x.txt", "text to view\n");
        fixtures::WriteFile(other + "/y.txt", "y");
        previousChooser = ops::SetDestinationChooser([this](QWidget*, core::WindowRecord& record, int) {
            record.DestinationPath = dst + "/";
            return true;
        });
        main = &start();
        core::TheProgram().logoTime = 0;
        others = openFileWindow(other);
        slowWindow = openFileWindow(slow);
        ASSERT_TRUE(others && slowWindow);
        waitForService();
        ASSERT_TRUE(record(slowWindow, "a.txt") && record(others, "x.txt"));
    }
    void TearDown() override
    {
        standIn.reset();
        EXPECT_TRUE(WaitUntil([] { return !ops::FileOperationRunning(); }));
        for (viewer::ViewerWindow* v : viewer::OpenViewers()) v->close();
        settle();
        ops::SetDestinationChooser(std::move(previousChooser));
        ProgramFixture::TearDown();
    }
    static ui::ItemRecord* record(FileWindow* w, const std::string& name)
    {
        for (ui::ItemRecord* r : w->container()->records())
            if (r->FileName == name) return r;
        return nullptr;
    }
    // The slow directory's reads block from now on until the stand-in goes; never long enough
    // to count as a dead drive here.
    void makeSlow()
    {
        standIn = std::make_unique<fixtures::SlowDirectories>(60s);
        standIn->stuck(slow);
    }
    // A listing of the slow window, through the service thread (its Refresh) or asked for on
    // the GUI thread (as Enter on a directory and the Filter dialog ask).
    void listSlowWindow(bool throughService)
    {
        const int readsBefore = standIn->reads(slow);
        if (throughService) {
            give(slowWindow, vdl::CMD_REFRESH);
        } else {
            EXPECT_EQ(files::ListDirectory(slowWindow, slowWindow->spec()).value_or(files::Listed::Shown),
                      files::Listed::Continues);
        }
        ASSERT_TRUE(WaitUntil([&] { return standIn->reads(slow) > readsBefore; }));
        settle();
    }
    // A command from the main window's menus with `w` current.
    void give(FileWindow* w, int command)
    {
        main->setCurrentWindow(&w->record());
        main->command(command);
        settle();
    }
    void selectOnly(FileWindow* w, const std::string& name)
    {
        w->container()->deselectAll();
        ui::ItemRecord* r = record(w, name);
        ASSERT_NE(r, nullptr) << name;
        w->container()->setEmphasis(r, ui::Emphasis::Selected, true);
    }

    // The other window copies x.txt to dst, renames `name` to `renamed` and views x.txt.
    void copyRenameAndViewInOthers(const std::string& name, const std::string& renamed)
    {
        selectOnly(others, "x.txt");
        give(others, vdl::CMD_COPY);
        EXPECT_TRUE(WaitUntil([&] { return PathExists(dst + "/x.txt") && !ops::FileOperationRunning(); }));
        ui::ItemRecord* toRename = record(others, name);
        ASSERT_NE(toRename, nullptr);
        others->record().SelectionChain = {toRename};
        others->command(vdl::CMD_RENAME);
        settle();
        auto* editor = others->findChild<QLineEdit*>(QStringLiteral("32762"));
        ASSERT_TRUE(others->container()->isEditing() && editor);
        editor->setText(QString::fromStdString(renamed));
        QTest::keyClick(editor, Qt::Key_Return);
        // A rename holds the program for as long as it takes.
        EXPECT_TRUE(WaitUntil([&] {
            return PathExists(other + "/" + renamed) && !PathExists(other + "/" + name) && !core::OperationBusy.load();
        }));
        selectOnly(others, "x.txt");
        const size_t viewers = viewer::OpenViewers().size();
        give(others, vdl::CMD_VIEW_FILE);
        EXPECT_EQ(viewer::OpenViewers().size(), viewers + 1);
    }

    std::string slow, other, dst;
    ops::DestinationChooser previousChooser;
    shell::MainWindow* main = nullptr;
    FileWindow* others = nullptr;
    FileWindow* slowWindow = nullptr;
    std::unique_ptr<fixtures::SlowDirectories> standIn;
};

TEST_F(WindowReadiness, ALongListingHoldsItsOwnWindowOnly)
{
    for (const bool throughService : {true, false}) {
        SCOPED_TRACE(throughService ? "listed through the service thread" : "listed from the GUI thread");
        const std::string renamed = throughService ? "z.txt" : "y.txt", name = throughService ? "y.txt" : "z.txt";
        makeSlow();
        listSlowWindow(throughService);

        EXPECT_TRUE(slowWindow->notReady());
        EXPECT_FALSE(others->notReady());
        EXPECT_FALSE(core::OperationBusy.load()) << "a listing holds the whole program";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait pointer over every window";
        EXPECT_EQ(slowWindow->cursor().shape(), Qt::WaitCursor);
        EXPECT_NE(others->cursor().shape(), Qt::WaitCursor);

        // The slow window refuses what conflicts with its listing: no second listing, no new
        // sort, no copy of its half-read items (which would answer "No object(s) selected").
        const int sortKey = slowWindow->record().SortKey;
        const size_t boxesBefore = boxes.size();
        const int reads = standIn->reads(slow);
        for (const int command : {vdl::CMD_REFRESH, vdl::CMD_SORT_DATE, vdl::CMD_COPY, vdl::CMD_SELECT_ALL})
            give(slowWindow, command);
        EXPECT_EQ(standIn->reads(slow), reads);
        EXPECT_EQ(slowWindow->record().SortKey, sortKey);
        EXPECT_EQ(boxes.size(), boxesBefore);

        // Meanwhile the other window copies, views and renames.
        copyRenameAndViewInOthers(name, renamed);
        EXPECT_TRUE(slowWindow->notReady()) << "all this while the slow window still lists";

        // The read answers: the window shows it and takes the commands again.
        standIn.reset();
        ASSERT_TRUE(WaitUntil([&] { return !slowWindow->notReady(); }));
        EXPECT_NE(record(slowWindow, "a.txt"), nullptr);
        EXPECT_NE(slowWindow->cursor().shape(), Qt::WaitCursor);
        give(slowWindow, vdl::CMD_SORT_DATE);
        EXPECT_EQ(slowWindow->record().SortKey, files::SortKeys::Date);
        give(slowWindow, vdl::CMD_SORT_NAME);
        waitForService();
        ASSERT_TRUE(WaitUntil([&] { return fixtures::PathExists(dst + "/x.txt"); }));
        ASSERT_EQ(::unlink((dst + "/x.txt").c_str()), 0);
    }
}

TEST_F(WindowReadiness, EscStopsTheListingAndTheWindowTakesCommandsAgain)
{
    for (const bool throughService : {true, false}) {
        SCOPED_TRACE(throughService ? "listed through the service thread" : "listed from the GUI thread");
        makeSlow();
        listSlowWindow(throughService);
        ASSERT_TRUE(slowWindow->notReady());

        QKeyEvent esc(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(slowWindow->container()->currentView(), &esc);
        EXPECT_FALSE(slowWindow->notReady());
        EXPECT_NE(slowWindow->cursor().shape(), Qt::WaitCursor);
        EXPECT_EQ(slowWindow->container()->recordCount(), 0u);
        EXPECT_EQ(slowWindow->statusLine()->mainText(), "0 Dir(s)  0 File(s)   0 bytes occupied");

        // While the stopped read still hangs, the window lists anew when asked.
        listSlowWindow(true);
        EXPECT_TRUE(slowWindow->notReady());
        standIn.reset();
        ASSERT_TRUE(WaitUntil([&] { return !slowWindow->notReady(); }));
        waitForService();
        EXPECT_EQ(slowWindow->container()->recordCount(), 2u) << "<UP_DIR> and a.txt, once";
        EXPECT_NE(record(slowWindow, "a.txt"), nullptr);
    }
}

// A copy into the directory of a window still listing it puts its record there before the
// read's come in: the entry is shown once.
TEST_F(WindowReadiness, AnEntryCopiedInWhileTheWindowListsIsShownOnce)
{
    const files::ListingOrder order = files::BeginListing(slowWindow, slowWindow->spec());
    ASSERT_EQ(slowWindow->container()->recordCount(), 0u);
    slowWindow->container()->insertRecord(ui::MakeFileRecord(slow, "x.txt", 0));  // the copy's
    std::vector<std::unique_ptr<ui::ItemRecord>> read;
    for (const char* name : {"a.txt", "x.txt"}) read.push_back(ui::MakeFileRecord(slow, name, 0));
    ui::ContainerModel::PreparedBatch prepared = files::SortListing(read, order);
    files::InsertListing(slowWindow, std::move(read), order, std::move(prepared));
    std::vector<std::string> names;
    for (const ui::ItemRecord* r : slowWindow->container()->records()) names.push_back(r->FileName);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "x.txt"}));
}

// A search that waits on a slow directory holds its own window only: the others copy, rename
// and view meanwhile and count their selections, and what the search shows at its end is on
// the disk (a file renamed away after the search read it is not shown under its old name).
TEST_F(WindowReadiness, ALongFindHoldsItsOwnWindowOnly)
{
    core::TheProgram().setupStore.set(&core::SetupRecord::FindSpec, "*.txt");
    makeSlow();
    FileWindow* find = viewer::OpenFindWindow(main, {other, slow});
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return standIn->reads(slow) > 0; }));
    settle();
    ASSERT_TRUE(viewer::FindRunning());
    EXPECT_TRUE(find->notReady());
    EXPECT_FALSE(others->notReady());
    EXPECT_FALSE(core::OperationBusy.load()) << "a search holds the whole program";
    EXPECT_EQ(find->cursor().shape(), Qt::WaitCursor);

    const int sortKey = find->record().SortKey;
    give(find, vdl::CMD_SORT_DATE);
    EXPECT_EQ(find->record().SortKey, sortKey) << "the searching window sorts what it fills in";

    copyRenameAndViewInOthers("y.txt", "z.txt");
    // The user moves the selection from x.txt to the last file (z.txt): it is counted at once.
    const QString before = others->statusLine()->mainText();
    QWidget* view = others->container()->currentView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End);
    settle();
    EXPECT_NE(others->statusLine()->mainText().toStdString(), before.toStdString())
        << "the other window's selection count stands still";
    EXPECT_TRUE(viewer::FindRunning()) << "all this while the search still waits";

    standIn.reset();
    ASSERT_TRUE(WaitUntil([] { return !viewer::FindRunning(); }));
    settle();
    EXPECT_FALSE(find->notReady());
    std::vector<std::string> shown;
    for (const ui::ItemRecord* r : find->container()->records()) {
        shown.push_back(r->FileName);
        EXPECT_TRUE(PathExists(r->fullPath())) << r->fullPath();
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"a.txt", "x.txt"}));
    ASSERT_EQ(::unlink((dst + "/x.txt").c_str()), 0);
}

// Esc in the main window and the info bar's Stop end the listing of the current window, as Esc
// in that window does.
TEST_F(WindowReadiness, MainWindowEscAndStopEndTheCurrentWindowsListing)
{
    auto* esc = main->findChild<QShortcut*>(QStringLiteral("acc-%1").arg(vdl::CMD_ABORT));
    auto* stop = shell::InfoBar::instance()->findChild<QAbstractButton*>(QString::number(shell::IB_STOP_BUTTON));
    ASSERT_TRUE(esc && stop);
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Esc in the main window", [&] { emit esc->activated(); }},
        {"Stop", [&] { stop->click(); }},
    };
    for (const auto& [how, abort] : ways) {
        SCOPED_TRACE(how);
        makeSlow();
        listSlowWindow(true);
        ASSERT_TRUE(slowWindow->notReady());
        main->setCurrentWindow(&slowWindow->record());
        abort();
        settle();
        EXPECT_FALSE(slowWindow->notReady());
        EXPECT_EQ(slowWindow->container()->recordCount(), 0u);
        standIn.reset();
        waitForService();
    }
}

}  // namespace
