// The fastpath list and dialog with the program brought up offscreen and real file windows.
#include "fixtures/PatientAnswers.h"
#include "files/Fastpath.h"
#include "files/FileWindow.h"
#include "resources/VDL.h"
#include "resources/CommandIds.h"
#include "shell/MainWindow.h"
#include "core/Program.h"
#include "core/ServiceThread.h"
#include "app/Startup.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using core::TheProgram;

// Drives the fastpath list and its dialog in a program started afresh for each test, with two real
// directories under a temporary home as jump targets. SetUp points the XDG variables into that
// home before StartProgram reads anything, then waits until the service thread is idle. A test
// that opens the dialog modally queues its answer with a zero timer first, because the opening
// call returns only once the dialog has closed. Outcomes are read from the current window's path,
// the fastpath list and the message boxes that the responder recorded.
struct FastpathFixture : ::testing::Test {
    fixtures::PatientAnswers patient;
    QTemporaryDir home;
    std::string temp, os2;  // two directories to jump to
    std::unique_ptr<ui::ScopedMessageBoxResponder> boxes;
    app::StartupResult started;

    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", (home.path() + "/etc").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
        qputenv("XDG_DATA_DIRS", QByteArray(VDL_BUILD_DIR) + "/share");
        const std::string root = home.path().toStdString();
        temp = root + "/d/TEMP";
        os2 = root + "/c/OS2";
        // Parents stand before their children in this list because mkdir creates one level at a
        // time.
        for (const std::string& p : {root + "/d", temp, root + "/c", os2}) mkdir(p.c_str(), 0755);
        core::ResetProgram();
        // In place before the program starts, so a box raised during the start is counted too; the
        // tests therefore compare with a count taken just before their own step.
        boxes = std::make_unique<ui::ScopedMessageBoxResponder>(vdl::MBID_OK);
        started = app::StartProgram(TheProgram(), false);
        // The first start builds the home directory's tree, which keeps the program busy.
        QTest::qWaitFor([] { return TheProgram().service->idle(); }, 30000);
        settle();
    }
    void TearDown() override
    {
        // The main window is destroyed while the program it uses still exists; the reset comes
        // last.
        started.mainWindow.reset();
        boxes.reset();
        core::ResetProgram();
    }
    static void settle()
    {
        // Handling one event may post another, so a single pass is not enough; the number of
        // passes is fixed so that a repeating timer cannot keep this going.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    static std::string shownPath()
    {
        const core::WindowRecord* current = shell::MainWindow::instance()->currentWindow();
        return current ? current->WindowPath : "";
    }
};

TEST_F(FastpathFixture, EntriesAreSortedAndAddStopsAtEighteen)
{
    // Set by hand, with nothing listed, before the dialog is built: its entry field starts with
    // this path.
    shell::MainWindow::instance()->currentWindow()->WindowPath = temp;
    files::FastpathDialog d(shell::MainWindow::instance());
    EXPECT_EQ(d.objectName(), "5860");
    EXPECT_EQ(d.entryField()->objectName(), "5861");
    EXPECT_EQ(d.listBox()->objectName(), "1051");
    EXPECT_EQ(d.entryField()->text().toStdString(), temp);  // the current window's directory
    d.addButton()->click();
    d.entryField()->setText(QString::fromStdString(os2));
    d.addButton()->click();
    // Added second, os2 still comes first: the two paths part at "c" and "d".
    EXPECT_EQ(TheProgram().fastpaths.entries(), (std::vector<std::string>{os2, temp}));
    EXPECT_EQ(d.listBox()->item(0)->text().toStdString(), os2);
    // Sixteen more paths, numbered 2 to 17, bring the list from 2 to 18 entries. None of them
    // exists on disk, so Add takes a path without looking for it.
    for (int i = 2; i < 18; ++i) {
        d.entryField()->setText(QString::fromStdString(temp + std::to_string(i)));
        d.addButton()->click();
    }
    EXPECT_FALSE(d.addButton()->isEnabled());
    d.addButton()->click();
    EXPECT_EQ(TheProgram().fastpaths.size(), 18u);
}

TEST_F(FastpathFixture, DoubleClickOpensTheEntryAndClosesTheDialog)
{
    TheProgram().fastpaths.InsertSorted(temp);
    TheProgram().fastpaths.InsertSorted(os2);
    int result = -1;
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<files::FastpathDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // Item 1 is temp, although it was inserted first, since os2 sorts ahead of it.
        emit d->listBox()->itemActivated(d->listBox()->item(1));
    });
    result = files::ShowFastpathDialog(shell::MainWindow::instance());
    settle();
    EXPECT_EQ(result, files::kDialogDone);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(shownPath(), temp);
    EXPECT_EQ(files::FileWindow::lastActivated() ? files::FileWindow::lastActivated()->record().WindowPath : "", temp);
}

TEST_F(FastpathFixture, MenuEntriesOpenTheNthDirectoryAndAMissingPathIsReported)
{
    TheProgram().fastpaths.InsertSorted(temp);
    TheProgram().fastpaths.InsertSorted(os2);
    shell::MainWindow::instance()->command(vdl::CMD_FASTPATH_FIRST + 1);
    settle();
    EXPECT_EQ(shownPath(), temp);
    files::FileWindow* first = files::OpenFastpathEntry(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->record().WindowPath, os2);
    // Two entries have the indexes 0 and 1, so 2 is past the end and opens nothing.
    EXPECT_EQ(files::OpenFastpathEntry(2), nullptr);

    // This path sorts right after temp, its own prefix, and so becomes index 2, which was out of
    // range above. Now the entry exists and its directory does not, which is the case that puts up
    // a message.
    TheProgram().fastpaths.InsertSorted(temp + "/gone");
    const size_t before = boxes->count();
    EXPECT_EQ(files::OpenFastpathEntry(2), nullptr);
    ASSERT_EQ(boxes->count(), before + 1);
    EXPECT_EQ(boxes->requests().back().text, "Path not found.");
}

TEST_F(FastpathFixture, SwitchToOpensTheTypedPathAndReportsAMissingOrEmptyOne)
{
    // Typed text, whether a file window opened, and the message left (empty: none).
    const struct {
        std::string typed;
        bool opens;
        std::string message;
    } cases[] = {{os2, true, ""}, {"", false, "Path not found."}, {temp + "/gone", false, "Path not found."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const size_t boxesBefore = boxes->count();
        const std::string before = shownPath();
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<files::FastpathDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->entryField()->setText(QString::fromStdString(c.typed));
            d->findChild<QPushButton*>("1")->click();
        });
        shell::MainWindow::instance()->command(vdl::CMD_FASTPATH_DIALOG);
        settle();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // closed in every case
        // A path that fails leaves the window that was current before in its place.
        EXPECT_EQ(shownPath(), c.opens ? c.typed : before);
        if (c.message.empty()) {
            EXPECT_EQ(boxes->count(), boxesBefore);
        } else {
            ASSERT_EQ(boxes->count(), boxesBefore + 1);
            EXPECT_EQ(boxes->requests().back().text, QString::fromStdString(c.message));
        }
    }
    // Switching to a typed path does not add it to the list.
    EXPECT_TRUE(TheProgram().fastpaths.empty());
}

}  // namespace
