// File windows on real directory trees, with the program brought up offscreen.
#include "drives/DirsWindow.h"
#include "files/DriveRecords.h"
#include "files/ContextMenu.h"
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "files/OpenFileWindow.h"
#include "files/Sorting.h"
#include "fixtures/DataFileBuilder.h"
#include "fixtures/ModalDialog.h"
#include "platform/DesktopOpener.h"
#include "fixtures/PopupMenuCloser.h"
#include "fixtures/WaitUntil.h"
#include "platform/CurrentDirectory.h"
#include "platform/Drives.h"
#include "resources/ContextMenus.h"
#include "platform/FileAttributes.h"
#include "ui/BusyPointer.h"
#include "core/DataFile.h"
#include "shell/MainWindow.h"
#include "shell/WindowArrangement.h"
#include "core/Program.h"
#include "core/OperationState.h"
#include "core/ServiceThread.h"
#include "app/Startup.h"
#include "core/TextHelpers.h"
#include "ui/Container.h"
#include "ui/DesignPixels.h"
#include "ui/FileIcons.h"
#include "ui/MessageBox.h"
#include "ui/StatusLine.h"
#include "ui/StockIcons.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QTreeView>
#include <QDialog>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTemporaryDir>
#include "fixtures/ProgramFixture.h"
#include <QTimer>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

using files::FileWindow;
using core::TheProgram;

namespace {

// Runs file windows on real directory trees and checks what they list, how they sum it up, where
// they stand and how they answer commands, keys and setup changes. A fixture test usually fills
// the tree under root, calls start() to bring up the program and then open() to get a window on a
// directory. Listings are made either at once by ListDirectory or on the service thread by
// PostListDirectory, and after the second kind a test has to wait before it looks at the records.
// Message boxes are collected in boxes, so a test can check both that one came and that none did.
// The plain tests in between check the text helpers without a program.
void WriteFile(const std::string& path, size_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << std::string(bytes, 'x');
}

// Takes the display texts in record order, so one comparison checks the sorting, the up entry and
// the slash after directory names together.
std::vector<std::string> Names(const ui::Container* c)
{
    std::vector<std::string> out;
    for (const ui::ItemRecord* r : c->records()) out.push_back(r->displayText().toStdString());
    return out;
}

using fixtures::WaitUntil;

// A shell script in place of the desktop's opener while it lives.
class ScopedOpener {
public:
    ScopedOpener(const std::string& scriptPath, const std::string& body)
    {
        // The stream is a temporary and closes at the end of this statement. That matters because
        // Linux refuses to execute a file that is still open for writing.
        std::ofstream(scriptPath) << "#!/bin/sh\n" << body << "\n";
        chmod(scriptPath.c_str(), 0755);
        previous_ = platform::SetDesktopOpenerProgram(scriptPath);
    }
    // Runs on every way out of the scope, so a failed ASSERT cannot leave the script installed for
    // the next test.
    ~ScopedOpener() { platform::SetDesktopOpenerProgram(previous_); }

private:
    std::string previous_;
};

// A file that does not exist reads as an empty string, so a caller can poll until the script has
// written something.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct FileWindowFixture : fixtures::ProgramFixture {
    std::string root;  // a tree to list

    // The tree is made before the program starts, so a test can put files into it ahead of
    // start().
    void SetUp() override
    {
        ProgramFixture::SetUp();
        root = path("tree");
        mkdir(root.c_str(), 0755);
    }
    // Hides the base class's start() so that the tests here run with logoTime at zero; it can be
    // set only once the program is up.
    shell::MainWindow& start()
    {
        shell::MainWindow& main = ProgramFixture::start();
        TheProgram().logoTime = 0;
        return main;
    }
    // Opens a directory from a bare record that has a path, the directory attribute and perhaps an
    // icon, but no node of the directory tree behind it. The result is null when the directory
    // cannot be opened, and it may be a window that was open already.
    FileWindow* open(const std::string& directory, QIcon icon = {})
    {
        ui::ItemRecord entry;
        entry.setFullPath(directory);
        entry.Attributes = ui::FileAttr::Directory;
        entry.Icon = icon;
        FileWindow* w = files::OpenFileWindow(started.mainWindow.get(), entry);
        settle();
        return w;
    }
    static QString status(FileWindow* w) { return w->statusLine()->mainText(); }
    // Looks up by the text shown, so a directory needs its slash ("sub/") and the parent is
    // "<UP_DIR>". Tests call it again after a listing instead of keeping the pointer, because a
    // listing empties the window first.
    static ui::ItemRecord* find(FileWindow* w, const QString& text)
    {
        for (ui::ItemRecord* r : w->container()->records())
            if (r->displayText() == text) return r;
        return nullptr;
    }
    // The Drives and Directory window is the oldest node; file windows come after it.
    static std::vector<std::string> windowNames()
    {
        std::vector<std::string> out;
        for (auto* node : TheProgram().windows.oldestFirst()) out.push_back(node->name);
        return out;
    }
};

}  // namespace

TEST(ListingTexts, SummariesAndPaths)
{
    using files::ListingCounts;
    EXPECT_EQ(files::ListingSummaryText({}), "0 Dir(s)  0 File(s)   0 bytes occupied");
    EXPECT_EQ(files::ListingSummaryText({3, 1234, 5'000'000'000ull}), "3 Dir(s)  1,234 File(s)   5,000,000,000 bytes occupied");
    // The flag says whether anything is selected. With it the text gains "Selected" and three
    // spaces before the byte count; without it there is a single space, whereas the listing
    // summary has three. The status checks below can tell by this spacing which of the two texts
    // was written last.
    EXPECT_EQ(files::SelectionSummaryText({1, 2, 4096}, true), "1 Dir(s)  2 File(s) Selected   4,096 bytes occupied");
    EXPECT_EQ(files::SelectionSummaryText({1, 2, 4096}, false), "1 Dir(s)  2 File(s) 4,096 bytes occupied");
    EXPECT_EQ(files::SelectionSummaryText({4, 0, 0}, false), "4 Dir(s)  0 File(s) 0 bytes occupied");
    EXPECT_EQ(files::SelectionSummaryText({4, 0, 0}, true), "4 Dir(s)  0 File(s) Selected   0 bytes occupied");

    const struct { const char* in; const char* out; } logical[] = {
        {"/a/b/..", "/a"}, {"/a//b/./c/", "/a/b/c"}, {"/..", "/"}, {"/", "/"}, {"/a/b/../../..", "/"},
        {"/x/link/..", "/x"},
    };
    // Works on the text alone and does not ask the disk, so "/x/link/.." is "/x" wherever the link
    // may point. Going above the root stays there: "/a/b/../../.." becomes "/a", then "/", then
    // "/" again.
    for (const auto& c : logical) EXPECT_EQ(files::LogicalDirectory(c.in), c.out) << c.in;
    EXPECT_EQ(files::MakeSpec("/", "*"), "/*");
    EXPECT_EQ(files::MakeSpec("/a b", "*.txt"), "/a b/*.txt");
    // The directory part keeps its closing slash, unlike WindowPath.
    EXPECT_EQ(files::SpecDirectory("/a b/*.txt"), "/a b/");

    EXPECT_EQ(files::RectBesideDirsWindow({0, 0, 243, 400}, 1000, 400), (ui::PmRect{243, 0, 757, 400}));
}

TEST_F(FileWindowFixture, ListsTreeWithCountsSortedAndNothingSelected)
{
    WriteFile(root + "/b.txt", 2000);
    WriteFile(root + "/A.txt", 10);
    WriteFile(root + "/.hidden", 7);
    mkdir((root + "/sub").c_str(), 0755);
    shell::MainWindow& main = start();

    FileWindow* w = open(root);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text.toStdString());
    // 2,000 and 10 bytes make 2,010. The 7 bytes of .hidden are missing from the sum, just as the
    // file is missing from the count and the names below.
    EXPECT_EQ(status(w), "1 Dir(s)  2 File(s)   2,010 bytes occupied");
    EXPECT_EQ(Names(w->container()), (std::vector<std::string>{"<UP_DIR>", "sub/", "A.txt", "b.txt"}));
    EXPECT_TRUE(ui::GetSelectionChain(w->container()).empty());
    ui::ItemRecord* a = find(w, "A.txt");
    EXPECT_EQ(a->fullPath(), root + "/A.txt");
    EXPECT_EQ(a->Size, 10u);
    EXPECT_GE(a->date().year, 2020);
    EXPECT_TRUE(find(w, "<UP_DIR>")->has(ui::Emphasis::ReadOnlyText));

    // Registered under its spec, after the Drives and Directory window, and current.
    EXPECT_EQ(windowNames(), (std::vector<std::string>{core::kDirectoryWindowName, root + "/*"}));
    EXPECT_EQ(main.currentWindow(), &w->record());
    EXPECT_EQ(TheProgram().fileWindowCount, 1);
    // The window's path is the bare directory, while its node in the window list carries the spec
    // with the mask.
    EXPECT_EQ(w->record().WindowPath, root);
    EXPECT_FALSE(w->frame()->windowTitle().isEmpty());
    // Placed beside the Drives and Directory window.
    EXPECT_EQ(w->frame()->geometry().x(), main.dirsFrame()->geometry().right() + 1);

    // Select All takes files only, and the summary follows the selection.
    w->command(vdl::CMD_SELECT_ALL);
    // These are file names, not display texts, so a directory would appear here without its slash.
    std::vector<std::string> selected;
    for (auto* r : ui::GetSelectionChain(w->container())) selected.push_back(r->FileName);
    EXPECT_EQ(selected, (std::vector<std::string>{"A.txt", "b.txt"}));
    EXPECT_EQ(status(w), "0 Dir(s)  2 File(s) Selected   2,010 bytes occupied");
    w->command(vdl::CMD_DESELECT_ALL);
    // With the selection gone the summary counts the whole window again, in the single-space form
    // that leaves out "Selected".
    EXPECT_EQ(status(w), "1 Dir(s)  2 File(s) 2,010 bytes occupied");

    // A user selection of the up entry does not stay; other directories may be selected.
    ui::Container* c = w->container();
    // Goes through the selection model, as a click would, and not through a command. The up entry
    // is taken out of the selection again in response, so the check has to wait for settle().
    c->selectionModel()->select(c->model()->indexOf(find(w, "<UP_DIR>")), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    c->selectionModel()->select(c->model()->indexOf(find(w, "sub/")), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    settle();
    ASSERT_EQ(ui::GetSelectionChain(c).size(), 1u);
    EXPECT_EQ(ui::GetSelectionChain(c).front()->FileName, "sub");
    EXPECT_EQ(status(w), "1 Dir(s)  0 File(s) Selected   0 bytes occupied");

    // Sort by size puts the bigger file last; descending first.
    w->command(vdl::CMD_SORT_SIZE);
    EXPECT_EQ(Names(c).back(), "b.txt");
    w->command(2040);
    // Index 2 is the first place after the up entry and sub/, which stay in front when the files
    // are reversed.
    EXPECT_EQ(Names(c)[2], "b.txt");
}

TEST_F(FileWindowFixture, EmptyMissingAndRootDirectories)
{
    const std::string empty = root + "/empty";
    mkdir(empty.c_str(), 0755);
    start();
    FileWindow* w = open(empty);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Names(w->container()), std::vector<std::string>{"<UP_DIR>"});
    EXPECT_EQ(status(w), "0 Dir(s)  0 File(s)   0 bytes occupied");
    // Nothing selected: the selection summary counts the window, without the up entry either.
    files::ShowSelectionSummary(w->container(), 1);
    // The single space shows that this text came from the selection summary and not from the
    // listing.
    EXPECT_EQ(status(w), "0 Dir(s)  0 File(s) 0 bytes occupied");

    // A directory that vanished lists as an empty window with the zero summary, no message.
    rmdir(empty.c_str());
    EXPECT_NE(files::ListDirectory(w, empty + "/*"), 0);
    // Not even the up entry is left, which tells a directory that is gone from an empty one with
    // its single record.
    EXPECT_EQ(w->container()->recordCount(), 0u);
    EXPECT_EQ(status(w), "0 Dir(s)  0 File(s)   0 bytes occupied");
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text.toStdString());

    // Opening it reports the path and opens nothing.
    EXPECT_EQ(open(empty), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Path not found.");
    EXPECT_EQ(boxes[0].title, "Vandrel - Path Error");
    EXPECT_EQ(boxes[0].icon, ui::MessageBox::Icon::Warning);
    // Still the window opened at the start; the failed open was not counted.
    EXPECT_EQ(TheProgram().fileWindowCount, 1);

    // The root has no up entry.
    FileWindow* top = open("/");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->record().WindowPath, "/");
    EXPECT_EQ(find(top, "<UP_DIR>"), nullptr);
    // No exact number is possible here, since the root directory belongs to the machine that runs
    // the test.
    EXPECT_GT(top->container()->recordCount(), 0u);
    EXPECT_EQ(windowNames().back(), "/*");
}

TEST_F(FileWindowFixture, FailingOpenerIsReportedWithItsReason)
{
    WriteFile(root + "/report.txt", 1);
    start();
    FileWindow* w = open(root);
    ASSERT_NE(w, nullptr);
    const std::string script = path("opener");
    struct Case {
        const char* name;
        std::string body;
        std::string reason;  // what the message adds; a trailing '*' matches any rest
    };
    // The reason comes from the opener's error output when there is some: the blank first line is
    // dropped and exit code 3 goes unmentioned. A silent opener is described by how it ended, with
    // its exit code or as ended abnormally, and one that cannot run by the failed start.
    const Case cases[] = {
        // Slow on purpose: Enter must not wait for the opener.
        {"error text", "sleep 1; echo >&2; echo 'opener: no method available for opening it' >&2; exit 3",
         "opener: no method available for opening it"},
        {"silent", "exit 4", script + " ended with exit code 4."},
        {"killed", "kill -9 $$", script + " ended abnormally."},
        {"missing program", "", path("no such opener") + " could not be started: *"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        ScopedOpener opener(script, c.body);
        // The guard object above has already remembered the earlier program, so this direct change
        // is undone by its destructor as well.
        if (c.body.empty()) platform::SetDesktopOpenerProgram(path("no such opener"));
        QElapsedTimer entered;
        entered.start();
        emit w->container()->enter(find(w, "report.txt"));
        // The first script sleeps for a second before it fails, so a call that waited for it would
        // take at least 1,000 milliseconds.
        EXPECT_LT(entered.elapsed(), 800);
        ASSERT_TRUE(WaitUntil([&] { return !boxes.empty(); }));
        settle();
        ASSERT_EQ(boxes.size(), 1u);
        const std::string text = boxes[0].text.toStdString();
        const std::string expected = "Error setting object data.\n\n" + c.reason;
        // The words after the colon come from the system and may differ, so the comparison ends
        // before the star. For the other cases the whole text has to match.
        if (expected.back() == '*')
            EXPECT_EQ(text.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1)) << text;
        else
            EXPECT_EQ(text, expected);
        EXPECT_EQ(boxes[0].title, "Vandrel");
        EXPECT_EQ(boxes[0].buttons, ui::MessageBox::Buttons::Cancel);
        EXPECT_EQ(boxes[0].icon, ui::MessageBox::Icon::Error);
    }
}

TEST_F(FileWindowFixture, OddNamesListOpenAndCopyExactly)
{
    // The lengths are given explicitly for the two names with bytes that are not UTF-8. Those
    // names hold the same two bytes in opposite order, so replacing bad bytes by one common mark
    // would make them look alike. The fourth name is used by its index 3 further down.
    const std::vector<std::string> names = {"with space", "quote'\"s", "new\nline", std::string("bad\xff\xfe", 5),
                                            std::string(200, 'L') + ".txt", "-dash", std::string("bad\xfe\xff", 5)};
    for (const auto& n : names) WriteFile(root + "/" + n, 1);
    // A directory nested past PATH_MAX still lists (the listing walks it one component at a time).
    std::string deep = root;
    const std::string component(200, 'd');
    int dirfd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    // Each round adds a slash and 200 letters, 201 characters, until the path is past PATH_MAX,
    // 4,096 on Linux. The full path would then be refused by the system, so each directory is made
    // and opened relative to the descriptor of the one above.
    while (deep.size() < 4300) {
        ASSERT_EQ(mkdirat(dirfd, component.c_str(), 0755), 0);
        // The next level is opened before the descriptor of its parent is closed, since the name
        // means something only relative to that parent.
        const int next = openat(dirfd, component.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(dirfd);
        dirfd = next;
        deep += "/" + component;
    }
    ::close(dirfd);

    shell::MainWindow& main = start();
    (void)main;
    FileWindow* w = open(root);
    ASSERT_NE(w, nullptr);
    for (const auto& n : names) {
        const ui::ItemRecord* r = nullptr;
        for (auto* x : w->container()->records())
            if (x->FileName == n) r = x;
        ASSERT_NE(r, nullptr) << n;
        EXPECT_EQ(r->fullPath(), root + "/" + n);
    }
    // Seven names of one byte each. The nested chain counts as one directory, because only its top
    // level lies in root.
    EXPECT_EQ(status(w), "1 Dir(s)  7 File(s)   7 bytes occupied");
    // Each name shows on one line, and names that differ only in bytes that are not UTF-8 show
    // apart, in every view; the record keeps the bytes.
    std::set<QString> shown;
    for (const ui::ItemRecord* r : w->container()->records()) {
        const QString text = w->container()->model()->data(w->container()->model()->indexOf(r), Qt::DisplayRole).toString();
        EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << r->FileName;
        // insert() reports false for a text that is there already, so two records that look the
        // same fail at this point.
        EXPECT_TRUE(shown.insert(text).second) << text.toStdString();
    }
    EXPECT_TRUE(shown.count(QStringLiteral("new\u240Aline"))) << "the newline as its symbol";
    EXPECT_TRUE(shown.count(QStringLiteral("bad\\xFF\\xFE")));

    // Enter on a file asks the desktop to open exactly that file.
    {
        const std::string asked = path("asked");
        // printf writes the argument without a line end, so the file holds exactly what the opener
        // was given.
        ScopedOpener opener(path("opener"), "printf '%s' \"$1\" > '" + asked + "'");
        ui::ItemRecord* bad = nullptr;
        for (auto* x : w->container()->records())
            if (x->FileName == names[3]) bad = x;
        emit w->container()->enter(bad);
        ASSERT_TRUE(WaitUntil([&] { return !ReadWhole(asked).empty(); }));
        // The opener receives a percent-encoded URL. Decoding it has to give back the original
        // bytes, which would be lost on a way through a Unicode string.
        EXPECT_EQ(ui::LocalPathFromUrl(QUrl::fromEncoded(QByteArray::fromStdString(ReadWhole(asked)))),
                  root + "/" + names[3]);
        EXPECT_TRUE(boxes.empty());
    }

    // Copy to Clipboard from the main window: each full path and LF, the one with a newline
    // quoted so that pasting it runs nothing, and the same files, as they are, as URLs.
    w->command(vdl::CMD_SELECT_ALL);
    // Sent to the main window and not to the file window, which has to be found there as the
    // current one.
    main.command(vdl::CMD_COPY_TO_CLIPBOARD);
    settle();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    std::string expected;
    std::vector<std::string> paths;
    for (auto* r : ui::GetSelectionChain(w->container())) {
        paths.push_back(r->fullPath());
        // The quoted form closes the quotes before the newline, writes the newline as $'\n' and
        // opens them again for the rest: '…/new'$'\n''line'. The other names, including those with
        // spaces and quotes, are copied as they are.
        expected += r->FileName == "new\nline" ? "'" + root + "/new'$'\\n''line'\n" : r->fullPath() + "\n";
    }
    EXPECT_EQ(mime->data("text/plain").toStdString(), expected);
    // Seven and not eight: Select All left out the nested directory.
    ASSERT_EQ(mime->urls().size(), 7);
    std::vector<std::string> urlPaths;
    for (const QUrl& url : mime->urls()) urlPaths.push_back(ui::LocalPathFromUrl(url));
    EXPECT_EQ(urlPaths, paths);

    // The deep directory: listed with its exact full paths.
    const std::string parent = deep.substr(0, deep.rfind('/'));
    // Even without its last component the path has at least 4,300 - 201 = 4,099 characters, so the
    // directory that is read here is itself beyond PATH_MAX. Record 0 is the up entry and record 1
    // the last level.
    EXPECT_EQ(files::ListDirectory(w, parent + "/*"), 0);
    ASSERT_EQ(w->container()->recordCount(), 2u);
    EXPECT_EQ(w->container()->records()[1]->fullPath(), deep);
}

TEST_F(FileWindowFixture, SameDirectoryActivatesAndUpEntryOpensParent)
{
    mkdir((root + "/one").c_str(), 0755);
    mkdir((root + "/two").c_str(), 0755);
    shell::MainWindow& main = start();
    FileWindow* one = open(root + "/one");
    FileWindow* two = open(root + "/two");
    ASSERT_NE(one, two);
    EXPECT_EQ(main.currentWindow(), &two->record());
    // Written after the window was listed, so the file can show up only if the window is read
    // again.
    WriteFile(root + "/one/late", 3);

    // The same directory, spelt differently, activates the first window and lists it again.
    EXPECT_EQ(open(root + "/./two/../one/"), one);
    // The odd path comes down to root/one once "." and "two/.." are removed, so it matches the
    // first window and the count stays at two.
    EXPECT_EQ(TheProgram().fileWindowCount, 2);
    EXPECT_EQ(main.currentWindow(), &one->record());
    EXPECT_EQ(main.mdiArea()->activeSubWindow(), one->frame());
    EXPECT_NE(find(one, "late"), nullptr);

    // Enter on the up entry opens the parent directory in a new window.
    emit one->container()->enter(find(one, "<UP_DIR>"));
    settle();
    ASSERT_EQ(TheProgram().fileWindowCount, 3);
    auto* parent = qobject_cast<FileWindow*>(main.currentWindow()->Client.data());
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->record().WindowPath, root);
    // Where the window activated last stands, a cascade step further for each window already
    // standing there: one, then two (opened from one), so two steps; still inside the client.
    const int step = shell::CascadeStep(main.mdiArea());
    EXPECT_EQ(two->frame()->geometry().topLeft(), one->frame()->geometry().topLeft() + QPoint(step, step));
    EXPECT_EQ(parent->frame()->geometry().topLeft(), one->frame()->geometry().topLeft() + QPoint(2 * step, 2 * step));
    const QRect client = main.mdiArea()->viewport()->rect();
    // The cascade must not push a window over the edge of the client area, so the whole frame is
    // checked and not just its corner.
    EXPECT_TRUE(client.contains(parent->frame()->geometry())) << parent->frame()->geometry().right();
}

TEST_F(FileWindowFixture, AtTheLimitTheLastActivatedWindowIsReused)
{
    for (const char* d : {"/a", "/b", "/c"}) mkdir((root + d).c_str(), 0755);
    shell::MainWindow& main = start();
    // The limit of two is set after the start and before the first window, so the third directory
    // is the first one to meet it.
    TheProgram().setupStore.set(&core::SetupRecord::MaxOpenWindows, 2);
    FileWindow* a = open(root + "/a");
    FileWindow* b = open(root + "/b");
    // Makes the older window the one activated last. With b left active, the test could not tell
    // reuse by activation from reuse of the newest window.
    main.mdiArea()->setActiveSubWindow(a->frame());
    settle();
    EXPECT_EQ(FileWindow::lastActivated(), a);

    EXPECT_EQ(open(root + "/c"), a);
    EXPECT_EQ(TheProgram().fileWindowCount, 2);
    EXPECT_EQ(a->record().WindowPath, root + "/c");
    EXPECT_EQ(a->record().ListNode->name, root + "/c/*");
    // The reused window keeps its node and with it its place in the list: the name changes from a
    // to c, still ahead of b.
    EXPECT_EQ(windowNames(), (std::vector<std::string>{core::kDirectoryWindowName, root + "/c/*", root + "/b/*"}));
    (void)b;

    // Closing a window lets a new one open again.
    b->frame()->close();
    settle();
    EXPECT_EQ(TheProgram().fileWindowCount, 1);
    FileWindow* again = open(root + "/b");
    // One window is open and two are allowed, so this directory gets a window of its own and a is
    // left alone.
    EXPECT_NE(again, a);
    EXPECT_EQ(TheProgram().fileWindowCount, 2);
}

TEST_F(FileWindowFixture, ViewsColumnsAndIconColumnRelists)
{
    WriteFile(root + "/f.txt", 1);
    start();
    FileWindow* w = open(root);
    ui::Container* c = w->container();
    const struct { int command; ui::Container::View view; } views[] = {
        {303, ui::Container::View::Text}, {307, ui::Container::View::Icon}, {317, ui::Container::View::Details}};
    // Details comes last in the table because the split bar and column checks below need that
    // view.
    for (const auto& v : views) {
        w->command(v.command);
        EXPECT_EQ(c->view(), v.view) << v.command;
    }
    // The width is 140 design pixels converted for the container's font, so it is not a fixed
    // number of screen pixels.
    EXPECT_EQ(c->splitBarPosition(), ui::DesignPixels(140, c->font()));

    const auto titles = [c] {
        std::vector<std::string> out;
        for (const auto& col : c->columns()) out.push_back(col.title.toStdString());
        return out;
    };
    // Setup default layout: name, size, date, time, attr.
    EXPECT_EQ(titles(), (std::vector<std::string>{"File Name", "Size", "Date", "Time", "Attr"}));
    // Size stands in position 2 with position 1 empty before it. Removing it leaves 1 and 2 free,
    // and the next two columns that are added take them in that order.
    w->command(351);  // remove Size
    w->command(346);  // add Time again: shown already
    EXPECT_EQ(titles(), (std::vector<std::string>{"File Name", "Date", "Time", "Attr"}));
    w->command(344);  // add Size: first empty position
    EXPECT_EQ(titles(), (std::vector<std::string>{"File Name", "Size", "Date", "Time", "Attr"}));
    // Without an icon column the records carry no icons, so adding the column has to list the
    // directory again.
    EXPECT_TRUE(find(w, "f.txt")->Icon.isNull());

    // Size went to the empty position 1, so Icon takes the one Size left.
    w->command(343);
    EXPECT_EQ(titles(), (std::vector<std::string>{"File Name", "Size", "Icon", "Date", "Time", "Attr"}));
    // Commands are ignored while the listing request is still open, so wait for it to end.
    ASSERT_TRUE(WaitUntil([&] {
        // The record is looked up on each try and may be null, since the window is empty while the
        // new listing is being read.
        auto* f = find(w, "f.txt");
        return f && !f->Icon.isNull() && core::TheProgram().service->idle();
    }));
    EXPECT_FALSE(find(w, "<UP_DIR>")->Icon.isNull());
    EXPECT_EQ(status(w), "0 Dir(s)  1 File(s)   1 bytes occupied");
    w->command(350);
    // Removing the icon column lists once more, this time without icons.
    EXPECT_TRUE(WaitUntil([&] { auto* f = find(w, "f.txt"); return f && f->Icon.isNull(); }));
}

TEST_F(FileWindowFixture, LargeDirectoryListsThroughTheServiceSorted)
{
    const size_t count = 40'000;
    // Enough entries to keep the service thread busy for a while. The files are empty, which is
    // why the summary below counts 0 bytes.
    for (size_t i = 0; i < count; ++i) {
        int fd = ::open((root + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
        ::close(fd);
    }
    start();
    FileWindow* w = open(root);
    // The GUI thread runs its events while the service thread reads and sorts, and gets the
    // listing whole: never a part of it.
    std::set<size_t> seen;
    // A timer with interval 0 fires whenever the event loop gets round to it. The ticks thus show
    // that the GUI thread kept running, and the set collects the record counts it could see
    // meanwhile.
    int ticks = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++ticks;
        seen.insert(w->container()->recordCount());
    });
    probe.start();
    bool finished = false;
    // The request's end is watched by its kind, since the service may finish others in the
    // meantime.
    QObject::connect(TheProgram().service.get(), &core::ServiceThread::requestFinished, [&](int kind) {
        finished = finished || kind == vdl::SM_LISTDIR;
    });
    ASSERT_TRUE(files::PostListDirectory(w, w->spec()));
    // A read that runs long is shown by the GUI thread after the request has ended.
    ASSERT_TRUE(WaitUntil([&] { return finished && !w->notReady(); }));
    probe.stop();
    EXPECT_EQ(w->container()->recordCount(), count + 1);
    // Two counts are legitimate: 0 while the window is emptied and 40,001 with the up entry once
    // it is full. Whatever remains in the set would be a listing seen half done.
    seen.erase(0);
    seen.erase(count + 1);
    EXPECT_TRUE(seen.empty());
    EXPECT_GE(ticks, 10);
    const auto records = w->container()->records();
    // Starts at the second record because the up entry holds the first place whatever its name.
    EXPECT_TRUE(std::is_sorted(records.begin() + 1, records.end(), [&](const ui::ItemRecord* a, const ui::ItemRecord* b) {
        return files::CompareByName(*a, *b, w->record()) < 0;
    }));
    EXPECT_EQ(status(w), QString::fromStdString("0 Dir(s)  " + core::FormatThousands(count) + " File(s)   0 bytes occupied"));
    EXPECT_EQ(w->container()->records().front()->displayText(), "<UP_DIR>");
    EXPECT_FALSE(core::SelectionStatusFrozen.load());

    // A window closed while its listing runs takes the rest of the listing with it.
    ASSERT_TRUE(files::PostListDirectory(w, w->spec()));
    w->frame()->close();
    ASSERT_TRUE(WaitUntil([&] { return core::TheProgram().service->idle(); }));
    settle();
    // The flag belongs to the program and not to a window. Left set by the window that was closed,
    // it would hold back the summaries of the others.
    EXPECT_FALSE(core::SelectionStatusFrozen.load());
}

TEST_F(FileWindowFixture, KeysDeleteEscapeAndGoToDirectory)
{
    WriteFile(root + "/victim", 1);
    mkdir((root + "/target dir").c_str(), 0755);
    shell::MainWindow& main = start();
    std::vector<int> hooked;
    // Notes the command's number, which shows when the Delete key has reached the main window as a
    // command and how often.
    TheProgram().commands.add({.id = vdl::CMD_DELETE, .kinds = {core::WK_MAIN}, .via = core::CommandVia::Main,
                               .handler = [&](core::CommandTarget& t) { hooked.push_back(t.id); }});
    FileWindow* w = open(root);
    ui::Container* c = w->container();
    c->setEmphasis(find(w, "victim"), ui::Emphasis::Selected, true);
    QWidget* view = c->currentView();

    // The release alone is sent, to the view inside the container where the focus would be; Delete
    // acts on the release and not on the press.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    settle();
    EXPECT_EQ(hooked, std::vector<int>{vdl::CMD_DELETE});

    // While renaming, Delete belongs to the edit field.
    ASSERT_TRUE(c->editRecord(find(w, "victim")));
    settle();
    QApplication::sendEvent(view, &release);
    settle();
    // Still the one from before, so the release during the rename was not turned into a command.
    EXPECT_EQ(hooked.size(), 1u);

    QKeyEvent esc(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    // Cleared first, so the abort code checked below can come only from the Escape that follows.
    w->record().OperationCode = 0;
    c->setFocus();
    // The edit field is found by its object name. It ends the rename on the press of Escape, while
    // the window's abort listens for the release, so the two are sent separately. If no field is
    // found there is nothing to cancel.
    QWidget* editor = c->findChild<QWidget*>("32762");
    if (editor) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(editor, &press);
        settle();
    }
    EXPECT_FALSE(c->isEditing());
    QApplication::sendEvent(view, &esc);
    EXPECT_EQ(w->record().OperationCode, vdl::CMD_ABORT);

    // Go to Directory opens the directory holding the first selected item, at once and without
    // asking; any dialog it put up is recorded and rejected.
    std::vector<QString> dialogs;
    // The timer keeps firing inside the event loop of a modal dialog, so an unexpected dialog is
    // noted and closed within about 10 milliseconds instead of stopping the test.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialogs.push_back(dialog->windowTitle());
            dialog->reject();
        }
    });
    guard.start(10);
    WriteFile(root + "/target dir/inner.txt", 4);
    // Nothing selected: nothing happens.
    w->command(vdl::CMD_DESELECT_ALL);
    w->command(vdl::CMD_GO_TO_DIRECTORY);
    settle();
    EXPECT_EQ(main.currentWindow(), &w->record());
    EXPECT_EQ(TheProgram().fileWindowCount, 1);
    // Records of another directory (as a search result shows them): the first selected one's
    // directory opens, listed before the command returns.
    files::ListDirectory(w, root + "/target dir/*");
    c->setEmphasis(find(w, "inner.txt"), ui::Emphasis::Selected, true);
    // The command works on this stored chain and not on what the container shows as selected, so
    // it has to be filled here.
    w->record().SelectionChain = ui::GetSelectionChain(c);  // as the item's context menu sets it
    w->command(vdl::CMD_GO_TO_DIRECTORY);
    // Looked up before any settle(), which shows that the directory was opened and listed within
    // the command itself.
    auto* opened = qobject_cast<FileWindow*>(main.currentWindow()->Client.data());
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(opened, w);
    EXPECT_EQ(opened->record().WindowPath, root + "/target dir");
    EXPECT_NE(find(opened, "inner.txt"), nullptr);
    EXPECT_EQ(status(opened), "0 Dir(s)  1 File(s)   4 bytes occupied");
    settle();
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(dialogs.empty()) << dialogs.front().toStdString();
}

namespace {

// Writes a data file with a setup and one saved file window on the given directory; the options
// decide whether the window comes back filled.
void WriteDataFile(const std::string& dataDir, const std::string& listed, uint16_t options)
{
    using namespace fixtures;
    DataFileBuilder file;
    file.setup().u16(setup_at::OptionFlags, options).u16(setup_at::FileView, 1).text(setup_at::DefaultMask, "*");
    file.setup().u32(setup_at::MaxOpenWindows, 20).u16(setup_at::SelectionMethod, 1);
    file.setup().words(setup_at::ColumnLayout, {0, 6, 2, 3, 4, 5, 6, 6, 6, 6});
    file.setup().i16(setup_at::MainWidth, 900).i16(setup_at::MainHeight, 600).i16(setup_at::MainX, 10).i16(setup_at::MainY, 10);
    // The frame position holds the height, 300, before the width, 500. In the column layout 0, 2
    // and 5 are the file name, size and attribute columns and 6 marks an empty position, so the
    // restored window has three columns. The split bar stands at 180.
    ByteImage& block = file.addBlock(vdl::FLEBOXRECORD);
    block.text(block_at::Text, listed)
        .swp(block_at::FramePos, {0, 300, 500, 20, 260, 0, 1, 0, 0})
        .u32(block_at::ContainerInfo + 20, 0x8 | 0x800)  // details with titles
        .i32(block_at::ContainerInfo + 88, 180)
        .text(block_at::FilterPattern, "*")
        .words(block_at::ColumnLayout, {0, 2, 5, 6, 6, 6, 6, 6, 6, 6});
    // On the second pass the directory is already there and the failing mkdir does no harm. The
    // path ends in a slash, so the file name can be appended directly.
    mkdir(dataDir.c_str(), 0755);
    file.writeTo(dataDir + "VDL.VDL");
}

}  // namespace

TEST_F(FileWindowFixture, RestoreFromDataFileWithAndWithoutContents)
{
    WriteFile(root + "/kept.txt", 12);
    const std::string dataDir = (home.path() + "/data/vandrel/").toStdString();
    mkdir((home.path() + "/data").toLocal8Bit().constData(), 0755);
    // The first pass restores the window with its contents, the second with its place and layout
    // but no records.
    for (const uint16_t options : {core::OPT_SAVE_WINDOWS_CONTENTS, uint16_t(0)}) {
        SCOPED_TRACE(options);
        // Written again before each start, so the second pass does not depend on what the first
        // program left in the directory.
        WriteDataFile(dataDir, root, options);
        shell::MainWindow& main = start();
        ASSERT_EQ(TheProgram().fileWindowCount, 1);
        auto* w = qobject_cast<FileWindow*>(main.currentWindow()->Client.data());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->record().WindowPath, root);
        EXPECT_EQ(w->frame()->width(), 500);
        EXPECT_EQ(w->frame()->height(), 300);
        EXPECT_EQ(w->container()->splitBarPosition(), 180);
        std::vector<std::string> titles;
        for (const auto& col : w->container()->columns()) titles.push_back(col.title.toStdString());
        EXPECT_EQ(titles, (std::vector<std::string>{"File Name", "Size", "Attr"}));
        if (options) {
            EXPECT_EQ(windowNames(), (std::vector<std::string>{core::kDirectoryWindowName, root + "/*"}));
            EXPECT_EQ(status(w), "0 Dir(s)  1 File(s)   12 bytes occupied");
        } else {
            // A window restored without contents knows its directory but has a placeholder name in
            // the window list until it is refreshed.
            EXPECT_EQ(windowNames(), (std::vector<std::string>{core::kDirectoryWindowName, core::kEmptyWindowName}));
            EXPECT_EQ(w->frame()->windowTitle(), core::kEmptyWindowName);
            EXPECT_EQ(w->container()->recordCount(), 0u);
            // Refresh lists the saved directory.
            w->command(vdl::CMD_REFRESH_FILES);
            // Two records: the up entry and kept.txt.
            EXPECT_TRUE(WaitUntil([&] { return w->container()->recordCount() == 2; }));
        }
        // The window saves itself the way it was restored.
        std::vector<core::DataFileBlock> blocks;
        // Saving has to give back what the file held: the bare directory as text, the mask in its
        // own field, and the layout with its empty positions.
        w->appendSaveBlocks(blocks);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].BlockType, vdl::FLEBOXRECORD);
        EXPECT_EQ(blocks[0].Text, root);
        EXPECT_EQ(blocks[0].FilterPattern, "*");
        EXPECT_EQ(blocks[0].ColumnLayout, (core::ColumnLayoutWords{0, 2, 5, 6, 6, 6, 6, 6, 6, 6}));
        EXPECT_EQ(blocks[0].ContainerInfo.xVertSplitbar(), 180);
        EXPECT_TRUE(blocks[0].ContainerInfo.flWindowAttr() & ui::CnrAttr::CV_DETAIL);
        // The same order as at the end of a test: first the window, then the program. The next
        // pass starts a new program in the same home.
        started.mainWindow.reset();
        core::ResetProgram();
    }
}

TEST(ContainerDateTimeTexts, FollowTheNationalOrderAndSeparators)
{
    platform::NationalSettings n;
    n.dateSeparator = "/";
    n.timeSeparator = ":";
    // The fields run day, month, year, so this is the 22nd of December; a day above 12 cannot be
    // mistaken for a month.
    const ui::ContainerDate christmas{22, 12, 2026};
    n.dateOrder = "0";
    EXPECT_EQ(files::ContainerDateText(christmas, n), "12/22/26");
    n.dateOrder = "1";
    n.dateSeparator = ".";
    // Order "1" puts the day first, and single digits are filled up to two.
    EXPECT_EQ(files::ContainerDateText({4, 3, 1994}, n), "04.03.94");
    n.dateOrder = "2";
    n.dateSeparator = "-";
    // Order "2" puts the year first. The year 2000 is cut to its last two digits and must still
    // print both zeros.
    EXPECT_EQ(files::ContainerDateText({1, 2, 2000}, n), "00-02-01");
    // Missing settings read as month-day-year with the usual separators.
    EXPECT_EQ(files::ContainerDateText(christmas, {}), "12/22/26");
    EXPECT_EQ(files::ContainerTimeText({3, 16, 2}, {}), "03:16:02");
    n.timeSeparator = ".";
    EXPECT_EQ(files::ContainerTimeText({23, 5, 59}, n), "23.05.59");
}

namespace {

// Reads the text through the model, as the views do, so it is what the user sees in the cell and
// not the raw field.
QString CellText(const ui::Container* c, const ui::ItemRecord* r, int column)
{
    return c->model()->data(c->model()->indexOf(r, column), Qt::DisplayRole).toString();
}

// The details columns of `field` show every record's text unshortened in the right pane.
void ExpectColumnFits(ui::Container* c, ui::ColumnField field)
{
    ui::DetailsPane* view = c->detailsRight();
    // Qt's item views keep the style's focus margin plus one pixel on either side of a cell's
    // text. That space is not available to the text and is taken off the column width below.
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const QFontMetrics fm(view->font());
    for (size_t i = 0; i < c->columns().size(); ++i) {
        if (c->columns()[i].field != field) continue;
        // The model's columns are numbered one higher than the list of columns, so the entry at
        // index 1 is model column 2.
        const int column = int(i) + 1;
        // The heading must fit as well; it can be wider than the values below it.
        EXPECT_GE(view->columnWidth(column), view->header()->sectionSizeHint(column)) << c->columns()[i].title.toStdString();
        for (ui::ItemRecord* r : c->records()) {
            const QString text = CellText(c, r, column);
            EXPECT_GE(view->columnWidth(column) - margin, fm.horizontalAdvance(text)) << text.toStdString();
        }
    }
}

// Sets the modification time from local clock values, so the details view is expected to show the
// same figures. struct tm counts years from 1900 and months from 0: March 2019 becomes 119 and 2.
void SetModified(const std::string& path, int year, int month, int day, int hour, int minute, int second)
{
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime work out whether summer time applies on that date; a fixed 0
    // could shift the time shown by an hour.
    t.tm_isdst = -1;
    const struct utimbuf times{mktime(&t), mktime(&t)};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

}  // namespace

TEST_F(FileWindowFixture, DetailsShowNationalDatesAndColumnsFitTheirTexts)
{
    WriteFile(root + "/old.txt", 5);
    SetModified(root + "/old.txt", 2019, 3, 4, 5, 6, 7);
    // A sparse file with a thirteen-digit size.
    const int fd = ::open((root + "/huge.img").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Extends the file to 4,400,000,000,000 bytes without writing data. Its size is the longest
    // text in the Size column, so a column with a fixed width would cut it off.
    ASSERT_EQ(ftruncate(fd, 4'400'000'000'000LL), 0);
    ::close(fd);
    start();
    // Set between the start and the first listing, so that the texts and the column widths made
    // from them use these settings from the beginning.
    TheProgram().national.dateSeparator = ".";
    TheProgram().national.timeSeparator = ":";
    TheProgram().national.dateOrder = "1";
    FileWindow* w = open(root);
    ASSERT_NE(w, nullptr);
    ui::Container* c = w->container();
    ui::ItemRecord* old = find(w, "old.txt");
    ASSERT_NE(old, nullptr);
    const auto text = [c, old](ui::ColumnField field) {
        for (size_t i = 0; i < c->columns().size(); ++i)
            if (c->columns()[i].field == field) return CellText(c, old, int(i) + 1);
        return QString();
    };
    EXPECT_EQ(text(ui::ColumnField::Date), "04.03.19");
    EXPECT_EQ(text(ui::ColumnField::Time), "05:06:07");
    for (auto field : {ui::ColumnField::Size, ui::ColumnField::Date, ui::ColumnField::Time}) ExpectColumnFits(c, field);

    // Rebuilt columns fit again; so do they after a round through another view.
    w->command(351);
    w->command(344);
    // Text view and back to details, after Size was taken out and put back. Widths kept from the
    // first build would no longer belong to the columns in their new places.
    w->command(303);
    w->command(317);
    settle();
    for (auto field : {ui::ColumnField::Size, ui::ColumnField::Date, ui::ColumnField::Time}) ExpectColumnFits(c, field);
}

TEST_F(FileWindowFixture, MainWindowFontAndColoursReachTheFileWindow)
{
    WriteFile(root + "/f.txt", 1);
    shell::MainWindow& main = start();
    FileWindow* w = open(root);
    ASSERT_NE(w, nullptr);
    ui::Container* c = w->container();
    const core::SetupRecord& setup = TheProgram().setup;
    EXPECT_EQ(c->palette().color(QPalette::Base),
              QColor(setup.FileBackground.red, setup.FileBackground.green, setup.FileBackground.blue));
    EXPECT_EQ(w->statusLine()->background(),
              QColor(setup.StatusBackground.red, setup.StatusBackground.green, setup.StatusBackground.blue));

    QFont big = main.font();
    // Fourteen points more than the container has now, large enough that columns left at their old
    // widths would cut off their texts.
    big.setPointSize(c->font().pointSize() + 14);
    main.setFont(big);
    settle();
    EXPECT_EQ(c->font().pointSize(), big.pointSize());
    // The right pane is a widget of its own and is checked separately, since the cells and the
    // column widths are measured with its font.
    EXPECT_EQ(c->detailsRight()->font().pointSize(), big.pointSize());
    for (auto field : {ui::ColumnField::Size, ui::ColumnField::Date, ui::ColumnField::Time}) ExpectColumnFits(c, field);

    QPalette p = main.palette();
    // The main window's Window colour becomes the Base colour of the container and the background
    // of the status line.
    p.setColor(QPalette::Window, QColor(10, 20, 30));
    main.setPalette(p);
    settle();
    EXPECT_EQ(c->palette().color(QPalette::Base), QColor(10, 20, 30));
    EXPECT_EQ(w->statusLine()->background(), QColor(10, 20, 30));
    p.setColor(QPalette::WindowText, QColor(200, 100, 50));
    main.setPalette(p);
    settle();
    EXPECT_EQ(c->palette().color(QPalette::Text), QColor(200, 100, 50));
    // Changing the text colour must not bring back the background from the setup.
    EXPECT_EQ(c->palette().color(QPalette::Base), QColor(10, 20, 30));
}

// Colours and the font changed in the setup (as a settings page changes them) reach the open
// windows with no other call.
TEST_F(FileWindowFixture, OpenWindowsFollowTheSetupsColoursAndFont)
{
    WriteFile(root + "/f.txt", 1);
    shell::MainWindow& main = start();
    FileWindow* w = open(root);
    ASSERT_NE(w, nullptr);
    auto* dirs = qobject_cast<drives::DirsWindow*>(main.dirsFrame()->widget());
    ASSERT_NE(dirs, nullptr);
    // The first container belongs to the file window and takes the file colours. The other two
    // belong to the Drives and Directory window and share the tree colours.
    ui::Container* const shown[] = {w->container(), dirs->treeContainer(), dirs->drivesContainer()};
    core::SetupStore& store = TheProgram().setupStore;
    store.update([](core::SetupRecord& s) {
        // The setup's colours are written blue, green, red, while QColor takes red first, so this
        // one is QColor(1, 2, 3).
        s.FileBackground = {.blue = 3, .green = 2, .red = 1};
        s.FileForeground = {.blue = 6, .green = 5, .red = 4};
        s.StatusBackground = {.blue = 9, .green = 8, .red = 7};
        s.TreeBackground = {.blue = 12, .green = 11, .red = 10};
        s.TreeForeground = {.blue = 15, .green = 14, .red = 13};
    });
    // Checked without settle(): the colours have to be in place when update() returns.
    EXPECT_EQ(w->container()->palette().color(QPalette::Base), QColor(1, 2, 3));
    EXPECT_EQ(w->container()->palette().color(QPalette::Text), QColor(4, 5, 6));
    EXPECT_EQ(w->statusLine()->background(), QColor(7, 8, 9));
    for (ui::Container* c : {shown[1], shown[2]}) {
        EXPECT_EQ(c->palette().color(QPalette::Base), QColor(10, 11, 12));
        EXPECT_EQ(c->palette().color(QPalette::Text), QColor(13, 14, 15));
    }

    const int points = w->container()->font().pointSize() + 9;
    // The setup keeps the point size in the upper 16 bits, so 20 points are stored as 20 << 16 =
    // 1,310,720.
    store.update([&](core::SetupRecord& s) { s.MainFont.setPointSize(points << 16); });
    for (ui::Container* c : shown) EXPECT_EQ(c->font().pointSize(), points);
    settle();
    for (auto field : {ui::ColumnField::Size, ui::ColumnField::Date, ui::ColumnField::Time})
        ExpectColumnFits(w->container(), field);
}

TEST_F(FileWindowFixture, ContextMenuSelectionRefreshesTheCounts)
{
    WriteFile(root + "/a.txt", 300);
    WriteFile(root + "/b.txt", 20);
    start();
    FileWindow* w = open(root);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(status(w), "0 Dir(s)  2 File(s)   320 bytes occupied");
    // The menu runs its own event loop, so the call below comes back only after the popup has
    // closed. The timer that closes it has to be started first.
    QTimer::singleShot(50, [] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) popup->close();
    });
    files::ShowContextMenu(w, w->container(), find(w, "a.txt"), QPoint(10, 10), w->record());
    // Nothing was selected, so asking for the menu on a.txt selects that record, and the summary
    // goes from both files' 320 bytes to its own 300.
    EXPECT_EQ(ui::GetSelectionChain(w->container()).size(), 1u);
    EXPECT_EQ(status(w), "0 Dir(s)  1 File(s) Selected   300 bytes occupied");
}

TEST_F(FileWindowFixture, ContextMenuRequestsWaitWhileAnOperationRuns)
{
    WriteFile(root + "/a.txt", 300);
    start();
    FileWindow* w = open(root);
    ASSERT_NE(w, nullptr);
    // One closer serves both passes and its count runs on. The 1 after the second pass therefore
    // also shows that the request made while busy was dropped and not carried out later.
    fixtures::PopupMenuCloser menus;
    for (const bool busy : {true, false}) {
        SCOPED_TRACE(busy);
        // The flag is raised before the request and lowered after the events have run, so the
        // request is handled entirely while an operation counts as running.
        core::SetOperationBusy(busy);
        emit w->container()->contextMenuRequested(find(w, "a.txt"), QPoint(10, 10));
        settle();
        core::SetOperationBusy(false);
        EXPECT_EQ(menus.closed, busy ? 0 : 1);
        EXPECT_EQ(ui::GetSelectionChain(w->container()).size(), busy ? 0u : 1u);
    }
}

TEST_F(FileWindowFixture, UpEntryIsListedWhateverBitsTheParentHas)
{
    // The parent is hidden, system and read-only; the listed directory is plain.
    const std::string child = root + "/child";
    mkdir(child.c_str(), 0755);
    WriteFile(child + "/f", 1);
    // The length 3 leaves out the terminating zero. The attribute is set while the directory can
    // still be written, because the chmod below takes that permission away.
    ASSERT_EQ(setxattr(root.c_str(), platform::kDosAttributeXattr, "0x6", 3, 0), 0);
    struct Writable {
        std::string path;
        ~Writable() { chmod(path.c_str(), 0755); }  // so that the tree can be removed
    } writable{root};
    // The object that restores the mode exists before the mode is changed, so the directory
    // becomes writable again even if a later ASSERT ends the test.
    ASSERT_EQ(chmod(root.c_str(), 0555), 0);
    start();
    FileWindow* w = open(child);
    ASSERT_NE(w, nullptr);
    // The setup's attribute mask decides which hidden and system entries are listed. The up entry
    // must appear with each of these masks.
    for (const uint32_t attributes : {0u, platform::FILE_HIDDEN, platform::FILE_HIDDEN | platform::FILE_SYSTEM}) {
        SCOPED_TRACE(attributes);
        TheProgram().setupStore.set(&core::SetupRecord::SearchAttributes, attributes);
        EXPECT_EQ(files::ListDirectory(w, w->spec()), 0);
        EXPECT_EQ(Names(w->container()), (std::vector<std::string>{"<UP_DIR>", "f"}));
        const ui::ItemRecord* up = find(w, "<UP_DIR>");
        ASSERT_NE(up, nullptr);
        // Plain directory and nothing else: the parent's hidden, system and read-only bits are not
        // copied to the up entry.
        EXPECT_EQ(up->Attributes, ui::FileAttr::Directory);
        EXPECT_EQ(up->attributeText(), "----");
        EXPECT_EQ(status(w), "0 Dir(s)  1 File(s)   1 bytes occupied");
    }
}

TEST_F(FileWindowFixture, ALaterListingSupersedesOneStillOnTheServiceThread)
{
    const std::string big = root + "/big", small = root + "/small";
    mkdir(big.c_str(), 0755);
    mkdir(small.c_str(), 0755);
    for (size_t i = 0; i < 30'000; ++i) ::close(::open((big + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
    for (const char* name : {"one", "two", "three"}) WriteFile(small + "/" + name, 2);
    // In name order, which puts "three" ahead of "two".
    const std::vector<std::string> smallNames = {"<UP_DIR>", "one", "three", "two"};
    start();
    FileWindow* w = open(small);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Names(w->container()), smallNames);

    // The posted listing of the big directory is queued, or has emptied the window and reads,
    // when the window is listed here and now: the later listing is what the window shows.
    for (const bool reading : {false, true}) {
        SCOPED_TRACE(reading);
        ASSERT_TRUE(files::PostListDirectory(w, big + "/*"));
        if (reading) {
            QElapsedTimer t;
            t.start();
            // One pass at a time: the read result cannot arrive in the pass that emptied it.
            while (w->container()->recordCount() != 0 && t.elapsed() < 30000) QApplication::processEvents();
            // An empty window means the posted listing has begun but not delivered, which is the
            // moment the second pass needs. The loop above may also have ended by its time limit,
            // so this is checked.
            ASSERT_EQ(w->container()->recordCount(), 0u);
        }
        EXPECT_EQ(files::ListDirectory(w, small + "/*"), 0);
        // The overtaken listing gets time to finish first. Checked earlier, the names could be
        // right simply because its result had not arrived yet.
        ASSERT_TRUE(WaitUntil([] { return TheProgram().service->idle(); }, 60000));
        settle();
        EXPECT_EQ(Names(w->container()), smallNames);
        EXPECT_EQ(status(w), "0 Dir(s)  3 File(s)   6 bytes occupied");
        EXPECT_FALSE(core::SelectionStatusFrozen.load());
    }
    // A listing posted after one made here goes ahead as usual.
    ASSERT_TRUE(files::PostListDirectory(w, big + "/*"));
    // 30,000 files and the up entry. The later listing cancels what was posted before it and not
    // what comes after.
    ASSERT_TRUE(WaitUntil([&] { return w->container()->recordCount() == 30'001 && TheProgram().service->idle(); }, 60000));
}

TEST_F(FileWindowFixture, IconColumnGivesEveryFileTheIconOfItsType)
{
    WriteFile(root + "/notes.txt", 3);
    WriteFile(root + "/more.txt", 3);
    WriteFile(root + "/page.html", 3);
    WriteFile(root + "/blob.zzqq", 3);
    start();
    FileWindow* w = open(root);
    ASSERT_NE(w, nullptr);
    // The reading side takes only what the GUI thread has looked up already.
    const QString unseen = QStringLiteral("application/x-vandrel-test");
    // cachedIcon only looks in the cache. A type that nobody has asked for gives a null icon, and
    // asking does not look it up.
    EXPECT_TRUE(ui::FileIcons::cachedIcon(unseen).isNull());
    const QIcon fallback = ui::FileIcons::iconForMimeType(unseen);
    EXPECT_EQ(fallback.cacheKey(), ui::StockIcons::get().DefaultFileIcon.cacheKey());
    // The fallback is remembered like a found icon, so the reading side gets it for this type from
    // now on.
    EXPECT_EQ(ui::FileIcons::cachedIcon(unseen).cacheKey(), fallback.cacheKey());
    // One type looked up beforehand, the others on the way.
    const QIcon text = ui::FileIcons::iconFor(root + "/notes.txt");
    ASSERT_FALSE(text.isNull());
    w->command(vdl::SUB_ADD_FILE_COLUMN + files::kIconColumn);
    ASSERT_TRUE(WaitUntil([&] {
        auto* r = find(w, "page.html");
        // Both conditions are needed: the icon shows that the new listing has arrived, the idle
        // service that no request is still at work.
        return r && !r->Icon.isNull() && TheProgram().service->idle();
    }));
    for (const char* name : {"notes.txt", "more.txt", "page.html", "blob.zzqq"}) {
        SCOPED_TRACE(name);
        const ui::ItemRecord* r = find(w, name);
        ASSERT_NE(r, nullptr);
        const QIcon expected = ui::FileIcons::cachedIcon(ui::FileIcons::mimeTypeName(r->fullPath()));
        ASSERT_FALSE(expected.isNull());
        // Copies of a QIcon share their cache key, so equal keys mean the record has the very icon
        // from the cache and not one made separately.
        EXPECT_EQ(r->Icon.cacheKey(), expected.cacheKey());
    }
    // Both are .txt files, so the icon looked up for notes.txt beforehand serves this one too.
    EXPECT_EQ(find(w, "more.txt")->Icon.cacheKey(), text.cacheKey());
    EXPECT_EQ(find(w, "<UP_DIR>")->Icon.cacheKey(), ui::StockIcons::get().UpDirIcon.cacheKey());
}

TEST_F(FileWindowFixture, EnterAndGoToDirectoryMarkTheShownDirectoriesInTheTree)
{
    for (const char* d : {"/one", "/two"}) mkdir((root + d).c_str(), 0755);
    WriteFile(root + "/two/f", 1);
    shell::MainWindow& main = start();
    auto* dirs = qobject_cast<drives::DirsWindow*>(main.dirsFrame()->widget());
    ASSERT_NE(dirs, nullptr);
    // A made-up drive mounted at the test's own tree, so the directory tree is built from known
    // directories and not from the machine's real drives.
    platform::Drive drive;
    drive.mountPoint = root;
    drive.kind = platform::DRIVE_FIXED;
    drive.fsType = "ext4";
    dirs->chooseDrive(dirs->drivesContainer()->insertRecord(files::MakeDriveRecord(drive)));
    // Choosing the drive builds its tree on the service thread; the root node and its children can
    // be relied on only when both conditions hold.
    ASSERT_TRUE(WaitUntil([&] { return dirs->driveTreeRoot(root) && TheProgram().service->idle(); }));
    settle();
    ui::ItemRecord* top = dirs->driveTreeRoot(root);
    // Looks at the direct children of the root node and gives null for a name that is not there,
    // hence the check before the first use.
    const auto node = [&](const std::string& name) -> ui::ItemRecord* {
        for (const auto& c : top->children())
            if (c->FileName == name) return c.get();
        return nullptr;
    };
    ASSERT_NE(node("two"), nullptr);
    // Opened without a tree node: nothing is marked yet.
    FileWindow* one = open(root + "/one");
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(top->has(ui::Emphasis::InUse));

    // Enter on the up entry, then on a directory: each newly shown directory is marked.
    emit one->container()->enter(find(one, "<UP_DIR>"));
    settle();
    auto* parent = qobject_cast<FileWindow*>(main.currentWindow()->Client.data());
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(parent->record().WindowPath, root);
    EXPECT_TRUE(top->has(ui::Emphasis::InUse));
    // The mark in the tree and the window's link to its node are separate things and have to
    // agree.
    EXPECT_EQ(parent->record().TreeRecord, top);
    emit parent->container()->enter(find(parent, "two/"));
    settle();
    auto* two = qobject_cast<FileWindow*>(main.currentWindow()->Client.data());
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->record().WindowPath, root + "/two");
    EXPECT_TRUE(node("two")->has(ui::Emphasis::InUse));
    EXPECT_EQ(two->record().TreeRecord, node("two"));

    // Go to Directory on an item of "two" listed into the root window: the window showing
    // "two" comes up, is listed again and keeps its node.
    files::ListDirectory(parent, root + "/two/*");
    parent->container()->setEmphasis(find(parent, "f"), ui::Emphasis::Selected, true);
    // Filled by hand, as the context menu would do it, because Go to Directory reads this chain.
    parent->record().SelectionChain = ui::GetSelectionChain(parent->container());
    parent->command(vdl::CMD_GO_TO_DIRECTORY);
    settle();
    EXPECT_EQ(main.currentWindow(), &two->record());
    EXPECT_TRUE(node("two")->has(ui::Emphasis::InUse));
    // Coming up again through Go to Directory must not cut the window off from its node, or the
    // mark in the tree would lose its window.
    EXPECT_EQ(two->record().TreeRecord, node("two"));
}

// A listing that arrives from the service thread fills its window where it stands: the window
// the user moved to keeps the focus. Every listing leaves its first record cursored, so the
// first Home, End or Page Down moves from there.
TEST_F(FileWindowFixture, ArrivingListingKeepsTheUsersWindowAndCursorsTheFirstRecord)
{
    const std::string a = root + "/a", b = root + "/b";
    mkdir(a.c_str(), 0755);
    mkdir(b.c_str(), 0755);
    for (const char* name : {"one", "two"}) WriteFile(a + "/" + name, 1);
    WriteFile(b + "/only", 1);
    shell::MainWindow& main = start();
    // Qt reports a focus widget only while one of the program's windows is active, and the checks
    // below ask for it.
    main.activateWindow();
    FileWindow* wa = open(a);
    FileWindow* wb = open(b);
    ASSERT_TRUE(wa && wb);
    for (FileWindow* w : {wa, wb}) {
        ui::ItemRecord* first = w->container()->firstRecord();
        ASSERT_NE(first, nullptr);
        // The record's emphasis and the view's current index are kept separately; keyboard
        // movement starts from the index, so both have to point at the first record.
        EXPECT_EQ(w->container()->firstWith(ui::Emphasis::Cursored), first);
        EXPECT_EQ(w->container()->currentView()->currentIndex().row(), 0);
    }
    ASSERT_EQ(main.mdiArea()->activeSubWindow(), wb->frame());

    ASSERT_TRUE(files::PostListDirectory(wa, a + "/*"));
    ASSERT_TRUE(WaitUntil([&] { return TheProgram().service->idle() && wa->container()->recordCount() == 3; }));
    settle();
    // The listing went to the other window. The active frame, the program's current window and the
    // keyboard focus are checked one by one, since each could move without the others.
    EXPECT_EQ(main.mdiArea()->activeSubWindow(), wb->frame());
    EXPECT_EQ(main.currentWindow(), &wb->record());
    EXPECT_EQ(shell::ChildWindowOf(QApplication::focusWidget()), wb);
    EXPECT_EQ(wa->container()->firstWith(ui::Emphasis::Cursored), wa->container()->firstRecord());

    // The same for a tree the Drives and Directory window builds meanwhile.
    auto* dirs = qobject_cast<drives::DirsWindow*>(main.dirsFrame()->widget());
    ASSERT_NE(dirs, nullptr);
    ASSERT_TRUE(dirs->showDirectoryTree(a));
    ASSERT_TRUE(WaitUntil([] { return TheProgram().service->idle(); }));
    settle();
    ASSERT_NE(dirs->treeContainer()->firstWith(ui::Emphasis::Selected), nullptr);
    // The tree did its work and selected the directory, yet it took neither the activation nor the
    // focus.
    EXPECT_EQ(dirs->treeContainer()->firstWith(ui::Emphasis::Selected)->fullPath(), a);
    EXPECT_EQ(main.mdiArea()->activeSubWindow(), wb->frame());
    EXPECT_EQ(shell::ChildWindowOf(QApplication::focusWidget()), wb);
}

// The directory of the active file window is the program's current directory, kept as the
// program's own value: the process itself stays out of it, so the user can unmount what was
// browsed, with the window open and after it closed.
TEST_F(FileWindowFixture, ProcessWorkingDirectoryStaysOutOfShownDirectories)
{
    const std::string a = root + "/a dir", b = root + "/b";
    mkdir(a.c_str(), 0755);
    mkdir(b.c_str(), 0755);
    // Asks the kernel where the process stands, so the answer does not depend on the value the
    // program keeps for itself. readlink adds no terminating zero, so the string is built from the
    // returned length.
    const auto processDirectory = [] {
        char buffer[PATH_MAX] = {};
        const ssize_t n = ::readlink("/proc/self/cwd", buffer, sizeof buffer - 1);
        return n > 0 ? std::string(buffer, size_t(n)) : std::string();
    };
    // rfind with position 0 can match only at the start, which makes this a test for a prefix.
    const auto inside = [](const std::string& path, const std::string& dir) { return path.rfind(dir, 0) == 0; };
    shell::MainWindow& main = start();
    FileWindow* wa = open(a);
    FileWindow* wb = open(b);
    ASSERT_TRUE(wa && wb);
    // The window opened last is active, so its directory counts; activating the other window
    // changes the value without a new listing.
    EXPECT_EQ(platform::CurrentDirectory(), b);
    main.mdiArea()->setActiveSubWindow(wa->frame());
    settle();
    EXPECT_EQ(platform::CurrentDirectory(), a);
    EXPECT_FALSE(inside(processDirectory(), root)) << processDirectory();
    wa->frame()->close();
    wb->frame()->close();
    // Closing is tested as well, because the process must not move into a shown directory on the
    // way out either.
    settle();
    EXPECT_FALSE(inside(processDirectory(), root)) << processDirectory();
}

// The hidden attribute set or cleared in the Filter dialog shows in every file window at once,
// with the window's pattern still in force; Select by Filter then sees the new records.
TEST_F(FileWindowFixture, HiddenAttributeOfTheFilterDialogAppliesAtOnce)
{
    mkdir((root + "/sub").c_str(), 0755);
    for (const char* f : {"/.dot.txt", "/plain.txt", "/other.doc", "/sub/.also.txt"}) WriteFile(root + f, 1);
    start();
    // Set before the windows are opened, so both start without the hidden files and the first
    // change has something to add.
    TheProgram().setupStore.set(&core::SetupRecord::SearchAttributes, 0);
    FileWindow* inner = open(root + "/sub");
    FileWindow* w = open(root);
    ASSERT_TRUE(inner && w);
    const auto shows = [](FileWindow* window, const char* name) { return find(window, name) != nullptr; };
    // Records that fail the pattern stay in the container and carry the Filtered mark, so the
    // visible ones have to be picked out. With *.txt the up entry, sub and other.doc drop out.
    const auto visible = [&] {
        std::vector<std::string> out;
        for (const ui::ItemRecord* r : w->container()->records())
            if (!r->has(ui::Emphasis::Filtered)) out.push_back(r->FileName);
        return out;
    };
    ASSERT_FALSE(shows(w, ".dot.txt") || shows(inner, ".also.txt"));
    // Answers the dialog with the pattern *.txt and the wanted hidden setting, then waits until
    // both windows follow, also the one that did not get the command. The answer is registered
    // before the command, which shows the dialog.
    const auto setHidden = [&](bool hidden, int command) {
        fixtures::WhenShown([hidden](QDialog& d) {
            fixtures::Control<QLineEdit>(d, "5854")->setText("*.txt");
            fixtures::Control<QCheckBox>(d, "5852")->setChecked(hidden);
            QTest::mouseClick(fixtures::Control<QPushButton>(d, "1"), Qt::LeftButton);
        });
        w->command(command);
        ASSERT_TRUE(WaitUntil([&] { return shows(w, ".dot.txt") == hidden && shows(inner, ".also.txt") == hidden; }));
        waitForService();
    };
    setHidden(true, vdl::CMD_FILTER);
    EXPECT_EQ(visible(), (std::vector<std::string>{".dot.txt", "plain.txt"})) << "the pattern stays";
    // Two files of one byte each: filtered records are left out of the summary, directories
    // included.
    EXPECT_EQ(status(w), "0 Dir(s)  2 File(s) 2 bytes occupied");
    setHidden(false, vdl::CMD_FILTER);
    EXPECT_EQ(visible(), std::vector<std::string>{"plain.txt"});
    setHidden(true, vdl::CMD_SET_SELECT_BY_FILTER);
    std::vector<std::string> selected;
    for (const ui::ItemRecord* r : ui::GetSelectionChain(w->container())) selected.push_back(r->FileName);
    // .dot.txt came into the window through this same dialog, so it can be selected only if the
    // selection is made after the new listing.
    EXPECT_EQ(selected, (std::vector<std::string>{".dot.txt", "plain.txt"}));
    EXPECT_TRUE(boxes.empty());
}
