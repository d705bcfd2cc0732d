/*
 * Checks the help file parser, the search for a help file and the window that shows its panels.
 * The parser tests feed bytes to HelpFile directly. The search tests put VDL.HLP files into
 * temporary directories and compare the path found and the message boxes raised. The window tests
 * share a fixture that holds a HelpInstance over one good file and drive it through panels, links,
 * F1 and closing. The last test joins the shipped panel sources in memory and checks their titles,
 * bodies and links.
 */
#include "shell/Help.h"

#include "fixtures/DataFileBuilder.h"
#include "platform/DataPaths.h"
#include "platform/ScopedEnv.h"
#include "resources/VDL.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using shell::HelpFile;
using shell::HelpInstance;

namespace {

// Mixes CRLF and LF line ends, has text before the first panel, a second @title inside panel 1, a
// blank line before the next panel and ids out of ascending order. Several tests rely on exactly
// three panels: 1, 6001 and 5800.
const char* const kGoodHelp =
    "VDLHLP 1\r\n"
    "comment before the first panel\n"
    "@panel 1\n"
    "@title Vandrel\n"
    "<p>Overview, see <a href=\"panel:6001\">keys</a>.</p>\n"
    "@title not a second title\n"
    "\n"
    "@panel 6001\r\n"
    "@title Keys Help\n"
    "<p>Ctrl+B</p>\n"
    "@panel 5800\n"
    "@title Destination\n"
    "<p>Where to copy.</p>\n";

// ASSERT_TRUE leaves only this function, so a caller runs on after a failed open. The file is
// flushed and closed when it goes out of scope, so the data can be read as soon as the call
// returns.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Creates the directory, missing parents included, and returns its path without a trailing slash,
// in the encoding the file system uses. Tests add the slash themselves where they want one.
std::string Dir(const QTemporaryDir& dir, const char* sub)
{
    const QString path = dir.filePath(QString::fromLatin1(sub));
    QDir().mkpath(path);
    return QFile::encodeName(path).toStdString();
}

}  // namespace

TEST(HelpFileTest, ParsesPanelsTitlesAndBodies)
{
    HelpFile file;
    ASSERT_TRUE(file.parse(kGoodHelp));
    ASSERT_EQ(file.panels().size(), 3u);
    const auto* main = file.panel(1);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->title, "Vandrel");
    // Only the first @title names the panel; the second stays in the body as plain text. The blank
    // line before the next @panel is dropped, so the body has one inner line break and none at its
    // end.
    EXPECT_EQ(main->body,
              "<p>Overview, see <a href=\"panel:6001\">keys</a>.</p>\n@title not a second title");
    // The header line of this panel ends in CRLF, so the lookup succeeds only if the carriage
    // return is not taken as part of the id.
    ASSERT_NE(file.panel(6001), nullptr);
    EXPECT_EQ(file.panel(6001)->title, "Keys Help");
    EXPECT_EQ(file.panel(6001)->body, "<p>Ctrl+B</p>");
    EXPECT_EQ(file.panel(5800)->body, "<p>Where to copy.</p>");
    EXPECT_EQ(file.panel(2), nullptr);
}

TEST(HelpFileTest, SkipsPanelsWithoutAValidIdAndDuplicates)
{
    HelpFile file;
    // The first five headers carry no valid id: letters, a minus sign, a trailing letter, nothing,
    // and nine digits. 123456789 would fit an int, so it is the parser's own limit that refuses
    // it. The lines below a refused header go with it. Panel 9 ends without a line break and must
    // still keep its body.
    ASSERT_TRUE(file.parse("VDLHLP 1\n"
                           "@panel abc\n@title bad\nbad body\n"
                           "@panel -1\nbad\n"
                           "@panel 12x\nbad\n"
                           "@panel\nbad\n"
                           "@panel 123456789\nbad\n"
                           "@panel 7\n@title Seven\nfirst\n"
                           "@panel 7\n@title Again\nsecond\n"
                           "@panelx 8\n"
                           "@panel 9\nnine"));
    ASSERT_EQ(file.panels().size(), 2u);
    EXPECT_EQ(file.panel(7)->title, "Seven");
    // The first panel 7 stays whole: the second one neither replaces it nor adds its lines to it.
    EXPECT_EQ(file.panel(7)->body, "first");
    EXPECT_EQ(file.panel(9)->title, "");
    EXPECT_EQ(file.panel(9)->body, "nine");
}

TEST(HelpFileTest, RefusesDamagedInputWithoutCrashing)
{
    HelpFile file;
    // Fills the object with three panels first, so that the emptiness check in the loop shows a
    // refused parse dropping the earlier content too.
    ASSERT_TRUE(file.parse(kGoodHelp));
    // Four refusals: no bytes at all, another number in the header, no header, and binary data.
    // The last needs its length of 3 given, since it starts with a NUL and would otherwise be
    // taken as empty.
    for (const QByteArray& bad : {QByteArray(), QByteArray("VDLHLP 2\n@panel 1\n"),
                                  QByteArray("@panel 1\n@title x\n"), QByteArray("\0\xff\x01", 3)}) {
        EXPECT_FALSE(file.parse(bad));
        EXPECT_TRUE(file.panels().empty());
    }
    // Random bytes after a valid header give some panels or none, never a crash.
    QByteArray noise("VDLHLP 1\n");
    // The sequence is the same on each run: 13, 252, 235 and so on. As 7919 is odd, any 256
    // successive steps give every byte value once, line breaks and '@' among them.
    for (int i = 0; i < 5000; ++i) noise.append(static_cast<char>((i * 7919 + 13) % 256));
    // The leading line break ends the last line of noise, so that @panel stands at the start of a
    // line. A @title without text gives an empty title.
    noise.append("\n@panel 4\n@title\n");
    EXPECT_TRUE(file.parse(noise));
    ASSERT_NE(file.panel(4), nullptr);
    EXPECT_EQ(file.panel(4)->title, "");
}

TEST(HelpFileTest, LoadTellsMissingFromDamaged)
{
    QTemporaryDir dir;
    HelpFile file;
    EXPECT_EQ(file.load(QFile::encodeName(dir.filePath("none")).toStdString()),
              HelpFile::Status::NotFound);
    WriteFile(dir.filePath("bad"), "not a help file");
    EXPECT_EQ(file.load(QFile::encodeName(dir.filePath("bad")).toStdString()),
              HelpFile::Status::Damaged);
    WriteFile(dir.filePath("good"), kGoodHelp);
    // The same object has just refused a damaged file; a later good load must work regardless.
    EXPECT_EQ(file.load(QFile::encodeName(dir.filePath("good")).toStdString()), HelpFile::Status::Ok);
    EXPECT_NE(file.panel(6001), nullptr);

    // Only a regular file is a help file; a FIFO of that name must not hold start-up.
    const std::string fifo = QFile::encodeName(dir.filePath("fifo")).toStdString();
    // Starts with a value the check below does not accept, so NotFound can only have come from
    // load.
    HelpFile::Status status = HelpFile::Status::Ok;
    // Opening a FIFO for reading normally blocks until another process opens it for writing, so
    // load has to come back without waiting for one.
    EXPECT_TRUE(fixtures::ReturnsWithFifoAt(fifo, [&] { status = file.load(fifo); }));
    EXPECT_EQ(status, HelpFile::Status::NotFound);
    EXPECT_EQ(file.load(QFile::encodeName(dir.path()).toStdString()), HelpFile::Status::NotFound);
}

TEST(HelpInstanceTest, LooksInTheDataDirectoryThenTheSearchPath)
{
    QTemporaryDir root;
    const std::string data = Dir(root, "data");
    const std::string second = Dir(root, "second");
    const std::string third = Dir(root, "third");
    WriteFile(QString::fromStdString(third) + "/VDL.HLP", kGoodHelp);
    ui::ScopedMessageBoxResponder responder(vdl::MBID_OK);

    {
        // The first two directories exist but hold no help file, so the search goes on to the
        // third. One entry ends in a slash and the others do not; both forms must be accepted.
        HelpInstance help({data, second + "/", third});
        EXPECT_TRUE(help.available());
        EXPECT_EQ(help.path(), third + "/VDL.HLP");
    }
    // The third directory still has its file, so the path found next shows that the earlier entry
    // wins. A single panel without title or body is enough for help to be available.
    WriteFile(QString::fromStdString(data) + "/VDL.HLP", "VDLHLP 1\n@panel 1\n");
    {
        HelpInstance help({data + "/", second, third});
        EXPECT_TRUE(help.available());
        EXPECT_EQ(help.path(), data + "/VDL.HLP");
    }
    EXPECT_EQ(responder.count(), 0u);
}

// Started straight from the build directory, with no data directory or $XDG_DATA_DIRS entry
// holding the help file, the program still finds the one built beside it.
TEST(HelpInstanceTest, FindsTheHelpFileBesideTheProgram)
{
    QTemporaryDir root;
    ScopedEnv env;
    // Points the system data directories at an empty one, so that a help file installed on the
    // machine cannot be found first.
    env.set("XDG_DATA_DIRS", Dir(root, "nothing").c_str());
    ui::ScopedMessageBoxResponder responder(vdl::MBID_OK);
    HelpInstance help(platform::HelpSearchPath(platform::DataPathsFromValue(Dir(root, "data") + "/")));
    EXPECT_TRUE(help.available());
    // VDL_BUILD_DIR must be a quoted string set by the build, as it is joined to the next literal
    // at compile time.
    EXPECT_EQ(help.path(), VDL_BUILD_DIR "/share/vandrel/VDL.HLP");
    EXPECT_EQ(responder.count(), 0u);
}

TEST(HelpInstanceTest, ReportsMissingAndDamagedHelp)
{
    QTemporaryDir root;
    const std::string data = Dir(root, "data");
    const std::string other = Dir(root, "other");
    ui::ScopedMessageBoxResponder responder(vdl::MBID_OK);
    {
        HelpInstance help({data, other});
        EXPECT_FALSE(help.available());
        // Without a help file the request is refused and no window is made for it.
        EXPECT_FALSE(help.showPanel(1));
        EXPECT_EQ(help.window(), nullptr);
    }
    // A damaged file ends the search: help is terminated, not looked for elsewhere.
    WriteFile(QString::fromStdString(data) + "/VDL.HLP", "garbage");
    WriteFile(QString::fromStdString(other) + "/VDL.HLP", kGoodHelp);
    {
        HelpInstance help({data, other});
        EXPECT_FALSE(help.available());
    }
    {
        // An empty search list counts as a missing file, not as a damaged one.
        HelpInstance help({});
        EXPECT_FALSE(help.available());
    }
    const auto requests = responder.requests();
    // Three instances, three boxes: the refused showPanel(1) on the first instance raised no
    // second one. The assertion also guards the indexing below.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].text, "Help Not Available");
    EXPECT_EQ(requests[1].text, "Help Terminated Due to Error");
    EXPECT_EQ(requests[2].text, "Help Not Available");
    for (const auto& r : requests) {
        EXPECT_EQ(r.title, "Vandrel - Help Creation Error");
        EXPECT_EQ(r.buttons, ui::MessageBox::Buttons::Ok);
        EXPECT_EQ(r.icon, ui::MessageBox::Icon::None);
    }
}

// Gives each test a HelpInstance over a fresh copy of the good file. A fatal failure in SetUp
// keeps the test body from running, so the tests use help_ without checking it.
class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        WriteFile(dir_.filePath("VDL.HLP"), kGoodHelp);
        help_ = std::make_unique<HelpInstance>(
            std::vector<std::string>{QFile::encodeName(dir_.path()).toStdString()});
        ASSERT_TRUE(help_->available());
    }
    // Declared before help_ and therefore destroyed after it, so the directory exists for as long
    // as the instance does.
    QTemporaryDir dir_;
    std::unique_ptr<HelpInstance> help_;
};

TEST_F(HelpWindowTest, ShowsPanelsAndFollowsLinks)
{
    EXPECT_FALSE(help_->showPanel(4242));
    ASSERT_TRUE(help_->showPanel(1));
    shell::HelpWindow* window = help_->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowTitle(), "Vandrel - Vandrel");
    EXPECT_TRUE(window->toPlainText().contains("Overview, see keys."));

    // Emitting the signal stands for a click on the link. The jump must enter the window's
    // history, or backward() below would have no panel 1 to return to.
    emit window->anchorClicked(QUrl("panel:6001"));
    EXPECT_EQ(window->currentPanel(), 6001);
    EXPECT_EQ(window->windowTitle(), "Vandrel - Keys Help");
    EXPECT_TRUE(window->toPlainText().contains("Ctrl+B"));
    window->backward();
    EXPECT_EQ(window->currentPanel(), 1);

    ASSERT_TRUE(help_->showIndex());
    // Panel 1 neither names nor links to panel 5800, so this text can only come from the index.
    EXPECT_TRUE(window->toPlainText().contains("Destination"));
    EXPECT_TRUE(window->toHtml().contains("panel:5800"));
}

TEST_F(HelpWindowTest, AnOpenHelpWindowDoesNotOutliveTheMainWindow)
{
    QWidget mainWindow;
    mainWindow.show();
    ASSERT_TRUE(help_->showPanel(1));
    ASSERT_TRUE(help_->window()->isVisible());
    // The event loop ends when the main window closes; the guard ends it otherwise.
    QTimer guard;
    guard.setSingleShot(true);
    // exec() returns 0 after an ordinary quit and 1 when the guard fires, which is how the check
    // tells the two apart.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(3000);
    // Queued, so the close happens once exec() is running.
    QTimer::singleShot(0, &mainWindow, &QWidget::close);
    EXPECT_EQ(QApplication::exec(), 0) << "the help window kept the program running";
}

TEST_F(HelpWindowTest, F1ShowsThePanelOfTheFocusedWindowOrItsNearestParent)
{
    QWidget mainWindow;
    help_->install(&mainWindow);
    // Declared after mainWindow, so it is destroyed first and detaches itself; in the other order
    // the parent would delete an object that lives on the stack.
    QDialog dialog(&mainWindow);
    dialog.setObjectName("5800");
    auto* field = new QLineEdit(&dialog);
    field->setObjectName("5402");  // a control without a panel of its own
    dialog.show();
    field->setFocus();

    // The lookup starts at the field, finds no panel 5402 in the file, and goes up to the dialog,
    // whose object name gives 5800.
    QTest::keyClick(field, Qt::Key_F1);
    ASSERT_NE(help_->window(), nullptr);
    EXPECT_TRUE(help_->window()->isVisible());
    EXPECT_EQ(help_->window()->currentPanel(), 5800);

    // A message box's help id, and the main window's overview as the last resort.
    QWidget box(&mainWindow, Qt::Dialog);
    box.setProperty("helpPanel", 6001);
    EXPECT_EQ(help_->panelFor(&box), 6001);
    QWidget plain(&mainWindow);
    EXPECT_EQ(help_->panelFor(&plain), shell::HELP_MAIN_PANEL);
    // Has no id and no parent leading to the installed main window, so not even the main panel
    // applies.
    QWidget orphan;
    EXPECT_EQ(help_->panelFor(&orphan), -1);
}

TEST_F(HelpWindowTest, OpensOverTheMainWindowWhollyOnTheScreen)
{
    QWidget mainWindow;
    help_->install(&mainWindow);
    // A small main window in the screen's lower right corner: the help window centred over it
    // would hang off two edges.
    const QRect screen = QApplication::primaryScreen()->geometry();
    // QRect::right() is the last column inside the rectangle. On a screen 1920 wide and starting
    // at 0 it is 1919, so the window covers columns 1719 to 1918, just short of the edge.
    mainWindow.setGeometry(screen.right() - 200, screen.bottom() - 120, 200, 120);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    ASSERT_TRUE(help_->showPanel(1));
    const QRect help = help_->window()->frameGeometry();
    EXPECT_TRUE(screen.contains(help)) << help.x() << "," << help.y() << " " << help.width() << "x" << help.height();
    // The help window may be moved onto the screen only so far that it still covers the main
    // window's centre.
    EXPECT_TRUE(help.contains(mainWindow.frameGeometry().center()));
}

TEST(HelpSourcesTest, ShippedPanelsExistAndTheirLinksResolve)
{
    // The same joining as the build: header line, then the panel sources in name order.
    QDir sources(QStringLiteral(VDL_SOURCE_DIR "/src/resources/help"));
    QByteArray text("VDLHLP 1\n");
    for (const QString& name : sources.entryList({"*.panel"}, QDir::Files, QDir::Name)) {
        QFile file(sources.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        // The added line break keeps a source that lacks a final one from running into the next
        // file's @panel line.
        text += file.readAll() + "\n";
    }
    HelpFile help;
    ASSERT_TRUE(help.parse(text));
    for (int id : {0, 1, 3518, 5700, 6001, 6800, 6801, 6802, 6803, 6804, 6805, 6806, 6807, 6808,
                   2002, 2309, 3508, 3509, 334, 2330, 2300, 9003, 9004, 5860, 7790, 7810, 8010,
                   5100, 5500, 5600, 5800, 5880, 5890}) {
        SCOPED_TRACE(id);
        const auto* panel = help.panel(id);
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->title.isEmpty());
        EXPECT_FALSE(panel->body.trimmed().isEmpty());
    }
    const QRegularExpression link(QStringLiteral("href=\"panel:(\\d+)\""));
    for (const auto& [id, panel] : help.panels()) {
        for (auto it = link.globalMatch(panel.body); it.hasNext();) {
            // The pattern captures digits only, so each match gives the id to look up in the same
            // joined file.
            const int target = it.next().captured(1).toInt();
            EXPECT_NE(help.panel(target), nullptr) << "panel " << id << " links to " << target;
        }
    }
    // The menus open with the right mouse button on this system, not with "button 2".
    for (const auto& [id, panel] : help.panels())
        EXPECT_FALSE(panel.body.contains(QLatin1String("Button 2"), Qt::CaseInsensitive)) << id;
    // Panel 6001 is in the id list above, where a missing panel ends the test, so the pointer
    // needs no check here.
    for (const char* key : {"Ctrl+B", "Ctrl+/", "Ctrl+\\", "Alt+F12", "F12"})
        EXPECT_TRUE(help.panel(6001)->body.contains(QLatin1String(key))) << key;
}
