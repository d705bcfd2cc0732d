// The file viewer on real files, with the program brought up offscreen: View File from a file
// window, the Window submenu, search, settings and the saved place.
#include "viewer/TextView.h"
#include "viewer/ViewerWindow.h"
#include "fixtures/FileContents.h"
#include "fixtures/ModalDialog.h"
#include "fixtures/ProgramFixture.h"
#include "fixtures/SlowDirectories.h"
#include "core/Program.h"
#include "resources/VDL.h"
#include "resources/CommandIds.h"
#include "shell/Help.h"
#include "shell/OperationMessages.h"
#include "ui/Container.h"
#include "ui/MenuBuilder.h"
#include "ui/PmGeometry.h"
#include "ui/SetupColors.h"
#include "ui/WindowText.h"

#include <QElapsedTimer>
#include <QAction>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using core::TheProgram;
using viewer::ViewerWindow;

namespace {

class ViewerFixture : public fixtures::ProgramFixture {
protected:
    // Files `names` in a directory of their own, each of a size of its own (its index + 1
    // bytes beyond the text) so that the file shown can be told by its size.
    void makeFiles(const std::vector<std::string>& names, const std::string& text = "text\n")
    {
        dir = path("files dir");
        QDir().mkpath(QString::fromStdString(dir));
        for (size_t i = 0; i < names.size(); ++i) fixtures::WriteFile(dir + "/" + names[i], text + std::string(i + 1, '.'));
    }
    // View File given to the main window with `names` selected in a file window of `dir`.
    ViewerWindow* view(const std::vector<std::string>& names)
    {
        if (!files) files = openFileWindow(dir);
        EXPECT_NE(files, nullptr);
        if (!files) return nullptr;
        files->container()->deselectAll();
        for (ui::ItemRecord* r : files->container()->records())
            for (const std::string& name : names)
                if (r->FileName == name) files->container()->setEmphasis(r, ui::Emphasis::Selected, true);
        const size_t before = viewer::OpenViewers().size();
        main->setCurrentWindow(&files->record());
        main->command(vdl::CMD_VIEW_FILE);
        settle();
        const auto viewers = viewer::OpenViewers();
        return viewers.size() > before ? viewers.front() : nullptr;
    }
    static std::vector<std::string> WindowEntries(ViewerWindow* v)
    {
        std::vector<std::string> texts;
        for (QAction* a : v->windowMenu()->actions()) texts.push_back(a->text().toStdString() + (a->isChecked() ? " *" : ""));
        return texts;
    }
    static void choose(ViewerWindow* v, size_t n)
    {
        v->windowMenu()->actions().at(static_cast<qsizetype>(n))->trigger();
        settle();
    }
    static bool findNextEnabled(ViewerWindow* v) { return ui::FindAction(v, vdl::CMD_VIEWER_FIND_NEXT)->isEnabled(); }

    // Runs the Search dialog with `text`; returns whether it closed with a match. A dialog
    // that stays open (no match) is cancelled.
    bool search(ViewerWindow* v, const QString& text, bool caseSensitive, QString* shownText = nullptr,
                bool* shownCase = nullptr)
    {
        bool accepted = false;
        fixtures::WhenShown([&](QDialog& d) {
            auto* entry = fixtures::Control<QLineEdit>(d, "5402");
            auto* box = fixtures::Control<QCheckBox>(d, "2049");
            if (shownText) *shownText = entry->text();
            if (shownCase) *shownCase = box->isChecked();
            entry->setText(text);
            box->setChecked(caseSensitive);
            fixtures::Control<QPushButton>(d, "1")->click();
            QPointer<QDialog> open(&d);
            QTimer::singleShot(300, [open] { if (open) open->reject(); });
        });
        QObject::connect(v->textView(), &viewer::TextView::searchFinished, v, [&](bool found) { accepted = found; },
                         Qt::SingleShotConnection);
        v->command(vdl::CMD_VIEWER_SEARCH);
        settle();
        return accepted;
    }
    // Find Next searches on a worker: wait for its answer.
    static void findNext(ViewerWindow* v)
    {
        v->command(vdl::CMD_VIEWER_FIND_NEXT);
        QElapsedTimer waited;
        waited.start();
        while (v->textView()->isSearching() && waited.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        settle();
    }
    size_t notFoundBoxes() const
    {
        return std::count_if(boxes.begin(), boxes.end(), [](const ui::MessageBoxRequest& b) {
            return b.text == "Search item not found" && b.title == "Vandrel - Search Error";
        });
    }

    void SetUp() override
    {
        ProgramFixture::SetUp();
        main = &start();
    }

    shell::MainWindow* main = nullptr;
    files::FileWindow* files = nullptr;
    std::string dir;
};

TEST_F(ViewerFixture, ViewsTheFirstSelectedFileAndSwitchesThroughTheWindowMenu)
{
    makeFiles({"one", "two", "three"});
    ViewerWindow* v = view({"one", "two", "three"});
    ASSERT_NE(v, nullptr);
    const std::string one = dir + "/one", two = dir + "/two", three = dir + "/three";
    // Container order (by name): one, three, two.
    EXPECT_EQ(WindowEntries(v), (std::vector<std::string>{"1." + one + " *", "2." + three, "3." + two}));
    EXPECT_EQ(v->windowTitle().toStdString(), "View - " + one);
    EXPECT_EQ(v->textView()->path(), one);
    EXPECT_EQ(v->textView()->fileSize(), 6u);
    ASSERT_NE(TheProgram().windows.head(), nullptr);
    EXPECT_EQ(TheProgram().windows.head()->name, "View - " + one);
    EXPECT_EQ(TheProgram().windows.head()->record->WindowKind, vdl::WK_VIEWER);

    choose(v, 2);
    EXPECT_EQ(v->windowTitle().toStdString(), "View - " + two);
    EXPECT_EQ(v->textView()->fileSize(), 7u);
    EXPECT_EQ(WindowEntries(v), (std::vector<std::string>{"1." + one, "2." + three, "3." + two + " *"}));
    choose(v, 1);
    EXPECT_EQ(v->textView()->path(), three);
    EXPECT_EQ(v->textView()->fileSize(), 8u);

    // Closing removes the viewer's entry; the file window it came from is current again.
    v->close();
    settle();
    EXPECT_TRUE(viewer::OpenViewers().empty());
    EXPECT_EQ(TheProgram().windows.head()->record, &files->record());
    EXPECT_EQ(main->currentWindow(), &files->record());
}

// Names with blanks, '&', a line break or bytes that are not UTF-8 are loaded by their own
// bytes and shown decoded.
TEST_F(ViewerFixture, OddNamesAreViewedByTheirBytes)
{
    const std::vector<std::string> names{"a & b", std::string("caf\xe9"), "line\nbreak"};
    makeFiles(names);
    ViewerWindow* v = view(names);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->windowMenu()->actions().size(), 3);
    std::set<std::string> seen;
    for (size_t n = 0; n < 3; ++n) {
        choose(v, n);
        const std::string shown = v->textView()->path();
        ASSERT_EQ(shown.rfind(dir + "/", 0), 0u) << shown;
        const auto name = std::find(names.begin(), names.end(), shown.substr(dir.size() + 1));
        ASSERT_NE(name, names.end()) << shown;
        EXPECT_EQ(v->textView()->fileSize(), 6u + static_cast<size_t>(name - names.begin()));  // that file's bytes
        EXPECT_EQ(v->windowTitle(), ui::ShownName("View - " + shown));
        seen.insert(*name);
    }
    EXPECT_EQ(seen.size(), 3u);
}

// The file window's own menu, the main window with the file window current and with the
// Drives and Directory window current (the file window activated last gives the files).
TEST_F(ViewerFixture, ViewFileComesFromTheFileWindowAndTheMainWindow)
{
    makeFiles({"a", "b"});
    ASSERT_NE(view({"b"}), nullptr);
    EXPECT_EQ(viewer::OpenViewers().front()->textView()->path(), dir + "/b");

    ui::ItemRecord* a = nullptr;
    for (ui::ItemRecord* r : files->container()->records())
        if (r->FileName == "a") a = r;
    ASSERT_NE(a, nullptr);
    files->record().SelectionChain = {a};
    files->command(vdl::CMD_VIEW_FILE);
    settle();
    ASSERT_EQ(viewer::OpenViewers().size(), 2u);
    EXPECT_EQ(viewer::OpenViewers().front()->textView()->path(), dir + "/a");

    core::WindowRecord* tree = TheProgram().windows.oldest()->record;
    ASSERT_EQ(tree->WindowKind, vdl::WK_TREE);
    main->setCurrentWindow(tree);
    main->command(vdl::CMD_VIEW_FILE);  // "b" is still selected in the file window
    settle();
    ASSERT_EQ(viewer::OpenViewers().size(), 3u);
    EXPECT_EQ(viewer::OpenViewers().front()->textView()->path(), dir + "/b");
}

// A viewer takes no commands of the main window: closing one whose older neighbour is another
// viewer leaves the file window current, and View File still works.
TEST_F(ViewerFixture, ClosingAViewerNeverMakesAViewerTheCurrentWindow)
{
    makeFiles({"a"});
    ViewerWindow* older = view({"a"});
    ViewerWindow* newer = view({"a"});
    ASSERT_TRUE(older && newer);
    // The window list holds the viewers, newest first; the main window's Window menu brings
    // one up.
    EXPECT_EQ(TheProgram().windows.nodeAt(1)->record, &older->record());
    main->activateWindow();
    settle();
    main->activateWindowEntry(1);
    settle();
    EXPECT_EQ(QApplication::activeWindow(), older);
    newer->close();
    settle();
    EXPECT_EQ(main->currentWindow(), &files->record());
    EXPECT_NE(view({"a"}), nullptr);
}

TEST_F(ViewerFixture, TheEleventhLoadsAndEntriesAfterTheTwentiethDoNothing)
{
    std::vector<std::string> names;
    for (int i = 1; i <= 22; ++i) names.push_back(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')).toStdString());
    makeFiles(names);
    ViewerWindow* v = view(names);
    ASSERT_NE(v, nullptr);
    const std::vector<std::string> entries = WindowEntries(v);
    ASSERT_EQ(entries.size(), 22u);
    EXPECT_EQ(entries[10], "11." + dir + "/f11");
    EXPECT_EQ(entries[21], "22." + dir + "/f22");

    choose(v, 10);
    EXPECT_EQ(v->textView()->path(), dir + "/f11");
    EXPECT_EQ(v->textView()->fileSize(), 5u + 11u);
    choose(v, 19);
    EXPECT_EQ(v->textView()->path(), dir + "/f20");
    choose(v, 20);  // the 21st
    EXPECT_EQ(v->textView()->path(), dir + "/f20");
    EXPECT_EQ(WindowEntries(v)[19], "20." + dir + "/f20 *");
    EXPECT_EQ(WindowEntries(v)[20], "21." + dir + "/f21");
}

TEST_F(ViewerFixture, SearchIsCaseBlindOrNotAndFindNextFollowsASuccess)
{
    makeFiles({"a"}, "one ABC two abc three\n");
    ViewerWindow* v = view({"a"});
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(findNextEnabled(v));
    findNext(v);  // Ctrl+N does nothing yet
    EXPECT_EQ(notFoundBoxes(), 0u);

    EXPECT_FALSE(search(v, "Abc", true));
    EXPECT_EQ(notFoundBoxes(), 1u);
    EXPECT_FALSE(findNextEnabled(v));

    EXPECT_TRUE(search(v, "abc", false));
    EXPECT_EQ(v->textView()->selectedText(), "ABC");
    EXPECT_TRUE(findNextEnabled(v));
    findNext(v);
    EXPECT_EQ(v->textView()->selectedText(), "abc");
    EXPECT_EQ(notFoundBoxes(), 1u);
    findNext(v);  // no third one
    EXPECT_EQ(notFoundBoxes(), 2u);
    // OK searches the whole text from its beginning, wherever the cursor is.
    EXPECT_TRUE(search(v, "abc", false));
    EXPECT_EQ(v->textView()->selectedText(), "ABC");
    EXPECT_EQ(notFoundBoxes(), 2u);

    // The last search is every viewer's: a second viewer's dialog offers it.
    ViewerWindow* second = view({"a"});
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(findNextEnabled(second));
    QString offered;
    bool offeredCase = true;
    EXPECT_TRUE(search(second, "ABC", true, &offered, &offeredCase));
    EXPECT_EQ(offered, "abc");
    EXPECT_FALSE(offeredCase);
    EXPECT_EQ(second->textView()->selectedText(), "ABC");
}

TEST_F(ViewerFixture, AFileThatCannotBeOpenedIsReportedWithoutAWindow)
{
    makeFiles({"present"});
    // A socket cannot be opened for reading, not even by root.
    const std::string socketPath = dir + "/sock";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const size_t listed = TheProgram().windows.size();
    const size_t shown = boxes.size();

    EXPECT_EQ(ViewerWindow::open({socketPath}), nullptr);
    ::close(fd);
    settle();
    ASSERT_EQ(boxes.size(), shown + 1);
    EXPECT_EQ(boxes.back().text.left(35).toStdString(), "I/O error during file operation on ");
    EXPECT_TRUE(viewer::OpenViewers().empty());
    EXPECT_EQ(TheProgram().windows.size(), listed);

    // A file that is gone shows an empty viewer instead.
    ViewerWindow* empty = ViewerWindow::open({dir + "/gone"});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->textView()->fileSize(), 0u);
    EXPECT_EQ(boxes.size(), shown + 1);
}

// Whether the image holds a pixel of exactly this colour.
bool Shows(const QImage& image, const QColor& color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == color.rgb()) return true;
    return false;
}

TEST_F(ViewerFixture, SettingsChangeEveryViewerAndSurviveARestart)
{
    makeFiles({"a"}, "MMMM WWWW\n");
    ViewerWindow* other = view({"a"});
    ViewerWindow* v = view({"a"});
    ASSERT_TRUE(other && v);
    const QColor foreground(10, 120, 30), background(250, 240, 5);
    const QString family = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    QString fontField;
    fixtures::WhenShown([&](QDialog& d) {
        auto* tabs = fixtures::Control<QTabWidget>(d, "7851");
        ASSERT_EQ(tabs->count(), 3);
        // The page opens on the background colour.
        EXPECT_TRUE(fixtures::Control<QRadioButton>(d, "7895")->isChecked());
        EXPECT_EQ(fixtures::Control<QSpinBox>(d, "7891")->value(), 201);
        for (auto [radio, color] : {std::pair{"7896", foreground}, std::pair{"7895", background}}) {
            fixtures::Control<QRadioButton>(d, radio)->click();
            fixtures::Control<QSpinBox>(d, "7891")->setValue(color.red());
            fixtures::Control<QSpinBox>(d, "7892")->setValue(color.green());
            fixtures::Control<QSpinBox>(d, "7893")->setValue(color.blue());
            fixtures::Control<QPushButton>(d, "1")->click();
        }
        // "Change..." opens the font dialog over the notebook.
        QTimer::singleShot(0, [&d, &fontField, family] {
            QTimer::singleShot(100, [&d, &fontField, family] {
                auto* fonts = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(fonts, nullptr);
                QFont chosen(family);
                chosen.setPointSize(23);
                fonts->setCurrentFont(chosen);
                fonts->accept();
                QTimer::singleShot(0, [&d, &fontField] {
                    fontField = fixtures::Control<QLineEdit>(d, "7906")->text();
                    d.reject();
                });
            });
            fixtures::Control<QPushButton>(d, "7916")->click();
        });
    });
    v->command(vdl::CMD_SETTINGS);
    settle();
    EXPECT_EQ(fontField, QStringLiteral("23.") + family);
    const core::SetupRecord& setup = TheProgram().setup;
    EXPECT_EQ(ui::ToQColor(setup.ViewerForeground), foreground);
    EXPECT_EQ(ui::ToQColor(setup.ViewerBackground), background);
    EXPECT_EQ(setup.ViewerFont.pointSize(), 23 << 16);
    for (ViewerWindow* open : {v, other}) {
        EXPECT_EQ(open->textView()->font().pointSize(), 23);
        const QImage shown = open->textView()->grab().toImage();
        EXPECT_TRUE(Shows(shown, foreground));
        EXPECT_TRUE(Shows(shown, background));
    }

    main->command(vdl::CMD_SAVESETUP);
    settle();
    started.mainWindow.reset();
    files = nullptr;
    core::ResetProgram();
    main = &start();
    ASSERT_TRUE(TheProgram().setupFromFile);
    ViewerWindow* again = view({"a"});
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->textView()->font().pointSize(), 23);
    EXPECT_EQ(again->textView()->font().family(), family);
    const QImage reshown = again->textView()->grab().toImage();
    EXPECT_TRUE(Shows(reshown, foreground));
    EXPECT_TRUE(Shows(reshown, background));
}

TEST_F(ViewerFixture, ThePlaceIsSavedUnlessMaximized)
{
    makeFiles({"a"});
    ViewerWindow* first = view({"a"});
    ASSERT_NE(first, nullptr);
    // Without a saved place: 70 smaller than the main frame.
    EXPECT_EQ(first->size(), main->size() - QSize(70, 70));
    const QRect placed(110, 90, 420, 310);
    first->setGeometry(placed);
    settle();
    first->close();
    settle();
    const core::Swp saved = TheProgram().setup.ViewerWindowPos;
    EXPECT_NE(saved.hwnd, 0u);
    EXPECT_EQ(ui::ToQtRect(ui::RectFromSwp(saved), ui::DesktopHeight()), placed);

    ViewerWindow* second = view({"a"});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->geometry(), placed);
    second->showMaximized();
    settle();
    second->close();
    settle();
    EXPECT_EQ(TheProgram().setup.ViewerWindowPos, saved);
}

// The keys work in the text: Ctrl+F asks for a search, F3 closes the viewer.
TEST_F(ViewerFixture, KeysInTheTextSearchAndClose)
{
    makeFiles({"a"});
    QPointer<ViewerWindow> v = view({"a"});
    ASSERT_NE(v, nullptr);
    const auto focusText = [&v] {
        v->activateWindow();
        v->textView()->setFocus();
        settle();
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && v->isAncestorOf(focus));
        return focus;
    };
    QString dialogId;
    QWidget* focus = focusText();
    ASSERT_NE(focus, nullptr);
    // F1 shows the viewer's help, and in the Search dialog the dialog's.
    shell::HelpInstance help({std::string(VDL_BUILD_DIR) + "/share/vandrel"});
    ASSERT_TRUE(help.available());
    help.install(main);
    QTest::keyClick(focus, Qt::Key_F1);
    ASSERT_NE(help.window(), nullptr);
    EXPECT_EQ(help.window()->currentPanel(), vdl::MENU_VIEWER);
    int dialogPanel = -1;
    focus = focusText();
    fixtures::WhenShown([&](QDialog& d) {
        dialogId = d.objectName();
        QTest::keyClick(fixtures::Control<QLineEdit>(d, "5402"), Qt::Key_F1);
        dialogPanel = help.window()->currentPanel();
        d.reject();
    });
    QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier);
    settle();
    EXPECT_EQ(dialogId, "5980");
    EXPECT_EQ(dialogPanel, vdl::DLG_VIEWER_SEARCH);
    help.window()->close();
    focus = focusText();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_F3);
    settle();
    EXPECT_TRUE(v.isNull());
    EXPECT_TRUE(viewer::OpenViewers().empty());
}

}  // namespace

// A file on a slow or dead mount never holds up the GUI thread: the viewer opens when the file
// answers, and one that stands still for the drive time limit is reported as not ready.
TEST_F(ViewerFixture, AFileOnADeadMountDoesNotHoldUpTheProgram)
{
    makeFiles({"slow", "stuck"});
    const QString notReady = QString::fromStdString(shell::NotReadyMessage(dir + "/stuck").text);
    const auto notReadyBoxes = [&] {
        return std::count_if(boxes.begin(), boxes.end(), [&](const ui::MessageBoxRequest& b) { return b.text == notReady; });
    };
    {
        fixtures::SlowDirectories mounts(std::chrono::milliseconds(300));
        mounts.slow(dir + "/slow", std::chrono::milliseconds(150));
        mounts.stuck(dir + "/stuck");

        QElapsedTimer took;
        took.start();
        EXPECT_EQ(ViewerWindow::open({dir + "/stuck"}), nullptr);
        EXPECT_EQ(ViewerWindow::open({dir + "/slow", dir + "/stuck"}), nullptr);
        EXPECT_LT(took.elapsed(), 120);  // two waits of a few milliseconds, not the files' time
        ASSERT_TRUE(QTest::qWaitFor([] { return viewer::OpenViewers().size() == 1; }, 5000));
        ViewerWindow* v = viewer::OpenViewers().front();
        EXPECT_EQ(v->textView()->path(), dir + "/slow");
        ASSERT_TRUE(QTest::qWaitFor([&] { return notReadyBoxes() == 1; }, 5000));
        EXPECT_EQ(viewer::OpenViewers().size(), 1u);  // none for the stuck file

        // Switching to the stuck file reports it and keeps the file shown.
        v->showEntry(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return notReadyBoxes() == 2; }, 5000));
        EXPECT_EQ(v->textView()->path(), dir + "/slow");
    }
}
