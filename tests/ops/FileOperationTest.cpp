// Copy, move and delete requests end to end in the program brought up offscreen: real trees in
// a temporary home, the commands as the menus and keys give them, the dialogs answered through
// their controls, and the windows checked as the user would see them.
#include "fixtures/ProgramFixture.h"
#include "fixtures/DialogAnswerer.h"
#include "fixtures/FileContents.h"
#include "fixtures/WaitUntil.h"
#include "ops/TreeProgramFixture.h"
#include "core/Job.h"
#include "core/OperationState.h"
#include "drives/DirsWindow.h"
#include "ops/FileOperation.h"
#include "ops/Walker.h"
#include "platform/FileService.h"
#include "shell/Help.h"
#include "shell/InfoBar.h"
#include "ui/Container.h"
#include "ui/MessageBox.h"
#include "ui/StatusLine.h"
#include "resources/CommandIds.h"

#include <QRegularExpression>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

using fixtures::PathExists;
using fixtures::ReadFile;
using fixtures::WriteFile;

using namespace std::string_literals;

// Reads the names from the disk itself, independent of what the windows show. Hidden names are
// included, so a leftover temporary file is noticed whatever it is called. A directory that cannot
// be opened gives the same empty set as an empty one.
std::set<std::string> Entries(const std::string& directory)
{
    std::set<std::string> names;
    if (DIR* d = ::opendir(directory.c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name != "."s && e->d_name != ".."s) names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

// The limit is generous because the requests work on real files; where something should happen
// soon, the caller passes a shorter one.
bool WaitUntil(const std::function<bool()>& done, int ms = 60000) { return fixtures::WaitUntil(done, ms); }

// What a window shows, as full paths. Tests compare this with Entries(), since an operation can
// succeed on disk while the records lag behind, or the reverse.
std::set<std::string> Paths(const ui::Container* c)
{
    std::set<std::string> out;
    for (const ui::ItemRecord* r : c->records()) out.insert(r->fullPath());
    return out;
}

// Needs the exact full path and returns nullptr when the window does not show it. Requests remove
// records, so the tests look one up again after a request instead of keeping the pointer.
ui::ItemRecord* RecordOf(files::FileWindow* w, const std::string& path)
{
    for (ui::ItemRecord* r : w->container()->records())
        if (r->fullPath() == path) return r;
    return nullptr;
}

using fixtures::Click;
using fixtures::RecordAt;
using fixtures::DialogAnswerer;

// Runs the program with two file windows, one on src and one on dst. A test writes its files
// first, then calls startWithWindows(), select() and run(); files written later would have no
// record for select() to find. Tests that act while a request is running send the command
// themselves and call finish() afterwards.
class FileOperationTest : public fixtures::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        src = path("src");
        dst = path("dst");
        ::mkdir(src.c_str(), 0755);
        ::mkdir(dst.c_str(), 0755);
        // Takes the place of the question for a destination: a copy or move goes to dst without a
        // dialog. The setter returns the chooser that was in force, which TearDown() puts back,
        // because this lambda captures the fixture and must not outlive it.
        previousChooser = ops::SetDestinationChooser([this](QWidget*, core::WindowRecord& record, int) {
            record.DestinationPath = dst + "/";
            return true;
        });
    }
    void TearDown() override
    {
        // A failed assertion can leave a test while its request is still running, so the end of
        // the request is awaited before the things it uses are taken away.
        ASSERT_TRUE(WaitUntil([] { return !ops::FileOperationRunning(); }));
        // Disarms a failure that a test left set when it ended early, so that it cannot strike in
        // a later test.
        platform::FailFileServiceCall(0, 0);
        ops::SetDestinationChooser(std::move(previousChooser));
        ProgramFixture::TearDown();
    }
    // The program with the destination open first and the source window in front.
    void startWithWindows(uint16_t optionFlags)
    {
        main = &start();
        // The value replaces the whole set of option flags, so a confirmation that is not named
        // here is off. Passing 0 means no questions about replacing or deleting.
        core::TheProgram().setupStore.set(&core::SetupRecord::OptionFlags, optionFlags);
        target = openFileWindow(dst);
        source = openFileWindow(src);
        ASSERT_TRUE(target && source);
        // The listings come from the service; until it is idle the windows may still lack the
        // records that select() looks for.
        ASSERT_TRUE(WaitUntil([&] { return core::TheProgram().service->idle(); }));
        settle();
    }
    void select(const std::vector<std::string>& names)
    {
        // The new selection replaces the old one, so a test can call this repeatedly. Names are
        // relative to src. A missing record is a fatal failure, which leaves only this helper and
        // not the calling test.
        source->container()->deselectAll();
        for (const std::string& name : names) {
            ui::ItemRecord* r = RecordOf(source, src + "/" + name);
            ASSERT_NE(r, nullptr) << name;
            source->container()->setEmphasis(r, ui::Emphasis::Selected, true);
        }
    }
    // The File menu's command with the source window current, to the end of the request and
    // the listings it asked for.
    void run(int command)
    {
        // The command acts on the current window, and opening or testing other windows may have
        // changed which one that is.
        main->setCurrentWindow(&source->record());
        main->command(command);
        finish();
    }
    // Waits in the order in which things happen. Without the first settle() the request might not
    // have begun, and both waits would pass at once. The second wait covers the listings that
    // follow the request, and the last settle() lets their results reach the windows.
    void finish()
    {
        settle();  // the command reaches the window and the request starts
        ASSERT_TRUE(WaitUntil([] { return !ops::FileOperationRunning() && !core::OperationBusy.load(); }));
        ASSERT_TRUE(WaitUntil([] { return core::TheProgram().service->idle(); }));
        settle();
    }
    void pressKey(Qt::Key key)
    {
        // Sends only the release, and straight to the source window's view, so the result does not
        // depend on which window has the focus.
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(source->container()->currentView(), &release);
    }
    std::string infoMessage() const { return shell::InfoBar::instance()->field(shell::IB_MESSAGE).toStdString(); }

    std::string src, dst;
    // Null until startWithWindows() has run; a test that loops uses this to start the program only
    // once.
    shell::MainWindow* main = nullptr;
    files::FileWindow* source = nullptr;
    files::FileWindow* target = nullptr;
    ops::DestinationChooser previousChooser;
};

TEST_F(FileOperationTest, CopiedFilesAndTreesAppearInTheDestinationWindow)
{
    WriteFile(src + "/a.txt", "alpha");
    // A newline is legal in a file name and the byte 0xff never occurs in valid UTF-8, so this
    // file arrives under its own name only if names are passed on as raw bytes.
    WriteFile(src + "/name with \n newline \xff", "odd");
    ::mkdir((src + "/tree").c_str(), 0755);
    ::mkdir((src + "/tree/sub").c_str(), 0755);
    WriteFile(src + "/tree/sub/deep", "deep");
    startWithWindows(core::OPT_CONFIRM_REPLACE);
    select({"a.txt", "name with \n newline \xff", "tree"});
    run(vdl::CMD_COPY);

    EXPECT_EQ(ReadFile(dst + "/a.txt"), "alpha");
    EXPECT_EQ(ReadFile(dst + "/name with \n newline \xff"), "odd");
    EXPECT_EQ(ReadFile(dst + "/tree/sub/deep"), "deep");
    EXPECT_EQ(Entries(dst), (std::set<std::string>{"a.txt", "name with \n newline \xff", "tree"}));
    // The disk was checked above; this checks that the open destination window learned of the new
    // entries without being reopened.
    const std::set<std::string> shown = Paths(target->container());
    for (const char* name : {"/a.txt", "/name with \n newline \xff", "/tree"})
        EXPECT_TRUE(shown.count(dst + name)) << name;
    ASSERT_NE(RecordOf(target, dst + "/tree"), nullptr);
    EXPECT_TRUE(RecordOf(target, dst + "/tree")->isDirectory());
    // A copy leaves the sources and their records alone.
    EXPECT_EQ(ReadFile(src + "/a.txt"), "alpha");
    EXPECT_NE(RecordOf(source, src + "/tree"), nullptr);
    EXPECT_NE(infoMessage().find("to "), std::string::npos) << infoMessage();
    // No question or error is expected, so a box that did appear fails the test and brings its
    // title and text into the report.
    for (const ui::MessageBoxRequest& box : boxes) ADD_FAILURE() << box.title.toStdString() << ": " << box.text.toStdString();
    // The window's record must be back in its idle state, with no abort noted, once the request is
    // over.
    EXPECT_EQ(source->record().Operation, core::WindowOperation::None);
    EXPECT_FALSE(source->record().OperationAborted);
    // The two plain files count; "tree" is a directory and is not among them.
    EXPECT_NE(target->statusLine()->mainText().toStdString().find("2 File(s)"), std::string::npos)
        << target->statusLine()->mainText().toStdString();
}

TEST_F(FileOperationTest, MovedItemsLeaveTheSourceWindowAndTheirOwnWindowCloses)
{
    WriteFile(src + "/a.txt", "alpha");
    WriteFile(src + "/stays", "s");
    ::mkdir((src + "/tree").c_str(), 0755);
    WriteFile(src + "/tree/inner", "inner");
    startWithWindows(core::OPT_CONFIRM_REPLACE);
    // The pointer turns null by itself when the window is destroyed, so the check at the end can
    // accept either a destroyed or a merely hidden window without touching freed memory.
    QPointer<files::FileWindow> treeWindow = openFileWindow(src + "/tree");
    ASSERT_TRUE(treeWindow);
    ASSERT_TRUE(WaitUntil([&] { return core::TheProgram().service->idle(); }));
    select({"a.txt", "tree"});
    run(vdl::CMD_MOVE);

    EXPECT_EQ(Entries(src), std::set<std::string>{"stays"});
    EXPECT_EQ(ReadFile(dst + "/a.txt"), "alpha");
    EXPECT_EQ(ReadFile(dst + "/tree/inner"), "inner");
    EXPECT_EQ(Paths(source->container()).count(src + "/a.txt"), 0u);
    EXPECT_EQ(Paths(source->container()).count(src + "/tree"), 0u);
    // The file that was not selected must survive the update: only the records of moved items go,
    // not the whole listing.
    EXPECT_NE(RecordOf(source, src + "/stays"), nullptr);
    EXPECT_NE(RecordOf(target, dst + "/a.txt"), nullptr);
    EXPECT_NE(RecordOf(target, dst + "/tree"), nullptr);
    // The window showed a directory that no longer exists under that path, so it has to go. It may
    // close a little after the request, hence a wait with a short limit.
    ASSERT_TRUE(WaitUntil([&] { return !treeWindow || !treeWindow->isVisible(); }, 5000));
    // The summary line counts what the window still holds.
    EXPECT_NE(source->statusLine()->mainText().toStdString().find("1 File(s)"), std::string::npos)
        << source->statusLine()->mainText().toStdString();
}

TEST_F(FileOperationTest, DeleteGoesToTheTrashOrForGoodAsTheConfirmDialogSays)
{
    // Each file holds its own name, which later tells whose content lies in the trash.
    for (const char* name : {"one", "two", "three", "kept"}) WriteFile(src + "/" + name, name);
    startWithWindows(0);  // no Confirm dialog
    // A command that carries no item (a context menu on the empty area) says so.
    source->record().SelectionChain.clear();
    // Sent to the window directly, with its selection chain just emptied. The expected outcome is
    // one message and four untouched files.
    source->command(vdl::CMD_DELETE);
    finish();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.toStdString(), "No item(s) in current window are selected.");
    EXPECT_EQ(Entries(src).size(), 4u);

    select({"one"});
    // With all confirmations off the key deletes at once, into the trash and without a dialog.
    pressKey(Qt::Key_Delete);
    finish();
    const std::string trash = path("data/Trash/files");
    EXPECT_EQ(ReadFile(trash + "/one"), "one");
    EXPECT_FALSE(PathExists(src + "/one"));
    EXPECT_EQ(RecordOf(source, src + "/one"), nullptr);

    // With "Confirm on FILE delete" the dialog lists the items; deselecting one keeps it and
    // Force Delete bypasses the trash.
    core::TheProgram().setupStore.set(&core::SetupRecord::OptionFlags, core::OPT_CONFIRM_FILE_DELETE);
    {
    // The braces end the life of this answerer before another one for the same dialog is created
    // below.
    std::set<std::string> listed;
    DialogAnswerer confirm("5100", [&](QDialog& d) {
        auto* list = d.findChild<ui::Container*>("1052");
        ASSERT_NE(list, nullptr);
        // The names are collected in a loop of their own before anything is deselected, so the set
        // shows what the dialog listed at first.
        for (ui::ItemRecord* r : list->records()) listed.insert(r->displayText().toStdString());
        for (ui::ItemRecord* r : list->records())
            if (r->fullPath().ends_with("/kept")) list->setEmphasis(r, ui::Emphasis::Selected, false);
        d.findChild<QCheckBox*>("5101")->setChecked(true);
        Click(d, "1");
    });
    select({"two", "three", "kept"});
    pressKey(Qt::Key_Delete);
    finish();
    EXPECT_EQ(confirm.shown, 1);
    EXPECT_EQ(listed, (std::set<std::string>{"two", "three", "kept"}));  // the user sees what goes
    EXPECT_EQ(Entries(src), std::set<std::string>{"kept"});
    // "one" is from the earlier delete. Had the forced delete used the trash, "two" and "three"
    // would be here as well.
    EXPECT_EQ(Entries(trash), std::set<std::string>{"one"});  // forced: not in the trash
    EXPECT_EQ(Paths(source->container()).count(src + "/two"), 0u);
    EXPECT_NE(RecordOf(source, src + "/kept"), nullptr);
    }

    // "No" deletes nothing.
    DialogAnswerer refuse("5100", [](QDialog& d) { Click(d, "2"); });
    select({"kept"});
    pressKey(Qt::Key_Delete);
    finish();
    EXPECT_EQ(Entries(src), std::set<std::string>{"kept"});
    EXPECT_NE(RecordOf(source, src + "/kept"), nullptr);
    // Proves that the file was kept because the dialog was answered, and not because the key was
    // never handled.
    EXPECT_EQ(refuse.shown, 1);
}

// With "Confirm on SUB-DIRECTORY delete" the question names the directory in full and offers
// "Yes to All", which takes the whole tree to the trash as one entry; Esc in the question is
// Cancel, which stops the request before anything is deleted.
TEST_F(FileOperationTest, TheSubDirectoryQuestionOffersYesToAllAndEscStopsTheRequest)
{
    // mkdir makes one level at a time, so parents come before their children in the list.
    for (const char* dir : {"/tree", "/tree/a", "/tree/a/b", "/keep", "/keep/k"}) ::mkdir((src + dir).c_str(), 0755);
    // Each file holds its path below src, which the check on "/keep/k/x" relies on.
    for (const char* file : {"/tree/f", "/tree/a/b/g", "/keep/k/x"}) WriteFile(src + file, file);
    startWithWindows(core::OPT_CONFIRM_SUBDIR_DELETE);
    // Replaces the fixture's responder but goes on recording. Only a question with these four
    // buttons gets Yes to All; another box gets OK and still adds to the count. A count of one
    // therefore shows that a single answer covered "tree" and the two directories nested in it.
    ui::MessageBox::setResponder([this](const ui::MessageBoxRequest& q) {
        boxes.push_back(q);
        return q.buttons == ui::MessageBox::Buttons::YesYesToAllNoCancel ? vdl::MBID_YESTOALL : vdl::MBID_OK;
    });
    select({"tree"});
    pressKey(Qt::Key_Delete);
    finish();
    ASSERT_EQ(boxes.size(), 1u);
    std::string named = boxes[0].text.toStdString();
    // The text is broken into lines for display; with the line breaks removed the comparison does
    // not depend on where they fall.
    named.erase(std::remove(named.begin(), named.end(), '\n'), named.end());
    EXPECT_EQ(named, "Do you want to delete the sub-directory and contents of:" + src + "/tree");
    EXPECT_EQ(Entries(path("data/Trash/files")), std::set<std::string>{"tree"});
    EXPECT_EQ(RecordOf(source, src + "/tree"), nullptr);

    ui::MessageBox::setResponder(nullptr);  // a real box, and Esc in it
    // Stays false if the expected box never appears, in which case the files would be kept for the
    // wrong reason.
    bool pressed = false;
    QTimer escape;
    // The box is modal and runs its own event loop while pressKey() or finish() is still waiting,
    // so the key must come from a timer that fires inside that loop. The timer therefore has to be
    // started before the delete.
    QObject::connect(&escape, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        // Ticks before the box is up, or with another window on top, do nothing and leave the
        // timer running for the next try.
        if (!box || box->windowTitle() != "Vandrel - Confirm") return;
        // Stopped before the key is sent, so that no later tick sends a second one.
        escape.stop();
        pressed = true;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &key);
    });
    escape.start(5);
    select({"keep"});
    pressKey(Qt::Key_Delete);
    finish();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(ReadFile(src + "/keep/k/x"), "/keep/k/x");
    EXPECT_NE(RecordOf(source, src + "/keep"), nullptr);
    // Unchanged since the first half of the test: nothing of "keep" reached the trash.
    EXPECT_EQ(Entries(path("data/Trash/files")), std::set<std::string>{"tree"});
}

TEST_F(FileOperationTest, AnExistingTargetIsReplacedOnlyWhenTheOverwriteDialogSaysSo)
{
    WriteFile(src + "/report", "new");
    startWithWindows(core::OPT_CONFIRM_REPLACE);
    // Two of the buttons leave the old file in place, and only "1" replaces it. That case is last,
    // but the order does not matter because the target is made anew each time.
    const struct {
        const char* button;
        const char* expected;
    } cases[] = {{"5887", "old"}, {"2", "old"}, {"1", "new"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ::unlink((dst + "/report").c_str());
        // The file left from the round before is read-only, so it is unlinked first and not
        // written over.
        WriteFile(dst + "/report", "old");
        ::chmod((dst + "/report").c_str(), 0444);  // OverWrite replaces a read-only file too
        std::string existing, offered;
        DialogAnswerer answer("5880", [&](QDialog& d) {
            // Both fields are read before the click, while the dialog is certain to be there.
            existing = d.findChild<QLineEdit*>("5881")->text().toStdString();
            offered = d.findChild<QLineEdit*>("5882")->text().toStdString();
            Click(d, c.button);
        });
        select({"report"});
        run(vdl::CMD_COPY);
        EXPECT_EQ(answer.shown, 1);
        // Field 5881 shows the path of the source and 5882 that of the target.
        EXPECT_EQ(existing, src + "/report");
        EXPECT_EQ(offered, dst + "/report");
        EXPECT_EQ(ReadFile(dst + "/report"), c.expected);
        EXPECT_EQ(Entries(dst), std::set<std::string>{"report"});  // no temporary file left
        EXPECT_EQ(ReadFile(src + "/report"), "new");
    }
}

// The most files done that the info bar's progress ("   20 of 6,000 files") has shown so far.
struct ReportedFiles {
    // Only ever grows while the object lives, so a test can wait for it to reach a number without
    // having to catch one particular text.
    size_t most = 0;
    QMetaObject::Connection connection;
    ReportedFiles()
    {
        // The connection is kept because the lambda writes into this object, which lives on a
        // test's stack while the info bar lives on. The destructor cuts it.
        connection = QObject::connect(shell::InfoBar::instance(), &shell::InfoBar::messageShown, [this](const QString& text) {
            // For "   1,234 of 20,000 files" the first group is "1,234", and without its comma
            // 1234. A line without a total, such as "3 files, 3.0 MB", does not match, so the
            // count stays 0 until totals are shown.
            static const QRegularExpression done(QStringLiteral("\\s([0-9][0-9,]*) of [0-9,]+ files"));
            const QRegularExpressionMatch match = done.match(text);
            if (match.hasMatch()) most = std::max(most, size_t(match.captured(1).remove(',').toULongLong()));
        });
    }
    ~ReportedFiles() { QObject::disconnect(connection); }
    // A copy would disconnect the same connection again, and the lambda would go on updating the
    // original.
    ReportedFiles(const ReportedFiles&) = delete;
    ReportedFiles& operator=(const ReportedFiles&) = delete;
};

TEST_F(FileOperationTest, EscapeStopsALongCopyBetweenFilesAndLeavesEveryCopiedFileWhole)
{
    // Enough files that the copy is still running when the key arrives.
    constexpr int kFiles = 20000;
    ::mkdir((src + "/many").c_str(), 0755);
    const std::string body(4096, 'z');
    // The number at the end makes each content unique, so a copy under the wrong name would show
    // as a difference.
    for (int i = 0; i < kFiles; ++i) WriteFile(src + "/many/f" + std::to_string(i), body + std::to_string(i));
    startWithWindows(core::OPT_CONFIRM_REPLACE);
    select({"many"});
    // Connected before the command goes out, so that no progress text is missed.
    const ReportedFiles reported;
    // run() would wait for the end of the request; here the key has to arrive in the middle.
    main->setCurrentWindow(&source->record());
    main->command(vdl::CMD_COPY);
    // Reported, not only there: copies made ahead that the walker has not taken yet go again.
    ASSERT_TRUE(WaitUntil([&] { return reported.most >= 20; }));
    // Confirms that there is still something to abort; otherwise the key would prove nothing.
    EXPECT_TRUE(core::OperationBusy.load());
    pressKey(Qt::Key_Escape);  // refused as a command while busy, except Abort
    finish();

    const std::set<std::string> copied = Entries(dst + "/many");
    std::cout << "aborted after " << copied.size() << " of " << kFiles << " files\n";
    // At least the 20 files already reported must remain, and fewer than all of them shows that
    // the copy really stopped early.
    EXPECT_GE(copied.size(), 20u);
    EXPECT_LT(copied.size(), size_t(kFiles));
    for (const std::string& name : copied) {
        ASSERT_EQ(name[0], 'f') << name;  // nothing but finished copies
        EXPECT_EQ(ReadFile(dst + "/many/" + name), ReadFile(src + "/many/" + name)) << name;
    }
    EXPECT_EQ(Entries(src + "/many").size(), size_t(kFiles));
    EXPECT_TRUE(source->record().OperationAborted);
    // The directory made at the destination shows there, and the source keeps its record.
    EXPECT_NE(RecordOf(target, dst + "/many"), nullptr);
    EXPECT_NE(RecordOf(source, src + "/many"), nullptr);
}

TEST_F(FileOperationTest, AFullDiskShowsMessage112AndLosesNothing)
{
    // One file fails and the answer decides about the rest. Yes leaves out "a" and goes on, so "b"
    // and "c" arrive; No ends the request with nothing copied.
    const struct {
        int answer;
        std::set<std::string> copied;
    } cases[] = {{vdl::MBID_YES, {"b", "c"}}, {vdl::MBID_NO, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        for (const char* name : {"a", "b", "c"}) WriteFile(src + "/" + name, std::string(100000, name[0]));
        // Only the first round starts the program, after the files exist. The second round uses
        // the same windows, so the destination and the recorded boxes are cleared by hand.
        if (!main) startWithWindows(core::OPT_CONFIRM_REPLACE);
        for (const std::string& name : Entries(dst)) ::unlink((dst + "/" + name).c_str());
        ui::MessageBox::setResponder([&](const ui::MessageBoxRequest& q) {
            boxes.push_back(q);
            return c.answer;
        });
        boxes.clear();
        select({"a", "b", "c"});
        // Armed last, just before the command, so that nothing done in preparation can use up the
        // failure.
        platform::FailFileServiceCall(1, ENOSPC);  // the first file's first call
        run(vdl::CMD_COPY);
        platform::FailFileServiceCall(0, 0);
        // One failure asks one question; the files copied after a Yes raise no more.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title.toStdString(), "Vandrel - File Error");
        EXPECT_NE(boxes[0].text.toStdString().find("Disk is either FULL or WRITE protected, file "), std::string::npos);
        EXPECT_EQ(Entries(dst), c.copied);  // and no temporary file
        for (const std::string& name : c.copied) EXPECT_EQ(ReadFile(dst + "/" + name), std::string(100000, name[0]));
        for (const char* name : {"a", "b", "c"}) EXPECT_EQ(ReadFile(src + "/" + name), std::string(100000, name[0]));
        // The window must not show a file that never arrived, even though it was selected first.
        EXPECT_EQ(RecordOf(target, dst + "/a"), nullptr);
    }
}

TEST_F(FileOperationTest, TheGuiKeepsRunningWhileABigCopyWorks)
{
    ::mkdir((src + "/big").c_str(), 0755);
    // Enough files that the copy lasts, also with its files copied on several workers.
    constexpr int kFiles = 5000;
    const std::string body(16 * 1024, 'q');
    for (int i = 0; i < kFiles; ++i) WriteFile(src + "/big/f" + std::to_string(i), body);
    startWithWindows(core::OPT_CONFIRM_REPLACE);
    select({"big"});
    QElapsedTimer clock;
    int ticks = 0;
    qint64 last = 0, longestGap = 0;
    QTimer timer;
    // The timer belongs to the GUI thread and can tick only while the event loop turns. The
    // longest time between two ticks is thus the longest time the GUI was blocked.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    main->setCurrentWindow(&source->record());
    main->command(vdl::CMD_COPY);
    ASSERT_TRUE(WaitUntil([] { return ops::FileOperationRunning(); }, 5000));
    // Started before the timer, because each tick reads it.
    clock.start();
    timer.start(5);
    ASSERT_TRUE(WaitUntil([] { return !ops::FileOperationRunning(); }, 120000));
    const qint64 took = clock.elapsed();
    timer.stop();
    finish();
    EXPECT_EQ(Entries(dst + "/big").size(), size_t(kFiles));
    // At 50 ms the quota below would be only two ticks, which says nothing about a responsive GUI.
    ASSERT_GT(took, 50) << "the copy was too quick to tell";
    // Asks for a quarter of the ticks that would fit: a copy of 1000 ms has room for 200, and 50
    // are enough. This leaves slack for a busy machine.
    EXPECT_GE(ticks, int(took / 5 / 4)) << "ticks " << ticks << " in " << took << " ms";
    std::cout << ticks << " ticks in " << took << " ms, longest gap " << longestGap << " ms\n";
    EXPECT_LT(longestGap, 250) << "the GUI stood still for " << longestGap << " ms of " << took;
}

TEST_F(FileOperationTest, TheDirectoryTreeCopiesAndDeletesItsNodes)
{
    ::mkdir((src + "/tree").c_str(), 0755);
    WriteFile(src + "/tree/inner", "inner");
    ::mkdir((src + "/photos").c_str(), 0755);
    WriteFile(src + "/photos/one", "1");
    startWithWindows(0);
    QPointer<files::FileWindow> treeWindow = openFileWindow(src + "/tree");
    auto* dirs = qobject_cast<drives::DirsWindow*>(main->dirsFrame()->widget());
    ASSERT_NE(dirs, nullptr);
    ui::Container* tree = dirs->treeContainer();
    // Goes from the top down, since the node for src exists only after its parent has been
    // expanded and listed.
    for (const std::string& directory : {path(""), src}) {
        // path("") may end in a slash while the node's path has none, so a trailing slash is cut
        // off before the lookup.
        ui::ItemRecord* node = RecordAt(tree, directory.back() == '/' ? directory.substr(0, directory.size() - 1) : directory);
        ASSERT_NE(node, nullptr) << directory;
        tree->expand(node);
        ASSERT_TRUE(WaitUntil([&] { return core::TheProgram().service->idle(); }));
        settle();
    }
    // The counterpart of select() and run() for the directory tree. The node is looked up by path
    // on each call, because an earlier command may have removed it, and the tree's window is made
    // current so that the command acts on the node.
    const auto runOnNode = [&](const std::string& nodePath, int command) {
        ui::ItemRecord* node = RecordAt(tree, nodePath);
        ASSERT_NE(node, nullptr) << nodePath;
        tree->deselectAll();
        tree->setEmphasis(node, ui::Emphasis::Selected, true);
        main->setCurrentWindow(&dirs->record());
        main->command(command);
        finish();
    };

    runOnNode(src + "/photos", vdl::CMD_COPY);
    EXPECT_EQ(ReadFile(dst + "/photos/one"), "1");
    EXPECT_NE(RecordOf(target, dst + "/photos"), nullptr);
    EXPECT_NE(RecordAt(tree, src + "/photos"), nullptr);

    runOnNode(src + "/tree", vdl::CMD_DELETE);
    // The directory went to the trash with its content, and without a question, as the program was
    // started with no confirmations.
    EXPECT_EQ(ReadFile(path("data/Trash/files/tree/inner")), "inner");
    EXPECT_FALSE(PathExists(src + "/tree"));
    EXPECT_EQ(RecordAt(tree, src + "/tree"), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !treeWindow || !treeWindow->isVisible(); }, 5000));
    // The tree goes on working after its node went: a later expansion and selection.
    ui::ItemRecord* srcNode = RecordAt(tree, src);
    ASSERT_NE(srcNode, nullptr);
    // Collapsing and expanding works through the child nodes again, so a leftover of the removed
    // one would show up here.
    tree->collapse(srcNode);
    tree->expand(srcNode);
    settle();
    EXPECT_NE(RecordAt(tree, src + "/photos"), nullptr);

    // A directory deleted from a file window leaves the tree too.
    select({"photos"});
    // The tree window was current for the commands above, so the command needs the source window
    // put back in front.
    main->setCurrentWindow(&source->record());
    main->command(vdl::CMD_DELETE);
    finish();
    EXPECT_FALSE(PathExists(src + "/photos"));
    EXPECT_EQ(RecordOf(source, src + "/photos"), nullptr);
    EXPECT_EQ(RecordAt(tree, src + "/photos"), nullptr);
}

// `count` files of a little over 4 KiB in `directory`, named f0, f1, ...
void WriteMany(const std::string& directory, int count)
{
    ::mkdir(directory.c_str(), 0755);
    // The number appended to the 4096 bytes differs per file, so f0 has 4097 bytes and f1999 has
    // 4100.
    const std::string body(4096, 'z');
    for (int i = 0; i < count; ++i) WriteFile(directory + "/f" + std::to_string(i), body + std::to_string(i));
}

QPushButton* StopButton()
{
    // Found by its object name, which is the control's number written as text. The result is
    // nullptr if the info bar has no such button.
    return shell::InfoBar::instance()->findChild<QPushButton*>(QString::number(shell::IB_STOP_BUTTON));
}

TEST(ProgressLineTest, ShowsWhatIsDoneOfTheTotalTheRateAndTheTimeLeft)
{
    constexpr uint64_t MiB = 1 << 20, GiB = uint64_t(1) << 30;
    // The figures are files and bytes done, whether totals are known, total files and bytes, and
    // seconds passed. In the third row 1 GiB in 10 s gives 102.4 MB/s, and the 3 GiB left take 30
    // s. In the row with a million files, 40,000 files a second leave 15 s for the other 600,000,
    // where the bytes alone would promise about 7 s.
    const struct {
        ops::ProgressFigures figures;
        const char* expected;
    } cases[] = {
        {{3, 3 * MiB, false, 0, 0, 2}, "COPIED a to b   3 files, 3.0 MB, 1.5 MB/s"},
        {{1, 512, false, 0, 0, 1}, "COPIED a to b   1 file, 512 bytes, 512 bytes/s"},
        {{500, GiB, true, 2000, 4 * GiB, 10}, "COPIED a to b   500 of 2,000 files, 1.0 of 4.0 GB, 102.4 MB/s, 0:30 left"},
        // Empty files (or a delete): the files tell the part done.
        {{10, 0, true, 40, 0, 5}, "COPIED a to b   10 of 40 files, 0 of 0 bytes, 0 bytes/s, 0:15 left"},
        {{0, MiB, true, 1, 10 * GiB, 1}, "COPIED a to b   0 of 1 files, 0.0 of 10.0 GB, 1.0 MB/s, 2:50:39 left"},
        // Many small files, the bigger ones first: the files left, not the bytes, tell the time.
        {{400'000, 600 * MiB, true, 1'000'000, 1000 * MiB, 10},
         "COPIED a to b   400,000 of 1,000,000 files, 600.0 of 1000.0 MB, 60.0 MB/s, 0:15 left"},
        {{40, 40 * MiB, true, 40, 40 * MiB, 4}, "COPIED a to b   40 of 40 files, 40.0 of 40.0 MB, 10.0 MB/s"},
        {{0, 0, false, 0, 0, 0}, "COPIED a to b   0 files, 0 bytes"},
        // Totals the walk outgrew are left out.
        {{5, 0, true, 0, 0, 1}, "COPIED a to b   5 files, 0 bytes, 0 bytes/s"},
    };
    // The rows also cover what is left out: no time left once everything is done, no rate when no
    // time has passed, and no totals when 5 files are done of a total of 0.
    for (const auto& c : cases) EXPECT_EQ(ops::ProgressLine("COPIED a to b", c.figures), c.expected);
    // Without a leading text the separating spaces go as well.
    EXPECT_EQ(ops::ProgressLine("", cases[0].figures), "3 files, 3.0 MB, 1.5 MB/s");

    // With a total, the total decides between "file" and "files": "1 of 50,001 files" but "0 of 1
    // file". Without one, the number done decides.
    const struct {
        ops::ProgressFigures figures;
        const char* expected;
    } stopped[] = {
        {{1, MiB, true, 50001, GiB, 1}, "Stopped after 1 of 50,001 files"},
        {{0, 0, true, 1, MiB, 1}, "Stopped after 0 of 1 file"},
        {{1234, MiB, false, 0, 0, 1}, "Stopped after 1,234 files"},
        {{1, 0, false, 0, 0, 1}, "Stopped after 1 file"},
        {{7, 0, true, 5, 0, 1}, "Stopped after 7 files"},  // outgrown totals tell nothing
    };
    for (const auto& c : stopped) EXPECT_EQ(ops::StoppedLine(c.figures), c.expected);
}

TEST_F(FileOperationTest, ProgressShowsFilesAndBytesOfTheTotalAtMostTenTimesASecond)
{
    WriteMany(src + "/many", 2000);
    startWithWindows(core::OPT_CONFIRM_REPLACE);
    select({"many"});
    std::vector<std::string> shown;
    // Collects every text the info bar shows from here on, in order, so that both their number and
    // the last one can be checked.
    QObject::connect(shell::InfoBar::instance(), &shell::InfoBar::messageShown,
                     [&](const QString& text) { shown.push_back(text.toStdString()); });
    QPushButton* stop = StopButton();
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->isHidden());
    main->setCurrentWindow(&source->record());
    main->command(vdl::CMD_COPY);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WaitUntil([] { return ops::FileOperationRunning(); }, 5000));
    // The button is offered as soon as the request runs, not only with the first progress text.
    EXPECT_FALSE(stop->isHidden());  // while the request runs
    ASSERT_TRUE(WaitUntil([] { return !ops::FileOperationRunning(); }));
    const qint64 took = clock.elapsed();
    finish();

    EXPECT_EQ(Entries(dst + "/many").size(), 2000u);
    EXPECT_TRUE(stop->isHidden());
    std::cout << shown.size() << " info-bar texts for 2000 files in " << took << " ms\n";
    // One text per 100 ms plus five for those outside that rhythm, such as the first and the last:
    // a copy of 1000 ms may show 15.
    EXPECT_LE(shown.size(), size_t(took / 100 + 5));
    // A limit that does not depend on the time taken: one text per file would make 2000.
    EXPECT_LT(shown.size(), 200u);
    ASSERT_FALSE(shown.empty());
    // The last text always shows: the last file and the whole.
    EXPECT_EQ(shown.back(), infoMessage());
    // rfind with position 0 can match only at the start, so this checks how the text begins.
    EXPECT_EQ(infoMessage().rfind("COPIED ", 0), 0u) << infoMessage();
    // The 2000 files hold 8,192,000 bytes plus 6,890 digits, together 8,198,890, which is 7.8 MB
    // at 1,048,576 bytes each.
    EXPECT_NE(infoMessage().find("   2,000 of 2,000 files, 7.8 of 7.8 MB, "), std::string::npos) << infoMessage();
}

TEST_F(FileOperationTest, EscInAnyTopLevelWindowAndTheStopButtonAbortTheRunningRequest)
{
    shell::HelpFile helpFile;
    ASSERT_TRUE(helpFile.parse("VDLHLP 1\n@panel 1\n@title Help\n<p>Some help.</p>\n"));
    shell::HelpWindow help(helpFile);
    help.show();
    const struct {
        const char* name;
        // One way of stopping per case. It is called in the middle of the copy, and the checks
        // after it are the same for all four.
        std::function<void(shell::MainWindow&)> abort;
    } cases[] = {
        {"esc", [](shell::MainWindow& window) {
             window.activateWindow();
             QTest::keyClick(&window, Qt::Key_Escape);
         }},
        {"stop", [](shell::MainWindow&) { QTest::mouseClick(StopButton(), Qt::LeftButton); }},
        {"help", [&help](shell::MainWindow&) {
             // The main window's accelerators must not hear it: the help window is active.
             help.activateWindow();
             // The key counts for this case only if the help window really is the active one, so
             // its activation is awaited and not assumed.
             ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
             QTest::keyClick(&help, Qt::Key_Escape);
         }},
        // "Stop and exit" cancels the program's jobs: the request is one of them.
        {"jobs", [](shell::MainWindow&) { core::JobList::program().cancelAll(); }},
    };
    // Enough files that the copy is still running when the key arrives, also on a busy machine
    // where the GUI thread waits while the copy goes on.
    constexpr int kFiles = 20000;
    // The directories for all cases are written before the program starts, so the first listing of
    // src has a record for each.
    for (const auto& c : cases) WriteMany(src + "/" + c.name, kFiles);
    startWithWindows(core::OPT_CONFIRM_REPLACE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = dst + "/" + c.name;
        select({c.name});
        // Made anew for each round, so that the count starts at 0 and the wait cannot be met by
        // the round before.
        const ReportedFiles reported;
        main->setCurrentWindow(&source->record());
        main->command(vdl::CMD_COPY);
        ASSERT_TRUE(WaitUntil([&] { return reported.most >= 20; }));
        c.abort(*main);
        finish();

        const std::set<std::string> copied = Entries(copy);
        std::cout << c.name << ": aborted after " << copied.size() << " of " << kFiles << " files\n";
        EXPECT_GE(copied.size(), 20u);
        EXPECT_LT(copied.size(), size_t(kFiles));
        for (const std::string& name : copied) {
            ASSERT_EQ(name[0], 'f') << name;  // nothing but finished copies
            EXPECT_EQ(ReadFile(copy + "/" + name), ReadFile(src + "/" + c.name + "/" + name)) << name;
        }
        EXPECT_TRUE(source->record().OperationAborted);
        EXPECT_TRUE(StopButton()->isHidden());
        // The info bar says it stopped and how far it got, not the last file's line, and
        // stays on its message panel to say so.
        EXPECT_TRUE(shell::InfoBar::instance()->findChild<QWidget*>("7810")->isVisible());
        // The total is optional in the pattern because the line leaves it out when it is not
        // known. The anchors rule out other text around it, such as a file's name.
        EXPECT_TRUE(QRegularExpression("^Stopped after [0-9,]+( of 20,000)? files$")
                        .match(QString::fromStdString(infoMessage())).hasMatch())
            << infoMessage();
    }
    for (const ui::MessageBoxRequest& box : boxes) ADD_FAILURE() << box.title.toStdString() << ": " << box.text.toStdString();
}

TEST_F(FileOperationTest, AbortInTheMiddleOfALargeFileLeavesNoPartialTargetAndNoTemporaryFile)
{
    {
        // The inner block closes the stream, so all 300 MiB are written before the program lists
        // and copies the file.
        std::ofstream out(src + "/large", std::ios::binary);
        std::string piece(1 << 20, '\0');
        for (int i = 0; i < 300; ++i) {
            std::fill(piece.begin(), piece.end(), char('a' + i % 26));  // real data: no holes
            out << piece;
        }
    }
    startWithWindows(core::OPT_CONFIRM_REPLACE);
    select({"large"});
    std::vector<std::string> shown;
    QObject::connect(shell::InfoBar::instance(), &shell::InfoBar::messageShown,
                     [&](const QString& text) { shown.push_back(text.toStdString()); });
    main->setCurrentWindow(&source->record());
    main->command(vdl::CMD_COPY);
    // The copy is on its way when the Stop button is clicked, in a file that has no name yet.
    ASSERT_TRUE(WaitUntil([&] { return !shown.empty(); }));
    // Entries() leaves out only "." and "..", so even a hidden temporary file would show here.
    EXPECT_EQ(Entries(dst), std::set<std::string>{});
    QTest::mouseClick(StopButton(), Qt::LeftButton);
    finish();
    // The info bar named the file while its pieces were copied (the totals may still be
    // uncounted this early).
    ASSERT_FALSE(shown.empty());
    // The text says COPYING and not COPIED because the file is still under way; for the same
    // reason the name is followed by 0 files done.
    EXPECT_EQ(shown.front().rfind("COPYING ", 0), 0u) << shown.front();
    EXPECT_NE(shown.front().find("large   0 "), std::string::npos) << shown.front();

    EXPECT_EQ(Entries(dst), std::set<std::string>{});
    EXPECT_EQ(RecordOf(target, dst + "/large"), nullptr);
    EXPECT_TRUE(source->record().OperationAborted);
    struct stat st;
    ASSERT_EQ(::stat((src + "/large").c_str(), &st), 0);
    // The source keeps its full 314,572,800 bytes.
    EXPECT_EQ(st.st_size, 300 << 20);
    // An abort is no error to report.
    for (const ui::MessageBoxRequest& box : boxes) ADD_FAILURE() << box.title.toStdString() << ": " << box.text.toStdString();
}

}  // namespace
