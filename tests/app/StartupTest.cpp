// The program brought up for real (offscreen) on temporary profile and data directories.
#include "drives/DirsWindow.h"
#include "fixtures/DataFileBuilder.h"
#include "fixtures/ProgramFixture.h"
#include "fixtures/WaitUntil.h"
#include "ops/FileOperation.h"
#include "platform/DirectorySearch.h"
#include "viewer/FindWindow.h"
#include "platform/Profile.h"
#include "platform/ReplaceFile.h"
#include "resources/MainMenu.h"
#include "core/DataFile.h"
#include "core/OperationState.h"
#include "shell/InfoBar.h"
#include "shell/MainWindow.h"
#include "core/Program.h"
#include "app/Startup.h"
#include "ui/Container.h"
#include "ui/DesignPixels.h"
#include "ui/DialogSupport.h"
#include "ui/MenuBuilder.h"
#include "ui/MessageBox.h"
#include "resources/CommandIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>
#include <array>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace core;
using namespace core;
using namespace shell;
using namespace app;

namespace {

// Each test starts the program as often as it needs; a message box nobody expected fails it.
struct StartupFixture : fixtures::ProgramFixture {
    // Set in SetUp because it needs the temporary home. It ends in a slash, so file names are
    // appended to it directly.
    std::string dataDir;
    void SetUp() override
    {
        ProgramFixture::SetUp();
        dataDir = path("data/vandrel/");
    }
    void TearDown() override
    {
        // The responders the tests install hold references to the test's own locals, which are
        // gone by now, so none may stay behind for the base teardown or the next test.
        ui::MessageBox::setResponder(nullptr);
        // The streamed part is evaluated only when the check fails, so front() is not reached with
        // an empty list.
        EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
        ProgramFixture::TearDown();
    }
    StartupResult launch()
    {
        // The result owns the main window: a test that lets it go out of scope also ends that
        // window.
        StartupResult r = StartProgram(TheProgram(), false);
        waitForService();
        return r;
    }
};

QRect DesktopRect() { return QGuiApplication::primaryScreen()->geometry(); }

// An array of four numbers can be compared with one EXPECT_EQ, and a failure prints the figures
// themselves.
std::array<int, 4> Figures(const ui::PmRect& r) { return {r.x, r.y, r.cx, r.cy}; }

}  // namespace

// The temporary home holds no data file here, so the program has to fall back on its built-in
// layout.
TEST_F(StartupFixture, FirstStartLayout)
{
    StartupResult r = launch();
    ASSERT_FALSE(r.dataFileRead);
    MainWindow& main = *r.mainWindow;
    settle();
    EXPECT_EQ(main.windowTitle(), "Vandrel");
    // A throwaway widget that takes on the setup's font, so that the expected height follows the
    // font of the machine instead of being a fixed number of pixels.
    QWidget setupFont;
    ui::ApplySetupFont(&setupFont);
    EXPECT_EQ(main.height(), ui::DesignPixels(474, setupFont.font()));  // in proportion to the setup's font
    const QRect desk = DesktopRect();
    // Both halves are integer divisions and can each lose half a pixel, hence a tolerance instead
    // of an exact comparison.
    EXPECT_NEAR(main.x() + main.width() / 2, desk.width() / 2, 2);
    EXPECT_NEAR(main.y() + main.height() / 2, desk.height() / 2, 2);

    // The Drives and Directory window: left edge, 243 design pixels wide (for the tree's
    // font), as high as the client, oldest node.
    QMdiSubWindow* dirs = main.dirsFrame();
    ASSERT_NE(dirs, nullptr);
    EXPECT_EQ(dirs->geometry().x(), 0);
    EXPECT_EQ(dirs->geometry().y(), 0);
    EXPECT_EQ(dirs->width(), ui::DesignPixels(243, qobject_cast<drives::DirsWindow*>(dirs->widget())->treeContainer()->font()));
    EXPECT_EQ(dirs->height(), main.mdiArea()->viewport()->height());
    EXPECT_EQ(TheProgram().windows.size(), 1u);
    EXPECT_EQ(TheProgram().windows.oldest()->name, kDirectoryWindowName);
    EXPECT_EQ(main.currentWindow()->WindowKind, vdl::WK_TREE);
}

// A save of the data file or the profile killed before its rename leaves its temporary; the
// next start removes those of processes that are gone and keeps those of running ones.
TEST_F(StartupFixture, StartUpRemovesTheTemporariesOfKilledSaves)
{
    // The child ends at once and gives the test the number of a process that has surely existed
    // and is gone. _exit leaves out the exit handlers and the buffered output the child copied
    // from the test.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    // Until it is waited for, an ended child remains as a zombie and its process number still
    // counts as taken.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The parent of the test lives as long as the test does and is not the test itself, so its
    // temporaries look like those of another running program.
    const std::string gone = std::to_string(child), running = std::to_string(::getppid());
    const std::string config = path("config/vandrel/");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dataDir)) && QDir().mkpath(QString::fromStdString(config)));
    // The process number stands between ".tmp." and a last counter: process 4321 would leave
    // VDL.VDL.tmp.4321.0. The counters differ here (0 and 2), so the clean-up must not depend on a
    // certain one.
    const std::string stale[] = {dataDir + "VDL.VDL.tmp." + gone + ".0", config + "profile.ini.tmp." + gone + ".2"};
    const std::string live[] = {dataDir + "VDL.VDL.tmp." + running + ".0", config + "profile.ini.tmp." + running + ".0"};
    for (const std::string& file : stale) std::ofstream(file) << "half";
    for (const std::string& file : live) std::ofstream(file) << "half";
    StartupResult r = launch();
    struct stat st;
    // lstat fails once the name is gone, so a result other than 0 means removed; for the live
    // files below 0 means kept.
    for (const std::string& file : stale) EXPECT_NE(::lstat(file.c_str(), &st), 0) << file;
    for (const std::string& file : live) EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
}

TEST_F(StartupFixture, MenuAndAcceleratorsCarryTheirIds)
{
    StartupResult r = launch();
    MainWindow& main = *r.mainWindow;
    // Walks the resource tables rather than a list of its own, so an entry added there is tested
    // without a change here. Menus are found by their id written as the object name.
    for (const auto& sub : vdl::MainMenu()) {
        auto* menu = main.menuBar()->findChild<QMenu*>(QString::number(sub.id));
        ASSERT_NE(menu, nullptr) << sub.id;
        EXPECT_EQ(menu->title(), ui::ToQtMenuText(sub.text));
        for (const auto& item : sub.items) {
            // Entries with id 0 carry no command, so there is no action to look for.
            if (!item.id) continue;
            QAction* action = ui::FindAction(&main, item.id);
            ASSERT_NE(action, nullptr) << item.id;
        }
    }
    // The part after the tab is text that Qt shows in the shortcut column. The keys themselves are
    // separate QShortcut objects, looked up below by the command they send.
    EXPECT_EQ(ui::FindAction(&main, vdl::CMD_SAVESETUP)->text(), "&Save Setup\tCtrl+S");
    EXPECT_EQ(ui::FindAction(&main, vdl::CMD_TOOLBAR_TOGGLE)->text(), "Hide &Toolbar");
    for (const auto& acc : vdl::MainAccelerators()) {
        auto* sc = main.findChild<QShortcut*>(QStringLiteral("acc-%1").arg(acc.command));
        ASSERT_NE(sc, nullptr) << acc.key;
    }
}

TEST_F(StartupFixture, ExitAnsweredNoKeepsRunningYesCloses)
{
    StartupResult r = launch();
    MainWindow& main = *r.mainWindow;
    settle();
    std::vector<ui::MessageBoxRequest> asked;
    int answer = vdl::MBID_NO;
    // The responder holds `answer` by reference: changing the variable later changes the reply
    // without installing another responder.
    ui::MessageBox::setResponder([&](const ui::MessageBoxRequest& q) {
        asked.push_back(q);
        return answer;
    });

    main.command(vdl::CMD_EXIT);
    settle();
    // An assertion that ends the test, because the next lines index into the list.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Do want to EXIT Vandrel now?");
    EXPECT_EQ(asked[0].title, "Vandrel - EXIT");
    EXPECT_TRUE(main.isVisible());
    answer = vdl::MBID_YES;
    main.command(vdl::CMD_EXIT);
    settle();
    EXPECT_FALSE(main.isVisible());
}

// Exit (File > Exit, F3) while a copy or a Find runs asks whether to stop it: No keeps both
// running, Yes stops the request and closes the program.
TEST_F(StartupFixture, ExitWhileACopyOrAFindRunsAsksWhetherToStopIt)
{
    // With the 20 ms pause set below, 200 directories read one after another take about 4 seconds,
    // long enough for the question to be asked and answered No while the request still runs.
    for (int i = 0; i < 200; ++i) QDir().mkpath(QString::fromStdString(path("src/tree/d" + std::to_string(i))));
    QDir().mkpath(QString::fromStdString(path("dst")));
    // Stands for a user who picks dst and confirms. The call hands back the chooser that was in
    // force, which the last line of the test puts back.
    auto chooser = ops::SetDestinationChooser([this](QWidget*, core::WindowRecord& record, int) {
        record.DestinationPath = path("dst/");
        return true;
    });
    const struct {
        const char* request;
        std::function<bool()> running;
    } cases[] = {{"copy", [] { return ops::FileOperationRunning(); }}, {"find", [] { return viewer::FindRunning(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // Both rounds start from a fresh program, so that a request or window of the copy round
        // cannot count in the find round.
        ResetProgram();
        started = launch();
        MainWindow& main = *started.mainWindow;
        if (c.request == std::string("copy")) {
            files::FileWindow* source = openFileWindow(path("src"));
            ASSERT_NE(source, nullptr);
            ui::ItemRecord* tree = nullptr;
            // The records are polled because the directory's contents need not be there as soon as
            // the window opens.
            ASSERT_TRUE(fixtures::WaitUntil([&] {
                for (ui::ItemRecord* record : source->container()->records())
                    if (record->FileName == "tree") tree = record;
                return tree != nullptr;
            }));
            // The copy command gets no argument: what it copies follows from the selected record
            // and from the window made current in the next line.
            source->container()->setEmphasis(tree, ui::Emphasis::Selected, true);
            main.setCurrentWindow(&source->record());
        }
        // Every directory answers slowly, so the request is still at work when Exit comes.
        platform::SetDirectoryReadHook([](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
        if (c.request == std::string("copy")) main.command(vdl::CMD_COPY);
        else viewer::OpenFindWindow(&main, {path("src")});
        // Without this wait Exit could come before the request has begun and would bring the
        // ordinary question instead of the one about a running request.
        ASSERT_TRUE(fixtures::WaitUntil(c.running));
        // The info bar offers Stop while the request runs.
        auto* stop = main.infoBar()->findChild<QAbstractButton*>(QString::number(shell::IB_STOP_BUTTON));
        ASSERT_NE(stop, nullptr);
        ASSERT_TRUE(fixtures::WaitUntil([&] { return stop->isVisible(); }));

        std::vector<ui::MessageBoxRequest> asked;
        int answer = vdl::MBID_NO;
        ui::MessageBox::setResponder([&](const ui::MessageBoxRequest& q) {
            asked.push_back(q);
            return answer;
        });
        QAction* exit = ui::FindAction(&main, vdl::CMD_EXIT);
        ASSERT_NE(exit, nullptr);
        exit->trigger();
        settle();
        // One box in all: the question about the request takes the place of the ordinary exit
        // question and does not come on top of it.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, "A request is still running. Do you want to STOP it and EXIT Vandrel now?");
        EXPECT_EQ(asked[0].title, "Vandrel - EXIT");
        EXPECT_EQ(asked[0].buttons, ui::MessageBox::Buttons::YesNo);
        EXPECT_TRUE(main.isVisible());
        EXPECT_TRUE(c.running()) << "No keeps the request running";

        answer = vdl::MBID_YES;
        exit->trigger();
        // Stopping is not immediate, since a directory read may still be in its pause, so both the
        // end of the request and the closing of the window are waited for.
        EXPECT_TRUE(fixtures::WaitUntil([&] { return !c.running() && !main.isVisible(); }, 20000));
        // Still one question for the second Exit: Yes to stopping the request also stands for Yes
        // to leaving.
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_EQ(main.windowTitle(), "Vandrel - Closing");
        // The hook is global, not part of the program that ResetProgram renews; left in place it
        // would slow down whatever reads directories next.
        platform::SetDirectoryReadHook({});
        ui::MessageBox::setResponder(nullptr);
        // Drops the main window while the objects of this round still exist, before the next round
        // resets the program.
        started = {};
    }
    ops::SetDestinationChooser(std::move(chooser));
}

// Exit and every other way of closing the main window end the event loop, even while a
// parentless window (here the product information) is still open.
TEST_F(StartupFixture, ClosingTheMainWindowEndsTheProgramWithDialogsOpen)
{
    const std::vector<std::pair<const char*, std::function<void(MainWindow&)>>> ways = {
        {"Exit answered Yes", [](MainWindow& m) { m.command(vdl::CMD_EXIT); }},
        {"window closed", [](MainWindow& m) { m.close(); }},
    };
    for (const auto& [how, closeMain] : ways) {
        SCOPED_TRACE(how);
        ResetProgram();
        StartupResult r = launch();
        MainWindow& main = *r.mainWindow;
        settle();
        // Yes to whatever is asked, so that neither way of closing is held up by a box.
        ui::MessageBox::setResponder([](const ui::MessageBoxRequest&) { return vdl::MBID_YES; });
        main.command(vdl::CMD_PRODUCT_INFO);
        settle();
        // A guarded pointer, because closing the program may delete this window; the check at the
        // end accepts a deleted window as well as a hidden one.
        QPointer<QWidget> info;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QString::number(vdl::DLG_PRODUCT_INFO) && w->isVisible()) info = w;
        ASSERT_TRUE(info);

        // Runs once exec has started. Closed before that, the window would have no event loop to
        // end and the test would show nothing.
        QTimer::singleShot(0, &main, [&main, &closeMain] { closeMain(main); });
        // Only a program that keeps running waits for this.
        QTimer stuck;
        stuck.setSingleShot(true);
        // Exit code 1 makes the comparison with 0 fail after 30 seconds, so a loop that does not
        // end becomes a failed test and not a hanging one. The timer is local and dies with the
        // round.
        QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        stuck.start(30000);
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_EQ(main.windowTitle(), "Vandrel - Closing");
        EXPECT_FALSE(main.isVisible());
        EXPECT_TRUE(!info || !info->isVisible());
    }
}

// A tree block's window handle is a value from the last run: its position is used whatever the
// handle; the setup's copy of the position counts only when its handle says it was saved.
TEST_F(StartupFixture, DrivesAndDirectoryWindowComesBackWhereItWas)
{
    namespace at = fixtures::setup_at;
    namespace blk = fixtures::block_at;
    QDir().mkpath(QString::fromStdString(path("tree")));
    struct Case {
        const char* name;
        bool block;
        uint32_t setupHandle;
        ui::PmRect expected;  // a height of 0 stands for the client's height
    };
    // In the first case both handles are 0, so the place can come only from the tree block. The
    // other two have no block and differ only in the setup's handle, so the different results are
    // due to it.
    const Case cases[] = {
        {"tree block with handle 0", true, 0, {30, 40, 260, 300}},
        {"setup position saved", false, 1, {30, 40, 260, 300}},
        {"setup position never saved", false, 0, {0, 0, 243, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetProgram();
        fixtures::DataFileBuilder b;
        b.setup().u32(at::MaxOpenWindows, 20).u32(at::DrivesPaneHeight, 70).text(at::DefaultMask, "*");
        b.setup().u16(at::MainX, 20).u16(at::MainY, 20).u16(at::MainWidth, 700).u16(at::MainHeight, 560);
        // The record has its height before its width and y before x, with the handle in seventh
        // place: {0, 300, 260, 40, 30, 0, handle} is the rectangle x 30, y 40, 260 wide and 300
        // high.
        b.setup().swp(at::DirsWindowPos, {0, 300, 260, 40, 30, 0, c.setupHandle, 0, 0});
        if (c.block) {
            b.addBlock(vdl::DRVBOXRECORD).text(blk::Text, path("tree"));
            b.addBlock(vdl::DIRBOXRECORD).text(blk::Text, path("tree")).swp(blk::FramePos, {0, 300, 260, 40, 30, 0, 0, 0, 0});
        }
        QDir().mkpath(QString::fromStdString(dataDir));
        b.writeTo(dataDir + "VDL.VDL");
        StartupResult r = launch();
        ASSERT_TRUE(r.dataFileRead);
        settle();
        ui::PmRect expected = c.expected;
        // Only the last case has height 0. Its 243 is a width in design pixels, which the tree's
        // font turns into real ones, so both figures are known only after the launch.
        if (expected.cy == 0) {
            expected.cx = ui::DesignPixels(expected.cx, qobject_cast<drives::DirsWindow*>(r.mainWindow->dirsFrame()->widget())->treeContainer()->font());
            expected.cy = r.mainWindow->mdiArea()->viewport()->height();
        }
        EXPECT_EQ(Figures(r.mainWindow->childFrameRect(r.mainWindow->dirsFrame())), Figures(expected));
        // The place it got is the one the next save writes.
        const Swp& pos = TheProgram().setup.DirsWindowPos;
        // Named member by member because the record's order differs from the rectangle's.
        EXPECT_EQ(Figures({pos.x, pos.y, pos.cx, pos.cy}), Figures(expected));
    }
}

TEST_F(StartupFixture, SaveModesDecideWhatIsWritten)
{
    // Four starts in a row on the same home: no save, Save Setup, a save on closing, and a start
    // that reads that save. The blocks depend on their order, as a run reads what the one before
    // it left.
    const std::string file = dataDir + "VDL.VDL";
    {
        StartupResult r = launch();
        r.mainWindow->close();  // save mode "None": nothing written
        settle();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
    }
    ResetProgram();
    {
        StartupResult r = launch();
        settle();
        // Handed to the fixture, whose openFileWindow is used next; the local result no longer
        // owns the window after this.
        started.mainWindow = std::move(r.mainWindow);
        openFileWindow(QFile::encodeName(home.path()).toStdString());
        // The save mode is still "None" here: the command writes the file all the same, unlike the
        // close in the first run.
        started.mainWindow->command(vdl::CMD_SAVESETUP);
        settle();
        // The tree's drive and directory, but no file window.
        const DataFileContents saved = ReadDataFile(file);
        ASSERT_TRUE(saved.fromFile);
        ASSERT_EQ(saved.blocks.size(), 2u);
        EXPECT_EQ(saved.blocks[0].BlockType, vdl::DRVBOXRECORD);
        EXPECT_EQ(saved.blocks[1].BlockType, vdl::DIRBOXRECORD);
        EXPECT_EQ(saved.blocks[1].Text, QFile::encodeName(QDir::homePath()).toStdString());
        EXPECT_EQ(platform::Profile::user().queryString("VDL", "Path").value_or(""), dataDir);
        // The window has to go before ResetProgram renews the program state it works on.
        started.mainWindow.reset();
    }
    ResetProgram();
    {
        StartupResult r = launch();
        ASSERT_TRUE(r.dataFileRead);
        MainWindow& main = *r.mainWindow;
        settle();
        // The save mode is added to the other option bits, which keep their values. From here on
        // closing the window is enough to write the file.
        TheProgram().setupStore.set(&core::SetupRecord::OptionFlags, TheProgram().setup.OptionFlags | OPT_SAVE_WINDOWS);
        // Figures unlike a default place, so that the last run cannot find them by chance.
        main.move(37, 41);
        main.resize(700, 520);
        settle();
        main.close();
        settle();
        DataFileContents saved = ReadDataFile(file);
        ASSERT_TRUE(saved.fromFile);
        ASSERT_EQ(saved.blocks.size(), 2u);  // the drives pane and the tree, no file window open
        EXPECT_EQ(saved.blocks[0].BlockType, vdl::DRVBOXRECORD);
    }
    ResetProgram();
    {
        StartupResult r = launch();
        MainWindow& main = *r.mainWindow;
        settle();
        EXPECT_EQ(main.pos(), QPoint(37, 41));
        EXPECT_EQ(main.size(), QSize(700, 520));
    }
}

TEST_F(StartupFixture, SavedPlaceOffTheScreenIsNotUsed)
{
    namespace at = fixtures::setup_at;
    fixtures::DataFileBuilder b;
    b.setup().u32(at::MaxOpenWindows, 20).u32(at::DrivesPaneHeight, 70).text(at::DefaultMask, "*");
    // Values as random bytes give them: far beyond any screen.
    b.setup().u16(at::MainX, 10858).u16(at::MainY, 21630).u16(at::MainWidth, 500).u16(at::MainHeight, 400);
    QDir().mkpath(QString::fromStdString(dataDir));
    b.writeTo(dataDir + "VDL.VDL");
    StartupResult r = launch();
    ASSERT_TRUE(r.dataFileRead);
    settle();
    // The part of the frame that can be seen. Used as saved, a window at 10858, 21630 would not
    // meet an ordinary screen at all and both sizes would be 0.
    const QRect shown = DesktopRect().intersected(r.mainWindow->frameGeometry());
    EXPECT_GE(shown.width(), 400);
    EXPECT_GE(shown.height(), 400);

    // A place on the screen is kept.
    r.mainWindow.reset();
    ResetProgram();
    // The builder keeps what it was given: only the position is replaced, while the size of 500 by
    // 400 stays from the first file.
    b.setup().u16(at::MainX, 30).u16(at::MainY, 20);
    b.writeTo(dataDir + "VDL.VDL");
    r = launch();
    settle();
    EXPECT_EQ(r.mainWindow->x(), 30);
}

TEST_F(StartupFixture, SaveIntoAnUncreatableDirectoryReportsPathError)
{
    // A plain file where the data directory should be.
    QDir().mkpath(home.path() + "/data");
    // A file in the way makes the directory impossible to create even for root, whom missing
    // permissions would not stop.
    std::ofstream(home.path().toStdString() + "/data/vandrel") << "x";
    StartupResult r = launch();
    settle();
    std::vector<ui::MessageBoxRequest> asked;
    ui::MessageBox::setResponder([&](const ui::MessageBoxRequest& q) {
        asked.push_back(q);
        return vdl::MBID_OK;
    });
    r.mainWindow->command(vdl::CMD_SAVESETUP);
    settle();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Path not found. VDL.VDL file not saved.");
    EXPECT_EQ(asked[0].title, "Vandrel - Path Error");
    // A failed save must not leave its directory in the profile, which would point to a place
    // without a data file.
    EXPECT_FALSE(platform::Profile::user().queryString("VDL", "Path").has_value());
}

namespace {

// Takes the place of the write call and fails as write does on a full disk: -1 with the reason in
// errno. Nothing reaches the file.
ssize_t WriteToFullDisk(int, const void*, std::size_t)
{
    errno = ENOSPC;
    return -1;
}

}  // namespace

TEST_F(StartupFixture, SaveSetupTellsWhatItCouldNotStore)
{
    const std::string file = dataDir + "VDL.VDL";
    StartupResult r = launch();
    settle();
    // Answers both saves of this test and collects their requests, so the box of the second save
    // is found at index 1.
    ui::ScopedMessageBoxResponder answered(vdl::MBID_OK);

    // A full disk is reported as one, not as a missing path.
    platform::SetReplaceFileWriteCall(&WriteToFullDisk);
    r.mainWindow->command(vdl::CMD_SAVESETUP);
    settle();
    // The real call is back before the second save, which has to write a file.
    platform::SetReplaceFileWriteCall(nullptr);
    const std::vector<ui::MessageBoxRequest> asked = answered.requests();
    ASSERT_EQ(asked.size(), 1u);
    // Beginning and end are compared separately because the path between them lies in the
    // temporary home and differs from run to run.
    EXPECT_TRUE(asked[0].text.startsWith("No space left on device. VDL.VDL file not saved.\n")) << asked[0].text.toStdString();
    // The ENOSPC set by the replaced call is shown as return code 112, not as the system's own
    // errno number.
    EXPECT_TRUE(asked[0].text.endsWith("VDL.VDL  RC = 112")) << asked[0].text.toStdString();
    EXPECT_EQ(asked[0].title, "Vandrel - File Error");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
    EXPECT_FALSE(platform::Profile::user().queryString("VDL", "Path").has_value());

    // 158 characters, 308 bytes: too long for its 260-byte place. The rest is saved.
    std::string cyrillic = "/srv/ab/";
    // Two UTF-8 bytes for one letter: 8 + 150 = 158 characters but 8 + 300 = 308 bytes. A check
    // that counted characters would let the entry through and cut it.
    for (int i = 0; i < 150; ++i) cyrillic += "\xd0\xb6";
    TheProgram().fastpaths.InsertSorted(cyrillic);
    // A short entry in the same list, to show that one value too long does not cost the others
    // their place.
    TheProgram().fastpaths.InsertSorted("/srv");
    TheProgram().filters.InsertSorted(std::string(300, '?'));
    r.mainWindow->command(vdl::CMD_SAVESETUP);
    settle();
    // Two in all, the full disk included: both values that did not fit share one box.
    ASSERT_EQ(answered.count(), 2u);
    const ui::MessageBoxRequest unstored = answered.requests()[1];
    const QStringList lines = unstored.text.split('\n');
    // The heading and one line for either value; the lines are indexed below, so a wrong count
    // ends the test.
    ASSERT_EQ(lines.size(), 3) << unstored.text.toStdString();
    EXPECT_EQ(lines[0], "These values are too long for VDL.VDL and were not saved:");
    EXPECT_TRUE(lines[1].startsWith("Fastpath entry /.../")) << lines[1].toStdString();
    // U+0436 is the letter written above as two bytes. Eight of them intact at the end show that
    // the shortened text keeps its tail and its characters whole.
    EXPECT_TRUE(lines[1].endsWith(QString(8, QChar(0x436)))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("Filter pattern ...???")) << lines[2].toStdString();
    EXPECT_EQ(unstored.title, "Vandrel - Save Setup");
    const DataFileContents saved = ReadDataFile(file);
    EXPECT_EQ(saved.fastpaths.entries(), std::vector<std::string>{"/srv"});
    EXPECT_TRUE(saved.filters.empty());
    // A save with values left out still counts as done, so the directory is recorded, unlike after
    // the full disk.
    EXPECT_EQ(platform::Profile::user().queryString("VDL", "Path").value_or(""), dataDir);
}

TEST_F(StartupFixture, InfoBarFitsAnOrdinaryMainWindow)
{
    StartupResult r = launch();
    settle();
    // The main window cannot become narrower than its contents allow, so a bar that needs more
    // than 800 pixels would force a wider window on the user.
    EXPECT_LE(r.mainWindow->infoBar()->minimumSizeHint().width(), 800);
    EXPECT_LE(r.mainWindow->minimumSizeHint().width(), 800);
}

// Child windows come back as they were saved, run after run: a minimized or maximized window
// with its normal place and its state, every place measured against the client of the main
// window as it finally is, and a place outside the client moved into it. The main window here
// grows after the windows were placed, as it does when the window manager maximizes it late.
TEST_F(StartupFixture, ChildWindowPlacesAndStatesSurviveRestarts)
{
    namespace at = fixtures::setup_at;
    namespace blk = fixtures::block_at;
    for (const char* dir : {"normal", "minimized", "maximized", "astray"}) QDir().mkpath(QString::fromStdString(path(dir)));
    struct Saved {
        const char* dir;
        uint32_t state;
        ui::PmRect rect;
    };
    // The order matters: the blocks are written in it and the saved ones are compared with it by
    // index. "astray" lies outside on both axes and is 5000 wide, so moving it is not enough, it
    // must shrink too.
    const Saved windows[] = {
        {"normal", 0, {250, 20, 300, 200}},
        {"minimized", FRAME_MINIMIZED, {260, 40, 320, 220}},
        {"astray", 0, {4000, -3000, 5000, 250}},
        {"maximized", FRAME_MAXIMIZED, {270, 60, 310, 210}},
    };
    fixtures::DataFileBuilder b;
    b.setup().u32(at::MaxOpenWindows, 20).u32(at::DrivesPaneHeight, 70).text(at::DefaultMask, "*");
    b.setup().u16(at::OptionFlags, OPT_SAVE_WINDOWS);
    b.setup().u16(at::MainRestoreX, 40).u16(at::MainRestoreY, 60).u16(at::MainX, 40).u16(at::MainY, 60);
    b.setup().u16(at::MainWidth, 640).u16(at::MainHeight, 420);
    // Read as x 5, y 30, 240 wide and 250 high, with handle 1 so that it counts as saved; there is
    // no tree block to supply another place.
    b.setup().swp(at::DirsWindowPos, {0, 250, 240, 30, 5, 0, 1, 0, 0});
    for (const Saved& w : windows)
        b.addBlock(vdl::FLEBOXRECORD)
            .text(blk::Text, path(w.dir))
            .swp(blk::FramePos, {w.state, w.rect.cy, w.rect.cx, w.rect.y, w.rect.x, 0, 1, 0, 0});
    QDir().mkpath(QString::fromStdString(dataDir));
    b.writeTo(dataDir + "VDL.VDL");

    // Looks the window up by its directory, since the objects are new after a restart. The result
    // is null when no file window shows that directory, which the callers check.
    const auto frameOf = [](const std::string& directory) -> QMdiSubWindow* {
        for (WindowListNode* n : TheProgram().windows.newestFirst())
            if (n->record && n->record->WindowKind == vdl::WK_FILE && n->record->WindowPath == directory)
                if (auto* c = qobject_cast<ChildWindow*>(n->record->Client.data())) return c->frame();
        return nullptr;
    };
    // The file is written once above; later runs read what the run before saved. A place that
    // shifts a little with each save and load would therefore show by the second or third run.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ResetProgram();
        StartupResult r = launch();
        ASSERT_TRUE(r.dataFileRead);
        MainWindow& main = *r.mainWindow;
        settle();
        // The client grows by 60 pixels after the windows were placed, yet the saved figures must
        // read the same below.
        main.resize(main.width(), main.height() + 60);
        settle();
        // Taken after the growth, since the places are measured against the client in its final
        // size.
        const QRect client = main.mdiArea()->viewport()->rect();
        for (const Saved& w : windows) {
            SCOPED_TRACE(w.dir);
            QMdiSubWindow* frame = frameOf(path(w.dir));
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->isMinimized(), w.state == FRAME_MINIMIZED);
            EXPECT_EQ(frame->isMaximized(), w.state == FRAME_MAXIMIZED);
            // The normal place, also for a window that is minimized or maximized now;
            // frame->geometry() would give the place it has at the moment.
            const ui::PmRect normal = main.childFrameRect(frame);
            if (std::string(w.dir) == "astray") {
                // Its saved figures cannot come back, so it need only lie wholly inside, by its
                // normal place here and by its real geometry below.
                EXPECT_TRUE(client.contains(ui::ToQtRect(normal, client.height())))
                    << normal.x << " " << normal.y << " " << normal.cx << " " << normal.cy;
                EXPECT_TRUE(client.contains(frame->geometry()));
            } else {
                EXPECT_EQ(Figures(normal), Figures(w.rect));
            }
        }
        EXPECT_EQ(Figures(main.childFrameRect(main.dirsFrame())), Figures({5, 30, 240, 250}));
        // Minimized or maximized by the user, a window keeps its normal place for the save.
        QMdiSubWindow* normal = frameOf(path("normal"));
        ASSERT_NE(normal, nullptr);
        // Pointers to member functions, called in turn on the same window. showNormal comes last
        // so that the window is saved without a state, as its table entry expects.
        for (auto change : {&QWidget::showMinimized, &QWidget::showMaximized, &QWidget::showNormal}) {
            (normal->*change)();
            settle();
            EXPECT_EQ(Figures(main.childFrameRect(normal)), Figures(windows[0].rect));
        }
        ASSERT_FALSE(normal->isMinimized() || normal->isMaximized());
        // The save mode from the file is "Windows", so closing writes the data file that is read
        // next and that the following run starts from.
        main.close();
        settle();
        const DataFileContents saved = ReadDataFile(dataDir + "VDL.VDL");
        std::vector<DataFileBlock> files;
        for (const DataFileBlock& block : saved.blocks)
            if (block.BlockType == vdl::FLEBOXRECORD) files.push_back(block);
        // Ends the test on a wrong count, because the loop uses the same index for both lists.
        ASSERT_EQ(files.size(), std::size(windows));
        for (size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(windows[i].dir);
            const Swp& pos = files[i].FramePos;
            // Masked because the flags may hold other bits than these two; a normal window must
            // have neither.
            EXPECT_EQ(pos.flags & (FRAME_MINIMIZED | FRAME_MAXIMIZED), windows[i].state);
            // "astray" was moved into the client and is saved with its new place, so only its
            // state is compared.
            if (std::string(windows[i].dir) != "astray") {
                EXPECT_EQ(Figures({pos.x, pos.y, pos.cx, pos.cy}), Figures(windows[i].rect));
            }
        }
    }
}
