// Find in the running program: dialog 5850 and the setup, the result window of kind WK_FIND
// with full paths in the walk's order, the drives of the drive row in their order, Esc and
// Stop ending a long search with what it found kept, Find Duplicate, and a copy out of the
// result window.
#include "core/OperationState.h"
#include "files/Listing.h"
#include "fixtures/FileContents.h"
#include "ops/FileOperation.h"
#include "ops/Walker.h"
#include "ops/TreeProgramFixture.h"
#include "platform/DirectorySearch.h"
#include "resources/ContextMenus.h"
#include "shell/InfoBar.h"
#include "ui/StatusLine.h"
#include "viewer/FindDialog.h"
#include "viewer/FindWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSplitter>
#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using fixtures::Control;
using fixtures::WhenShown;
using fixtures::WriteFile;

// Runs Find in a started program. A test usually selects drives in the drive row, then either
// arranges the dialog's answer and sends CMD_FIND, or stores FindSpec and calls OpenFindWindow,
// which takes the mask from the setup without a dialog. The search runs on while the test goes on,
// so waitForFind() has to come before the final rows, messages and flags are checked.
class FindWindowTest : public fixtures::TreeProgramFixture {
protected:
    void TearDown() override
    {
        // The hook goes first, so that a search slowed down by it can end quickly. One may still
        // be running here because a failed ASSERT leaves the test body at once; it is aborted and
        // waited for before the base class takes the program down.
        platform::SetDirectoryReadHook({});
        if (viewer::FindRunning()) {
            viewer::AbortFind();
            EXPECT_TRUE(QTest::qWaitFor([] { return !viewer::FindRunning(); }, 10000));
        }
        TreeProgramFixture::TearDown();
    }
    // The content is fixed because the copy test compares the copied file with "data".
    void file(const std::string& relative) { WriteFile(drive() + "/" + relative, "data"); }

    // Only these drives of the drive row are selected.
    void selectDrives(const std::vector<std::string>& mountPoints)
    {
        // Drives not in the list are deselected too, so an empty list clears the row. The order of
        // the list has no effect: the records keep the order of the row.
        ui::Container* row = dirs->drivesContainer();
        for (ui::ItemRecord* r : row->records()) {
            const bool wanted = std::find(mountPoints.begin(), mountPoints.end(), r->fullPath()) != mountPoints.end();
            row->setEmphasis(r, ui::Emphasis::Selected, wanted);
        }
    }
    // Answers the Find dialog with `mask` and the switches, or cancels it (empty mask).
    void answerDialog(const std::string& mask, bool system = false, bool hidden = false)
    {
        // Call this before the command that opens the dialog, since the command returns only after
        // the dialog is answered. The lambda captures by value because it runs after this function
        // has returned.
        WhenShown([=](QDialog& d) {
            EXPECT_EQ(d.objectName(), "5850");
            if (mask.empty()) {
                QTest::mouseClick(Control<QPushButton>(d, "2"), Qt::LeftButton);
                return;
            }
            // 5854 holds the mask, 5851 is the box for system files and 5852 the one for hidden
            // files; button 1 accepts and button 2 cancels.
            Control<QLineEdit>(d, "5854")->setText(QString::fromStdString(mask));
            Control<QCheckBox>(d, "5851")->setChecked(system);
            Control<QCheckBox>(d, "5852")->setChecked(hidden);
            QTest::mouseClick(Control<QPushButton>(d, "1"), Qt::LeftButton);
        });
    }
    // The wait keeps processing events, so the window can go on filling. It returns true at once
    // when no search is running, also when one has not started yet.
    static bool waitForFind() { return QTest::qWaitFor([] { return !viewer::FindRunning(); }, 20000); }
    files::FileWindow* findWindow() const
    {
        // With several result windows the last one in the list wins, and null means there is none.
        // Tests that open one after another close the old one first.
        files::FileWindow* found = nullptr;
        for (QMdiSubWindow* f : started.mainWindow->mdiArea()->subWindowList())
            if (auto* w = qobject_cast<files::FileWindow*>(f->widget()); w && w->kind() == vdl::WK_FIND) found = w;
        return found;
    }
    static std::vector<std::string> shownTexts(const files::FileWindow* window)
    {
        // The rows come in container order. Tests that are not about the order sort them, because
        // the order of entries in a directory depends on the file system.
        std::vector<std::string> out;
        for (const ui::ItemRecord* r : window->container()->records()) out.push_back(r->displayText().toStdString());
        return out;
    }
    static QString infoBarMessage() { return shell::InfoBar::instance()->field(shell::IB_MESSAGE); }
};

TEST_F(FindWindowTest, DialogKeepsMaskAndSwitchesAndTheWindowShowsFullPathsSubdirectoriesFirst)
{
    file("alpha/sub1/one.txt");
    file("alpha/two.txt");
    file("alpha/sub1/skip.dat");
    file("top.txt");
    file(".hidden.txt");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(drive() + "/.dotdir")));
    file(".dotdir/in-dot.txt");  // a hidden directory, searched with the hidden files
    selectDrives({drive()});
    // Without this flag the test could pass over a dialog that never appeared, as the checks
    // inside the lambda would not run.
    bool checked = false;
    WhenShown([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Find");
        EXPECT_EQ(Control<QLineEdit>(d, "5854")->text(), "*");  // the setup's first mask
        // The mask is selected as a whole, so typing replaces it.
        EXPECT_EQ(Control<QLineEdit>(d, "5854")->selectedText(), "*");
        EXPECT_EQ(Control<QCheckBox>(d, "5851")->text(), "System Files");
        EXPECT_EQ(Control<QCheckBox>(d, "5852")->text(), "Hidden Files");
        Control<QLineEdit>(d, "5854")->setText("*.txt");
        Control<QCheckBox>(d, "5852")->setChecked(true);
        QTest::mouseClick(Control<QPushButton>(d, "1"), Qt::LeftButton);
        checked = true;
    });
    started.mainWindow->command(vdl::CMD_FIND);
    ASSERT_TRUE(checked);
    ASSERT_TRUE(waitForFind());
    settle();
    EXPECT_EQ(core::TheProgram().setup.FindSpec, "*.txt");
    // Only the hidden box was ticked, so the system bit must stay clear.
    EXPECT_EQ(core::TheProgram().setup.FindAttributes, viewer::kFindHidden);
    files::FileWindow* window = findWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->frame()->windowTitle(), "Find - *.txt");
    EXPECT_EQ(window->record().ListNode->name, "Find - *.txt");
    EXPECT_EQ(started.mainWindow->currentWindow(), &window->record());
    const std::vector<std::string> shown = shownTexts(window);
    ASSERT_EQ(shown.size(), 5u);
    // Gives the row of a path; one that is not shown gives 5, the row past the end.
    const auto at = [&](const std::string& p) { return std::find(shown.begin(), shown.end(), drive() + p) - shown.begin(); };
    // sub1 holds a single match, one.txt, and alpha's own file follows its subdirectory's files,
    // so the two rows are neighbours. Skip.dat does not match and takes no row.
    EXPECT_EQ(at("/alpha/two.txt"), at("/alpha/sub1/one.txt") + 1);
    // The root's own files come after both subtrees. Which subtree comes first is left open, as
    // that is directory order.
    for (const char* p : {"/alpha/sub1/one.txt", "/.dotdir/in-dot.txt"}) {
        EXPECT_LT(at(p), at("/top.txt")) << p;
        EXPECT_LT(at(p), at("/.hidden.txt")) << p;
    }
    EXPECT_EQ(infoBarMessage(), "SEARCH ENDED: 5 files found");
    EXPECT_FALSE(core::OperationBusy.load());
    EXPECT_TRUE(window->closable());
    // The end of the search has to undo what its start set: the busy flag, the lock on closing the
    // window and the Stop button.
    EXPECT_FALSE(shell::InfoBar::instance()->findChild<QWidget*>(QString::number(shell::IB_STOP_BUTTON))->isVisible());
    EXPECT_TRUE(window->statusLine()->mainText().contains("5 File(s)")) << window->statusLine()->mainText().toStdString();
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(FindWindowTest, NoDriveCancelTooLongAndNothingFound)
{
    file("alpha/a.txt");
    // No drive selected: the message, and no window (311 of the drive row).
    selectDrives({});
    // The dialog is answered although no drive is selected: the mask is stored before the missing
    // drive is reported. That is why "*.txt" is still expected after the cancelled dialog further
    // down.
    answerDialog("*.txt");
    dirs->command(vdl::CMD_DRIVES_FIND);
    settle();
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"No drive selected."});
    EXPECT_EQ(findWindow(), nullptr);
    EXPECT_FALSE(core::OperationBusy.load());

    // Cancel keeps the setup as it was.
    selectDrives({drive()});
    answerDialog("");
    started.mainWindow->command(vdl::CMD_FIND);
    EXPECT_EQ(findWindow(), nullptr);
    EXPECT_EQ(core::TheProgram().setup.FindSpec, "*.txt");

    // A mask longer than VDL.VDL keeps is refused, and the dialog stays until cancelled.
    const std::string tooLong(256, 'x');
    // Records whether the dialog was still open after the first button was pressed. The second
    // button then ends it, as the command would not return otherwise.
    bool stayed = false;
    WhenShown([&](QDialog& d) {
        Control<QLineEdit>(d, "5854")->setText(QString::fromStdString(tooLong));
        QTest::mouseClick(Control<QPushButton>(d, "1"), Qt::LeftButton);
        stayed = d.isVisible();
        QTest::mouseClick(Control<QPushButton>(d, "2"), Qt::LeftButton);
    });
    started.mainWindow->command(vdl::CMD_FIND);
    EXPECT_TRUE(stayed);
    // The first box is the "No drive selected." from above, the second the refusal of 256
    // characters, which names the limit of 255.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes.back().text.contains("255")) << boxes.back().text.toStdString();
    EXPECT_EQ(core::TheProgram().setup.FindSpec, "*.txt");
    EXPECT_EQ(findWindow(), nullptr);

    // A mask that matches nothing: an empty window under its title.
    answerDialog("nomatch*");
    started.mainWindow->command(vdl::CMD_FIND);
    ASSERT_TRUE(waitForFind());
    files::FileWindow* window = findWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->frame()->windowTitle(), "Find - nomatch*");
    // A search without matches still opens its window and must release the busy flag like any
    // other.
    EXPECT_EQ(window->container()->recordCount(), 0u);
    EXPECT_FALSE(core::OperationBusy.load());
}

TEST_F(FindWindowTest, MaskAndSwitchesSurviveARestart)
{
    // Both switches are on, so each bit has to make the trip to the saved setup and back.
    answerDialog("*.log", true, true);
    selectDrives({drive()});
    started.mainWindow->command(vdl::CMD_FIND);
    ASSERT_TRUE(waitForFind());
    started.mainWindow->command(vdl::CMD_SAVESETUP);
    settle();
    ASSERT_TRUE(boxTexts().empty());
    // The window is destroyed before the program state is reset, and then the program starts anew.
    // The mask and switches checked below must therefore come from what CMD_SAVESETUP stored.
    started.mainWindow.reset();
    core::ResetProgram();
    start();
    EXPECT_EQ(core::TheProgram().setup.FindSpec, "*.log");
    EXPECT_EQ(core::TheProgram().setup.FindAttributes, viewer::kFindSystem | viewer::kFindHidden);
    bool checked = false;
    WhenShown([&](QDialog& d) {
        EXPECT_EQ(Control<QLineEdit>(d, "5854")->text(), "*.log");
        EXPECT_TRUE(Control<QCheckBox>(d, "5851")->isChecked());
        EXPECT_TRUE(Control<QCheckBox>(d, "5852")->isChecked());
        QTest::mouseClick(Control<QPushButton>(d, "2"), Qt::LeftButton);
        checked = true;
    });
    // The dialog is run directly, without a search behind it; cancelling makes it return 1.
    EXPECT_EQ(viewer::RunFindDialog(started.mainWindow.get()), 1);
    EXPECT_TRUE(checked);
}

TEST_F(FindWindowTest, TwoSelectedDrivesAreSearchedInTheirOrderIntoOneWindow)
{
    // This directory must lie outside drive(), or its file would be found twice, once under each
    // drive.
    const std::string second = path("second");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(second + "/deep")));
    WriteFile(second + "/deep/b.txt", "x");
    file("alpha/a.txt");
    // A plain directory serves as the second drive: a record in the drive row with its mount point
    // is all the search needs.
    platform::Drive d;
    d.mountPoint = second;
    d.kind = platform::DRIVE_FIXED;
    d.fsType = "ext4";
    dirs->drivesContainer()->insertRecord(files::MakeDriveRecord(d));
    selectDrives({drive(), second});
    answerDialog("*.txt");
    started.mainWindow->command(vdl::CMD_FIND);
    ASSERT_TRUE(waitForFind());
    files::FileWindow* window = findWindow();
    ASSERT_NE(window, nullptr);
    // The drive row's order: the fixture's drive was there first.
    EXPECT_EQ(shownTexts(window), (std::vector<std::string>{drive() + "/alpha/a.txt", second + "/deep/b.txt"}));
}

TEST_F(FindWindowTest, EscAndStopEndALongSearchAndKeepWhatItFound)
{
    // At 30 ms for each read, 300 directories add up to about 9 s of delay, shared among the
    // readers, which leaves time to interrupt the search in the middle.
    constexpr int kDirectories = 300;
    for (int i = 0; i < kDirectories; ++i) {
        const std::string sub = drive() + "/beta/s" + std::to_string(i);
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(sub)));
        WriteFile(sub + "/m.txt", "x");
    }
    selectDrives({drive()});
    core::TheProgram().setupStore.set(&core::SetupRecord::FindSpec, "m.txt");
    for (const std::string how : {"Esc", "Stop"}) {
        SCOPED_TRACE(how);
        // Every directory answers slowly.
        platform::SetDirectoryReadHook([](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(30)); });
        files::FileWindow* window = viewer::OpenFindWindow(dirs, {drive()});
        ASSERT_NE(window, nullptr);
        // Waits until some rows are there, so that the stop has results to keep.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->container()->recordCount() >= 3; }, 20000));
        EXPECT_TRUE(viewer::FindRunning());
        // While the search fills the window it counts as not ready and cannot be closed; both are
        // checked again, reversed, after the stop.
        EXPECT_TRUE(window->notReady());
        EXPECT_FALSE(window->closable());
        EXPECT_TRUE(infoBarMessage().startsWith("SEARCHED " + QString::fromStdString(drive())))
            << infoBarMessage().toStdString();
        if (how == "Esc") {
            QWidget* view = window->container()->currentView();
            // The key is sent to the view inside the container, which needs the focus, as it would
            // have for a user.
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Escape);
        } else {
            auto* stop = shell::InfoBar::instance()->findChild<QAbstractButton*>(QString::number(shell::IB_STOP_BUTTON));
            ASSERT_NE(stop, nullptr);
            EXPECT_TRUE(stop->isVisible());
            stop->click();
        }
        // The slow hook stays in place until the search has ended; taking it out earlier could let
        // the search run to its natural end.
        ASSERT_TRUE(QTest::qWaitFor([] { return !viewer::FindRunning(); }, 5000));
        platform::SetDirectoryReadHook({});
        settle();
        const size_t kept = window->container()->recordCount();
        EXPECT_GE(kept, 3u);
        // Fewer rows than directories prove that the search was cut short, since each directory
        // holds one match.
        EXPECT_LT(kept, size_t(kDirectories));
        EXPECT_EQ(infoBarMessage().toStdString(), viewer::SearchEndMessage(kept, true));
        EXPECT_FALSE(core::OperationBusy.load());
        EXPECT_FALSE(window->notReady());
        EXPECT_TRUE(window->closable());
        // Closing works again only because the search has ended, and it leaves the second round
        // without an old result window.
        window->frame()->close();
        settle();
    }
}

// F5 in a result window searches again with what the window was opened with, also after the
// setup's mask changed, and an Esc of the last search does not stop the new one.
TEST_F(FindWindowTest, RefreshSearchesAgainWithTheWindowsOwnMaskAndSwitches)
{
    file("alpha/a.txt");
    file("alpha/.seen.txt");
    file("beta/b.dat");
    selectDrives({drive()});
    core::TheProgram().setupStore.set(&core::SetupRecord::FindSpec, "*.txt");
    core::TheProgram().setupStore.set(&core::SetupRecord::FindAttributes, viewer::kFindHidden);
    files::FileWindow* window = viewer::OpenFindWindow(dirs, {drive()});
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitForFind());
    window->record().OperationAborted = true;  // as Esc leaves it
    // The setup now asks for "*.dat" without hidden files. If the refresh used it, beta/b.dat
    // would appear and .seen.txt would be missing.
    core::TheProgram().setupStore.set(&core::SetupRecord::FindSpec, "*.dat");
    core::TheProgram().setupStore.set(&core::SetupRecord::FindAttributes, 0);
    // One match is added and one removed, so the old rows cannot pass for the new result: a.txt
    // must go and new.txt must come.
    file("beta/new.txt");
    ASSERT_TRUE(QFile::remove(QString::fromStdString(drive() + "/alpha/a.txt")));

    started.mainWindow->setCurrentWindow(&window->record());
    started.mainWindow->command(vdl::CMD_REFRESH);
    settle();  // the window gets its Refresh posted
    // The settle() before this matters: until the posted refresh has started the search, this wait
    // would see none running and return at once.
    ASSERT_TRUE(waitForFind());
    settle();
    std::vector<std::string> shown = shownTexts(window);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{drive() + "/alpha/.seen.txt", drive() + "/beta/new.txt"}));
    EXPECT_EQ(window->frame()->windowTitle(), "Find - *.txt");
    EXPECT_FALSE(core::OperationBusy.load());
    EXPECT_EQ(infoBarMessage(), "SEARCH ENDED: 2 files found");
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(FindWindowTest, FindDuplicateSearchesTheFirstSelectedNameWithoutTheDialog)
{
    file("alpha/dup.txt");
    file("beta/dup.txt");
    file("alpha/other.txt");
    selectDrives({drive()});
    files::FileWindow* window = openFileWindow(drive() + "/alpha");
    ASSERT_NE(window, nullptr);
    waitForService();
    ui::ItemRecord* dup = fixtures::RecordAt(window->container(), drive() + "/alpha/dup.txt");
    ASSERT_NE(dup, nullptr);
    // The first half marks the file as selected in the container and sends the command to the main
    // window, which passes it to the current window. The second half sets SelectionChain by hand
    // and sends the command to the file window itself.
    window->container()->setEmphasis(dup, ui::Emphasis::Selected, true);
    // From the main window with the file window current, as Ctrl+... or the menu give it.
    started.mainWindow->setCurrentWindow(&window->record());
    started.mainWindow->command(vdl::CMD_FIND_DUPLICATE);
    settle();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // no dialog
    ASSERT_TRUE(waitForFind());
    // The name of the selected file becomes the setup's mask, just as if it had been typed into
    // the dialog.
    EXPECT_EQ(core::TheProgram().setup.FindSpec, "dup.txt");
    files::FileWindow* found = findWindow();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->frame()->windowTitle(), "Find - dup.txt");
    std::vector<std::string> shown = shownTexts(found);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{drive() + "/alpha/dup.txt", drive() + "/beta/dup.txt"}));

    // No drive selected: the message, but the mask is kept.
    found->frame()->close();
    // Lets the close finish, so that the last check of this test does not find the old result
    // window.
    settle();
    selectDrives({});
    ui::ItemRecord* other = fixtures::RecordAt(window->container(), drive() + "/alpha/other.txt");
    ASSERT_NE(other, nullptr);
    window->record().SelectionChain = {other};
    window->command(vdl::CMD_FIND_DUPLICATE);
    settle();
    // As with the dialog, the mask is stored before the drive row is looked at, so it changes even
    // though no search follows.
    EXPECT_EQ(core::TheProgram().setup.FindSpec, "other.txt");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"No drive selected."});
    EXPECT_EQ(findWindow(), nullptr);
}

TEST_F(FindWindowTest, FilesGetTheirIconsOnlyWhileTheIconColumnIsShown)
{
    file("alpha/a.txt");
    file("beta/b.png");
    core::TheProgram().setupStore.set(&core::SetupRecord::FindSpec, "*");
    for (const bool iconColumn : {false, true}) {
        SCOPED_TRACE(iconColumn);
        // The column is set before the window is opened. update() is used because only one element
        // of the layout array changes.
        core::TheProgram().setupStore.update(
            [&](core::SetupRecord& s) { s.ColumnLayout[1] = iconColumn ? files::kIconColumn : files::kEmptyColumn; });
        files::FileWindow* window = viewer::OpenFindWindow(dirs, {drive()});
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(waitForFind());
        ASSERT_EQ(window->container()->recordCount(), 2u);
        // An icon is present exactly when the column is shown: all null in the first round, none
        // null in the second.
        for (const ui::ItemRecord* r : window->container()->records()) EXPECT_EQ(r->Icon.isNull(), !iconColumn);
        window->frame()->close();
        settle();
    }
}

TEST_F(FindWindowTest, NamePaneMakesRoomForTheWidestPathOfAllResults)
{
    // The directory's own files come after those of its subdirectories: the widest path is
    // the last of many, far from the rows the view measures.
    for (int i = 0; i < 400; ++i) file("many/f" + std::to_string(i) + ".txt");
    file("the-one-name-that-is-long.txt");
    core::TheProgram().setupStore.set(&core::SetupRecord::FindSpec, "*");
    files::FileWindow* window = viewer::OpenFindWindow(dirs, {drive()});
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitForFind());
    settle();
    ui::Container* c = window->container();
    // Makes sure of the premise: the long name really is the last row, behind the 400 short ones.
    ASSERT_EQ(c->records().back()->displayText().toStdString(), drive() + "/the-one-name-that-is-long.txt");
    const int widest = c->detailsLeft()->fontMetrics().horizontalAdvance(c->records().back()->displayText());
    // The pane need not grow beyond half of the splitter without its handle. With a splitter of
    // 1004 and a handle of 4, half is 500: a path 700 wide asks for at least 500, one 300 wide for
    // at least 300.
    const int half = (c->splitter()->width() - c->splitter()->handleWidth()) / 2;
    EXPECT_GE(c->splitBarPosition(), std::min(widest, half)) << widest << " wanted of " << 2 * half;
}

TEST_F(FindWindowTest, CopyActsOnTheResultWindow)
{
    file("alpha/sub1/wanted.txt");
    const std::string target = path("target");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(target)));
    // Stands in for the dialog that asks for the destination: it fills in the path and returns
    // true to go ahead. The former chooser is kept and put back after the copy.
    ops::DestinationChooser previous = ops::SetDestinationChooser([&](QWidget*, core::WindowRecord& record, int) {
        record.DestinationPath = target + "/";
        return true;
    });
    core::TheProgram().setupStore.set(&core::SetupRecord::FindSpec, "wanted.txt");
    files::FileWindow* window = viewer::OpenFindWindow(dirs, {drive()});
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitForFind());
    ASSERT_EQ(window->container()->recordCount(), 1u);
    window->container()->setEmphasis(window->container()->firstRecord(), ui::Emphasis::Selected, true);
    started.mainWindow->setCurrentWindow(&window->record());
    started.mainWindow->command(vdl::CMD_COPY);
    settle();
    // Both conditions are needed: the operation must be over and the busy flag released before the
    // files are compared.
    EXPECT_TRUE(QTest::qWaitFor([] { return !ops::FileOperationRunning() && !core::OperationBusy.load(); }, 10000));
    ops::SetDestinationChooser(std::move(previous));
    EXPECT_EQ(fixtures::ReadFile(target + "/wanted.txt"), "data");
    EXPECT_TRUE(exists(drive() + "/alpha/sub1/wanted.txt"));
    // The copy lies outside the searched drive, so the result window must neither gain a row nor
    // lose the original.
    EXPECT_EQ(window->container()->recordCount(), 1u);
}

// The results follow what other windows do to the files they show: a delete, a move of their
// directory elsewhere and a rename in a file window.
TEST_F(FindWindowTest, ResultsFollowDeletesMovesAndRenamesMadeInOtherWindows)
{
    for (const char* f : {"alpha/gone.txt", "alpha/renamed.txt", "alpha/sub1/moved.txt", "alpha/kept.txt"}) file(f);
    const std::string target = path("target");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(target)));
    // Clears both confirmation bits and keeps the other options, so that the delete is not held up
    // by a question.
    core::TheProgram().setupStore.set(&core::SetupRecord::OptionFlags,
                                      core::TheProgram().setup.OptionFlags &
                                          ~(core::OPT_CONFIRM_FILE_DELETE | core::OPT_CONFIRM_DIRECTORY_DELETE));
    core::TheProgram().setupStore.set(&core::SetupRecord::FindSpec, "*.txt");
    files::FileWindow* found = viewer::OpenFindWindow(dirs, {drive()});
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(waitForFind());
    ASSERT_EQ(found->container()->recordCount(), 4u);
    files::FileWindow* alpha = openFileWindow(drive() + "/alpha");
    ASSERT_NE(alpha, nullptr);
    waitForService();
    const auto record = [&](files::FileWindow* w, const std::string& p) { return fixtures::RecordAt(w->container(), p); };
    // Starts an operation on one record of the alpha window, not of the result window, and waits
    // for its end. An ASSERT in here leaves only the lambda, so the test itself would go on.
    const auto run = [&](int operation, const std::string& p, const std::string& destination) {
        ui::ItemRecord* r = record(alpha, p);
        ASSERT_NE(r, nullptr) << p;
        alpha->record().DestinationPath = destination;
        ASSERT_TRUE(ops::StartFileOperation(*alpha, operation, ops::SnapshotItems({r})));
        EXPECT_TRUE(QTest::qWaitFor([] { return !ops::FileOperationRunning() && !core::OperationBusy.load(); }, 10000));
        settle();
    };
    run(ops::OP_DELETE, drive() + "/alpha/gone.txt", {});
    // Moves the whole directory. The result window shows only the file in it, so it has to drop
    // the row by its path, not by the name of the moved item.
    run(ops::OP_MOVE, drive() + "/alpha/sub1", target + "/");
    ASSERT_TRUE(exists(target + "/sub1/moved.txt"));

    ui::ItemRecord* renamed = record(alpha, drive() + "/alpha/renamed.txt");
    ASSERT_NE(renamed, nullptr);
    alpha->record().SelectionChain = {renamed};
    alpha->command(vdl::CMD_RENAME);
    settle();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // The rename is typed into an editor inside the container, and Return below commits it.
    // Without the editor the next lines would use a null pointer, hence ASSERT.
    ASSERT_TRUE(editor && alpha->container()->isEditing());
    editor->setText("now named.txt");
    QTest::keyClick(editor, Qt::Key_Return);
    // The rename is a request of the service thread; the find window hears of it once it is done.
    ASSERT_TRUE(fixtures::WaitUntil([&] { return record(found, drive() + "/alpha/now named.txt") != nullptr; }));
    ASSERT_TRUE(exists(drive() + "/alpha/now named.txt"));

    std::vector<std::string> shown = shownTexts(found);
    std::sort(shown.begin(), shown.end());
    // Of the four rows, gone.txt was deleted, moved.txt left with its directory and renamed.txt
    // carries its new name; only kept.txt is as before.
    EXPECT_EQ(shown, (std::vector<std::string>{drive() + "/alpha/kept.txt", drive() + "/alpha/now named.txt"}));
    ASSERT_NE(record(found, drive() + "/alpha/now named.txt"), nullptr);
    // The record's own file name must follow as well, not just the path by which it was looked up.
    EXPECT_EQ(record(found, drive() + "/alpha/now named.txt")->FileName, "now named.txt");
}

// Over the file-window position the setup remembers; else beside the Drives and Directory
// frame with the gap, as high as the client and filling its width.
TEST(SearchEndMessage, SaysHowTheSearchEndedAndHowManyFilesItFound)
{
    // Only a count of 1 takes the singular, 0 takes the plural, and thousands are separated by
    // commas. The stopped flag changes just the opening words.
    const struct {
        size_t found;
        bool stopped;
        const char* text;
    } cases[] = {
        {0, false, "SEARCH ENDED: 0 files found"},
        {1, false, "SEARCH ENDED: 1 file found"},
        {1234567, false, "SEARCH ENDED: 1,234,567 files found"},
        {3, true, "SEARCH STOPPED: 3 files found"},
    };
    for (const auto& c : cases) EXPECT_EQ(viewer::SearchEndMessage(c.found, c.stopped), c.text);
}

TEST(FindWindowRect, RememberedPositionElseBesideTheDrivesAndDirectoryWindow)
{
    core::Swp remembered;
    remembered.x = 40;
    remembered.y = 30;
    remembered.cx = 500;
    remembered.cy = 300;
    // The four values are x, y, width and height, so the right edge is at 243. With the gap of 8
    // the result window starts at 251 and gets 1000 - 251 = 749; the y of 100 and the height of
    // 500 play no part.
    const ui::PmRect dirs{0, 100, 243, 500};
    EXPECT_EQ(viewer::FindWindowRect(remembered, &dirs, 1000, 600, 8), (ui::PmRect{40, 30, 500, 300}));
    // A default Swp counts as nothing remembered. Without a Drives and Directory window, as in the
    // next check, the whole client area is used and no gap is taken off.
    EXPECT_EQ(viewer::FindWindowRect(core::Swp{}, &dirs, 1000, 600, 8), (ui::PmRect{251, 0, 749, 600}));
    EXPECT_EQ(viewer::FindWindowRect(core::Swp{}, nullptr, 1000, 600, 8), (ui::PmRect{0, 0, 1000, 600}));
    // The start would be 1200 + 8 = 1208, leaving 1000 - 1208 = -208, which is raised to 1.
    const ui::PmRect wide{0, 0, 1200, 600};  // no room left: still a window one pixel wide
    EXPECT_EQ(viewer::FindWindowRect(core::Swp{}, &wide, 1000, 600, 8).cx, 1);
}

}  // namespace
