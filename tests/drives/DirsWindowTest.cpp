// The Drives and Directory window brought up for real (offscreen): drive records and figures,
// cached and lazily expanded trees, directory counts, restore from VDL.VDL.
#include "../fixtures/DataFileBuilder.h"
#include "drives/DirsWindow.h"
#include "resources/ContextMenus.h"
#include "files/DriveRecords.h"
#include "files/TreeReader.h"
#include "files/Fastpath.h"
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "files/OpenFileWindow.h"
#include "files/Sorting.h"
#include "platform/DriveSpace.h"
#include "platform/Drives.h"
#include "platform/FileAttributes.h"
#include "platform/ReturnCodes.h"
#include "platform/ScopedEnv.h"
#include "resources/VDL.h"
#include "shell/InfoBar.h"
#include "shell/MainWindow.h"
#include "shell/OperationMessages.h"
#include "core/Program.h"
#include "core/OperationState.h"
#include "core/ServiceThread.h"
#include "core/TextHelpers.h"
#include "app/Startup.h"
#include "ui/Container.h"
#include "ui/DesignPixels.h"
#include "ui/MessageBox.h"
#include "ui/StockIcons.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QTemporaryDir>
#include "fixtures/PopupMenuCloser.h"
#include "fixtures/RemoveTree.h"
#include "fixtures/WaitUntil.h"
#include "fixtures/PatientAnswers.h"
#include "fixtures/SlowDirectories.h"
#include <QTest>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace core;
using namespace shell;
using namespace app;
using drives::DirsWindow;
using ui::ItemRecord;

namespace {

// mkpath also creates missing parents and accepts a directory that exists already, so one entry
// such as "alpha/sub2/deep" makes three levels. A failing ASSERT leaves just this helper; the
// calling test goes on with the failure recorded.
void MakeDirs(const QString& root, const QStringList& relative)
{
    for (const QString& r : relative) ASSERT_TRUE(QDir().mkpath(root + "/" + r)) << r.toStdString();
}

// Writes exactly the given number of bytes, which lets the directory count tests add up sizes. The
// data is flushed when f is closed at the end of the function.
void WriteFile(const QString& path, int bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}

// Sorted, because the order in which a directory is read is not fixed; expected lists are
// therefore written in byte order.
std::vector<std::string> Names(const std::vector<std::unique_ptr<ItemRecord>>& level)
{
    std::vector<std::string> out;
    for (const auto& r : level) out.push_back(r->FileName);
    std::sort(out.begin(), out.end());
    return out;
}

struct DirsFixture : ::testing::Test {
    ScopedEnv env;
    fixtures::PatientAnswers patient;
    QTemporaryDir home;
    QTemporaryDir tree;
    std::vector<std::string> unexpected;
    StartupResult started;
    // Borrowed from the main window's frame: usable from start() until started.mainWindow is
    // reset.
    DirsWindow* dirs = nullptr;
    size_t startTrees = 0;  // the home directory's drive, built on a first start

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && tree.isValid());
        // A first start builds the tree of the home directory's drive.
        env.set("HOME", QFile::encodeName(home.path()).constData());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", (home.path() + "/etc").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
        qputenv("XDG_DATA_DIRS", QByteArray(VDL_BUILD_DIR) + "/share");
        ResetProgram();
        ui::MessageBox::setResponder([this](const ui::MessageBoxRequest& q) {
            unexpected.push_back(q.text.toStdString());
            return vdl::MBID_OK;
        });
        // alpha has three subdirectories, beta only a hidden one, gamma only a file.
        MakeDirs(tree.path(), {"alpha/sub1", "alpha/sub2/deep", "alpha/sub3", "beta/.hidden", "gamma", ".dot/inner"});
        WriteFile(tree.path() + "/gamma/file.txt", 10);
    }
    void TearDown() override
    {
        dirs = nullptr;
        if (TheProgram().service) TheProgram().service->shutdown();
        started.mainWindow.reset();
        ui::MessageBox::setResponder(nullptr);
        EXPECT_TRUE(unexpected.empty()) << unexpected.front();
        ResetProgram();
        for (const QTemporaryDir* dir : {&home, &tree}) fixtures::RemoveTree(QFile::encodeName(dir->path()).toStdString());
    }
    void start()
    {
        started = StartProgram(TheProgram(), false);
        ASSERT_NE(started.mainWindow->dirsFrame(), nullptr);
        dirs = qobject_cast<DirsWindow*>(started.mainWindow->dirsFrame()->widget());
        ASSERT_NE(dirs, nullptr);
        settle();
        startTrees = dirs->treeContainer()->records().size();
    }
    bool idle() const { return TheProgram().service->idle() && !(dirs && dirs->probesPending()); }
    // Waits until the service thread has delivered everything posted so far, and the looks
    // into nodes shown unprobed have ended.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return idle(); }, 10000));
            QTest::qWait(20);
        }
    }
    std::string path(const QString& relative = {}) const
    {
        return QFile::encodeName(relative.isEmpty() ? tree.path() : tree.path() + "/" + relative).toStdString();
    }
    // A drive record for a directory of the test (the tree's drive is whatever the record names).
    ItemRecord* fakeDrive(const std::string& mountPoint, int kind = platform::DRIVE_FIXED)
    {
        platform::Drive d;
        d.mountPoint = mountPoint;
        d.kind = kind;
        d.fsType = "ext4";
        return dirs->drivesContainer()->insertRecord(files::MakeDriveRecord(d));
    }
    void writeDataFile(const fixtures::DataFileBuilder& b) const
    {
        QDir().mkpath(home.path() + "/data/vandrel");
        b.writeTo((home.path() + "/data/vandrel/VDL.VDL").toStdString());
    }
    // The tree shows `directory` selected with its branch open, on the drive that is current
    // and the one selected drive; the selected node.
    ItemRecord* expectTreeAt(const std::string& directory) const
    {
        ui::Container* treeBox = dirs->treeContainer();
        ItemRecord* selected = treeBox->firstWith(ui::Emphasis::Selected);
        EXPECT_NE(selected, nullptr);
        if (!selected) return nullptr;
        EXPECT_EQ(selected->fullPath(), directory);
        EXPECT_FALSE(selected->has(ui::Emphasis::Filtered));
        for (ItemRecord* p = selected->ParentRecord; p; p = p->ParentRecord) EXPECT_TRUE(treeBox->isExpanded(p)) << p->fullPath();
        ItemRecord* drive = files::FindDriveRecord(dirs->drivesContainer(), dirs->currentDrive());
        EXPECT_NE(drive, nullptr);
        if (drive) EXPECT_TRUE(drive->has(ui::Emphasis::InUse));
        EXPECT_EQ(dirs->selectionChain(vdl::ID_DRIVESBOX), std::vector<ItemRecord*>{drive});
        return selected;
    }
    ItemRecord* choose(ItemRecord* drive)
    {
        dirs->chooseDrive(drive);
        settle();
        return dirs->driveTreeRoot(drive->fullPath());
    }
};

// Looks one level down and compares the stored name, not the display text. Returns null when there
// is no such child; parent itself must not be null, which matters where calls are nested.
ItemRecord* Child(const ItemRecord* parent, const std::string& name)
{
    for (const auto& c : parent->children())
        if (c->FileName == name) return c.get();
    return nullptr;
}

// A directory whose read never returns (a stand-in for a dead mount) leaves its node not ready
// after the drive time limit; the service thread goes on with the next expansion.
TEST_F(DirsFixture, ExpandingAStuckDirectoryShowsNotReadyAndTheNextExpansionGoesOn)
{
    MakeDirs(tree.path(), {"delta/one"});
    start();
    ItemRecord* root = choose(fakeDrive(path()));
    ASSERT_NE(root, nullptr);
    ItemRecord* alpha = Child(root, "alpha");
    ItemRecord* delta = Child(root, "delta");
    ASSERT_TRUE(alpha && delta);
    std::vector<std::string> shown;
    ui::MessageBox::setResponder([&](const ui::MessageBoxRequest& q) {
        shown.push_back(q.text.toStdString());
        return vdl::MBID_OK;
    });
    fixtures::SlowDirectories standIn(std::chrono::milliseconds(200));
    standIn.stuck(path("alpha"));
    dirs->treeContainer()->expand(alpha);
    dirs->treeContainer()->expand(delta);
    settle();
    EXPECT_EQ(Names(delta->children()), std::vector<std::string>{"one"});
    // A fixed drive has no diskette to insert: it does not answer.
    EXPECT_EQ(shown, std::vector<std::string>{"The drive " + core::AbbreviatePath(path(), 32) + " does not answer."});
    EXPECT_EQ(alpha->children().size(), 1u) << "still expandable, to be tried again";
    EXPECT_FALSE(alpha->extraOrEmpty().ChildrenRead);
    EXPECT_FALSE(dirs->treeContainer()->isExpanded(alpha));
}

// A tree being built makes the Drives and Directory window not ready, not the program: it
// shows the wait pointer and takes no menu, while a file window lists and sorts meanwhile.
TEST_F(DirsFixture, ATreeBeingBuiltHoldsItsOwnWindowOnly)
{
    start();
    ItemRecord* drive = fakeDrive(path());
    auto standIn = std::make_unique<fixtures::SlowDirectories>(std::chrono::seconds(60));
    standIn->stuck(path());
    dirs->chooseDrive(drive);
    ASSERT_TRUE(fixtures::WaitUntil([&] { return standIn->reads(path()) == 1; }));
    EXPECT_TRUE(dirs->notReady());
    EXPECT_FALSE(OperationBusy.load());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(dirs->cursor().shape(), Qt::WaitCursor);
    fixtures::PopupMenuCloser menus;
    emit dirs->treeContainer()->contextMenuRequested(nullptr, dirs->treeContainer()->mapToGlobal(QPoint(5, 5)));
    QApplication::processEvents();

    ItemRecord entry;
    entry.setFullPath(path("gamma"));
    entry.Attributes = ui::FileAttr::Directory;
    files::FileWindow* files = files::OpenFileWindow(started.mainWindow.get(), entry);
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(fixtures::WaitUntil([&] { return files->container()->recordCount() == 2; })) << "<UP_DIR> and file.txt";
    EXPECT_FALSE(files->notReady());
    started.mainWindow->setCurrentWindow(&files->record());
    started.mainWindow->command(vdl::CMD_SORT_DATE);
    QApplication::processEvents();
    EXPECT_EQ(files->record().SortKey, files::SortKeys::Date) << "a file window's command waited for the tree";

    standIn.reset();
    settle();
    EXPECT_FALSE(dirs->notReady());
    EXPECT_NE(dirs->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(menus.closed, 0) << "a menu opened on the tree being built";
    ASSERT_NE(dirs->driveTreeRoot(path()), nullptr);
    EXPECT_NE(Child(dirs->driveTreeRoot(path()), "alpha"), nullptr);
}

// A subdirectory that is the mount point of another drive is not opened while the first level
// is read (it may be a dead one): it gets a placeholder and is read when expanded.
TEST_F(DirsFixture, FirstLevelDoesNotOpenTheMountPointsOfOtherDrives)
{
    start();
    fakeDrive(path("alpha"));
    fixtures::SlowDirectories standIn;
    standIn.slow(path("alpha"), std::chrono::milliseconds(0));  // counts its reads
    const uint64_t reads = files::DirectoryReads();
    ItemRecord* root = choose(fakeDrive(path()));
    ASSERT_NE(root, nullptr);
    settle();  // gamma, without subdirectories by its link count, is looked into after the tree is shown
    EXPECT_EQ(files::DirectoryReads() - reads, 3u) << "the root, beta and gamma";
    EXPECT_EQ(standIn.reads(path("alpha")), 0);
    ItemRecord* alpha = Child(root, "alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->children().size(), 1u) << "placeholder";
    dirs->treeContainer()->expand(alpha);
    settle();
    EXPECT_EQ(Names(alpha->children()), (std::vector<std::string>{"sub1", "sub2", "sub3"}));
    EXPECT_EQ(standIn.reads(path("alpha")), 1);
}

}  // namespace

TEST_F(DirsFixture, DrivesListedWithKindIconsAndDetailsFigures)
{
    start();
    ui::Container* box = dirs->drivesContainer();
    const std::vector<platform::Drive> machine = platform::ListDrives();
    ASSERT_FALSE(machine.empty());
    ASSERT_EQ(box->records().size(), machine.size());
    for (size_t i = 0; i < machine.size(); ++i) {
        const ItemRecord* r = box->records()[i];
        EXPECT_EQ(r->fullPath(), machine[i].mountPoint);
        EXPECT_EQ(r->displayText(), QFile::decodeName(QByteArray::fromStdString(machine[i].mountPoint)));
        EXPECT_EQ(r->Icon.cacheKey(), ui::StockIcons::driveIcon(uint16_t(machine[i].kind)).cacheKey());
        EXPECT_EQ(r->Size, 0u) << "figures are read only in the details view";
    }

    dirs->command(vdl::CMD_VIEW_DETAILS);
    settle();
    ASSERT_EQ(box->view(), ui::Container::View::Details);
    std::vector<QString> titles;
    for (const auto& c : box->columns()) titles.push_back(c.title);
    EXPECT_EQ(titles, (std::vector<QString>{"Drive", "Free", "Total", "Label", "File System"}));
    const ItemRecord* root = files::FindDriveRecord(box, "/");
    ASSERT_NE(root, nullptr);
    struct statvfs vfs {};
    ASSERT_EQ(statvfs("/", &vfs), 0);
    EXPECT_EQ(root->Size, uint64_t(vfs.f_blocks) * vfs.f_frsize);  // 64-bit, not wrapped
    EXPECT_GT(root->extraOrEmpty().FreeBytes, 0u);
    EXPECT_LE(root->extraOrEmpty().FreeBytes, root->Size);
    EXPECT_EQ(root->attributeText(), machine[0].fsType);
    EXPECT_EQ(root->FileName, machine[0].label);
    const QModelIndex fsCell = box->model()->indexOf(root, 5);
    EXPECT_EQ(box->model()->data(fsCell, Qt::DisplayRole).toString().toStdString(), machine[0].fsType);
    // The figures are grouped like the info bar's and show whole in their columns.
    const struct { int column; uint64_t value; } figures[] = {{2, root->extraOrEmpty().FreeBytes}, {3, root->Size}};
    ui::DetailsPane* pane = box->detailsRight();
    const int margin = pane->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pane) + 1;
    for (const auto& f : figures) {
        const QString text = box->model()->data(box->model()->indexOf(root, f.column), Qt::DisplayRole).toString();
        EXPECT_EQ(text.toStdString(), core::FormatThousands(f.value));
        EXPECT_TRUE(text.contains(u',')) << text.toStdString();
        EXPECT_EQ(pane->fontMetrics().elidedText(text, Qt::ElideRight, pane->columnWidth(f.column) - 2 * margin), text);
    }

    // Remove Total, then add it back: it takes the first empty position.
    dirs->command(368);
    titles.clear();
    for (const auto& c : box->columns()) titles.push_back(c.title);
    EXPECT_EQ(titles, (std::vector<QString>{"Drive", "Free", "Label", "File System"}));
    dirs->command(363);
    dirs->command(363);  // already shown: no second column
    titles.clear();
    for (const auto& c : box->columns()) titles.push_back(c.title);
    EXPECT_EQ(titles, (std::vector<QString>{"Drive", "Free", "Total", "Label", "File System"}));
}

// A directory whose link count tells it has no subdirectory is shown at once and looked into
// afterwards: one that holds a link to a directory becomes expandable then, in the tree and when
// its parent is expanded.
TEST_F(DirsFixture, ADirectoryHoldingOnlyALinkedDirectoryBecomesExpandable)
{
    MakeDirs(tree.path(), {"linking", "alpha/sub1/linking"});
    ASSERT_EQ(symlink("../alpha", path("linking/to-alpha").c_str()), 0);
    ASSERT_EQ(symlink("../../sub3", path("alpha/sub1/linking/to-sub3").c_str()), 0);
    start();
    ItemRecord* root = choose(fakeDrive(path()));
    ASSERT_NE(root, nullptr);
    ItemRecord* linking = Child(root, "linking");
    ASSERT_NE(linking, nullptr);
    EXPECT_TRUE(fixtures::WaitUntil([&] { return linking->hasChildren(); })) << "a placeholder for the linked directory";
    EXPECT_EQ(linking->children().size(), 1u);
    dirs->treeContainer()->expand(Child(root, "alpha"));
    settle();
    ItemRecord* sub1 = Child(Child(root, "alpha"), "sub1");
    ASSERT_NE(sub1, nullptr);
    dirs->treeContainer()->expand(sub1);
    settle();
    ItemRecord* inner = Child(sub1, "linking");
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(fixtures::WaitUntil([&] { return inner->hasChildren(); }));
    EXPECT_TRUE(Child(root, "gamma")->children().empty()) << "only a file, looked into by now as well";
}

TEST_F(DirsFixture, FirstLevelWithPlaceholdersOnlyForExpandableDirectories)
{
    start();
    ItemRecord* root = choose(fakeDrive(path()));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Names(root->children()), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    ItemRecord* alpha = Child(root, "alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->children().size(), 1u) << "one placeholder";
    EXPECT_FALSE(alpha->extraOrEmpty().ChildrenRead);
    EXPECT_TRUE(Child(root, "beta")->children().empty()) << "only a hidden subdirectory";
    EXPECT_TRUE(Child(root, "gamma")->children().empty());
    EXPECT_EQ(alpha->fullPath(), path("alpha"));
    EXPECT_TRUE(dirs->treeContainer()->isExpanded(root));
    EXPECT_TRUE(root->has(ui::Emphasis::Selected));
    EXPECT_EQ(dirs->currentDrive(), path());
    EXPECT_EQ(InfoBar::instance()->field(IB_DRIVE_VALUE), tree.path());

    // Expanding reads the real children in place of the placeholder; sub2 gets its own.
    dirs->treeContainer()->expand(alpha);
    settle();
    EXPECT_EQ(Names(alpha->children()), (std::vector<std::string>{"sub1", "sub2", "sub3"}));
    EXPECT_TRUE(alpha->extraOrEmpty().ChildrenRead);
    EXPECT_EQ(Child(alpha, "sub2")->children().size(), 1u);
    EXPECT_TRUE(Child(alpha, "sub1")->children().empty());
    const uint64_t reads = files::DirectoryReads();
    dirs->treeContainer()->collapse(alpha);
    dirs->treeContainer()->expand(alpha);
    settle();
    EXPECT_EQ(files::DirectoryReads(), reads) << "a read node expands without reading";
}

TEST_F(DirsFixture, SecondChoiceShowsCachedTreeWithLastSelectionWithoutReading)
{
    QTemporaryDir other;
    MakeDirs(other.path(), {"one", "two"});
    start();
    ItemRecord* first = fakeDrive(path());
    ItemRecord* second = fakeDrive(QFile::encodeName(other.path()).toStdString());
    ItemRecord* root = choose(first);
    ASSERT_NE(root, nullptr);
    ItemRecord* gamma = Child(root, "gamma");
    dirs->treeContainer()->setEmphasis(gamma, ui::Emphasis::Selected | ui::Emphasis::Cursored, true);

    ItemRecord* otherRoot = choose(second);
    ASSERT_NE(otherRoot, nullptr);
    EXPECT_TRUE(root->has(ui::Emphasis::Filtered));
    EXPECT_FALSE(otherRoot->has(ui::Emphasis::Filtered));

    const uint64_t reads = files::DirectoryReads();
    EXPECT_EQ(choose(first), root) << "the same nodes, not a new tree";
    EXPECT_EQ(files::DirectoryReads(), reads);
    EXPECT_TRUE(gamma->has(ui::Emphasis::Selected));
    EXPECT_TRUE(otherRoot->has(ui::Emphasis::Filtered));
    EXPECT_FALSE(root->has(ui::Emphasis::Filtered));

    // Refresh re-reads the shown drive and keeps the other drive's cached tree.
    dirs->command(vdl::CMD_REFRESH_TREE);
    settle();
    EXPECT_GT(files::DirectoryReads(), reads);
    ItemRecord* fresh = dirs->driveTreeRoot(path());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Names(fresh->children()), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(dirs->driveTreeRoot(second->fullPath()), otherRoot);
    EXPECT_EQ(dirs->treeContainer()->records().size(), startTrees + 2);
}

TEST_F(DirsFixture, RemovableDriveIsReadAgain)
{
    QTemporaryDir other;
    start();
    ItemRecord* stick = fakeDrive(path(), platform::DRIVE_REMOVABLE);
    ItemRecord* fixed = fakeDrive(QFile::encodeName(other.path()).toStdString());
    ASSERT_NE(choose(stick), nullptr);
    choose(fixed);
    MakeDirs(tree.path(), {"delta"});
    const uint64_t reads = files::DirectoryReads();
    ItemRecord* root = choose(stick);
    ASSERT_NE(root, nullptr);
    EXPECT_GT(files::DirectoryReads(), reads);
    EXPECT_EQ(Names(root->children()), (std::vector<std::string>{"alpha", "beta", "delta", "gamma"}));
    EXPECT_EQ(dirs->treeContainer()->records().size(), startTrees + 2);
}

TEST_F(DirsFixture, DirectoryInfoCountsEveryDirectoryWithoutFollowingLinks)
{
    WriteFile(tree.path() + "/alpha/a.bin", 100);
    WriteFile(tree.path() + "/alpha/sub2/b.bin", 7);
    WriteFile(tree.path() + "/alpha/sub2/deep/c.bin", 5);
    WriteFile(tree.path() + "/alpha/sub2/deep/.hidden.bin", 3);  // found with hidden entries: bytes only
    ASSERT_EQ(symlink("..", (path("alpha/sub2/deep") + "/loop").c_str()), 0);
    ASSERT_EQ(symlink(path("alpha").c_str(), path("link").c_str()), 0);

    files::TreeReadOptions options;
    options.directoryInfo = true;
    options.searchAttributes = platform::FILE_HIDDEN;
    files::TreeRead read = files::ReadSubdirectories(path(), ui::DriveKinds::Fixed, options);
    ASSERT_EQ(read.rc, 0);
    EXPECT_EQ(Names(read.children), (std::vector<std::string>{"alpha", "beta", "gamma", "link"}));
    const auto find = [&](const std::vector<std::unique_ptr<ItemRecord>>& level, const std::string& name) {
        for (const auto& r : level)
            if (r->FileName == name) return r.get();
        return static_cast<ItemRecord*>(nullptr);
    };
    ItemRecord* alpha = find(read.children, "alpha");
    ItemRecord* deep = Child(Child(alpha, "sub2"), "deep");
    ASSERT_NE(deep, nullptr);
    struct Case { const ItemRecord* node; uint32_t files; uint64_t bytes; };
    for (const Case& c : {Case{alpha, 1, 100}, Case{Child(alpha, "sub2"), 1, 7}, Case{Child(alpha, "sub1"), 0, 0},
                          Case{find(read.children, "gamma"), 1, 10}}) {
        ASSERT_NE(c.node, nullptr);
        EXPECT_EQ(c.node->extraOrEmpty().FileCount, c.files) << c.node->fullPath();
        EXPECT_EQ(c.node->extraOrEmpty().FileBytes, c.bytes) << c.node->fullPath();
        EXPECT_TRUE(c.node->extraOrEmpty().ChildrenRead) << c.node->fullPath();
    }
    // deep: c.bin and the link "loop" are files here; the hidden file adds bytes only.
    EXPECT_EQ(deep->extraOrEmpty().FileCount, 1u);
    EXPECT_GE(deep->extraOrEmpty().FileBytes, 8u);
    ItemRecord* loop = Child(deep, "loop");
    ASSERT_NE(loop, nullptr) << "a linked directory is a node";
    EXPECT_FALSE(loop->extraOrEmpty().ChildrenRead) << "but it is not entered";
    EXPECT_LE(loop->children().size(), 1u);
    ItemRecord* link = find(read.children, "link");
    EXPECT_FALSE(link->extraOrEmpty().ChildrenRead);
    EXPECT_EQ(link->children().size(), 1u);
}

TEST_F(DirsFixture, OddNamesAndUnreadableDirectories)
{
    const std::string odd = path() + "/caf\xe9 \n\\name";  // not UTF-8, blank, newline, backslash
    ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((odd + "/inner").c_str(), 0755), 0);
    files::TreeRead read = files::ReadSubdirectories(path(), ui::DriveKinds::Fixed, {});
    const auto it = std::find_if(read.children.begin(), read.children.end(), [&](const auto& r) { return r->fullPath() == odd; });
    ASSERT_NE(it, read.children.end());
    EXPECT_EQ((*it)->displayText(), QStringLiteral("caf\\xE9 \u240A\\name"));  // the bytes as they show
    EXPECT_EQ((*it)->children().size(), 1u);

    EXPECT_NE(files::ReadSubdirectories(path("missing"), ui::DriveKinds::Fixed, {}).rc, 0);
}

TEST_F(DirsFixture, KeysInTheTreeGoToTheMainWindow)
{
    start();
    ASSERT_NE(choose(fakeDrive(path())), nullptr);
    std::vector<int> seen;
    // Only the hooks: the fastpath dialog's own handler would open the dialog.
    core::TheProgram().commands = {};
    for (int id : {vdl::CMD_FASTPATH_DIALOG, vdl::CMD_DELETE})
        core::TheProgram().commands.add({.id = id, .kinds = {core::WK_MAIN}, .via = core::CommandVia::Main,
                                         .handler = [&](core::CommandTarget& t) { seen.push_back(t.id); }});
    QWidget* view = dirs->treeContainer()->treeView();
    QTest::keyClick(view, Qt::Key_Space);
    QTest::keyClick(view, Qt::Key_Delete);
    settle();
    EXPECT_EQ(seen, (std::vector<int>{vdl::CMD_FASTPATH_DIALOG, vdl::CMD_DELETE}));
    EXPECT_FALSE(dirs->closable());
}

TEST_F(DirsFixture, SeparatorKeepsDrivesPaneHeight)
{
    start();
    QMdiSubWindow* frame = started.mainWindow->dirsFrame();
    frame->resize(300, 500);
    // Lets the layout work through the new size before heights are compared.
    QApplication::processEvents();
    EXPECT_EQ(dirs->drivesContainer()->height(), int(TheProgram().setup.DrivesPaneHeight));
    // The user drags the bar 60 pixels down.
    QSplitterHandle* bar = dirs->splitter()->handle(1);
    const int before = dirs->drivesContainer()->height();
    // Mouse positions are relative to the bar, and the middle is sure to lie on it.
    const QPoint grip(bar->width() / 2, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    QTest::mouseMove(bar, grip + QPoint(0, 60));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(0, 60));
    EXPECT_EQ(int(TheProgram().setup.DrivesPaneHeight), dirs->drivesContainer()->height());
    // The 2 pixels of tolerance allow for rounding in the drag; the setup value above must match
    // the real height exactly.
    EXPECT_NEAR(dirs->drivesContainer()->height(), before + 60, 2);
    const int dragged = dirs->drivesContainer()->height();
    // The window grows by 100 pixels, all of which must go to the tree so that the drives pane
    // keeps the dragged height.
    frame->resize(300, 600);
    QApplication::processEvents();
    EXPECT_EQ(dirs->drivesContainer()->height(), dragged);
}

TEST_F(DirsFixture, DrivesPaneHeightFollowsTheFontUnlessSaved)
{
    // Without a data file the design's 70 pixels grow with the panes' font.
    start();
    const int designed = ui::DesignPixels(int(kDefaultDrivesPaneHeight), dirs->drivesContainer()->font());
    EXPECT_EQ(int(TheProgram().setup.DrivesPaneHeight), designed);
    started.mainWindow->dirsFrame()->resize(300, 500);
    QApplication::processEvents();
    EXPECT_EQ(dirs->drivesContainer()->height(), designed);
    // Ends the first run in the order TearDown uses, service before window, so that the second
    // start() in this test begins from a reset program.
    TheProgram().service->shutdown();
    started.mainWindow.reset();

    // A height the data file holds is used as it stands, the design's figure too.
    ResetProgram();
    namespace at = fixtures::setup_at;
    fixtures::DataFileBuilder b;
    b.setup().u32(at::MaxOpenWindows, 20).u32(at::DrivesPaneHeight, 70).text(at::DefaultMask, "*");
    QDir().mkpath(home.path() + "/data/vandrel");
    b.writeTo((home.path() + "/data/vandrel/VDL.VDL").toStdString());
    start();
    // Compared with the plain figure rather than with designed, so the test notices if a saved
    // height is scaled by the font.
    EXPECT_EQ(TheProgram().setup.DrivesPaneHeight, 70u);
    started.mainWindow->dirsFrame()->resize(300, 500);
    QApplication::processEvents();
    EXPECT_EQ(dirs->drivesContainer()->height(), 70);
}

TEST_F(DirsFixture, RestoresTreeAtSavedDirectoryAndTheFileWindow)
{
    namespace at = fixtures::setup_at;
    namespace blk = fixtures::block_at;
    fixtures::DataFileBuilder b;
    b.setup().u16(at::OptionFlags, OPT_SAVE_WINDOWS_CONTENTS).text(at::DefaultMask, "*").u32(at::MaxOpenWindows, 9)
        .u32(at::DrivesPaneHeight, 90).u16(at::FormatMark, 12).u16(at::TreeView, 2);
    b.addBlock(vdl::DRVBOXRECORD).text(blk::Text, path("alpha")).words(blk::ColumnLayout, {0, 2, 1, 6, 6, 6, 6, 6, 6, 6});
    b.addBlock(vdl::DIRBOXRECORD)
        .text(blk::Text, path("alpha/sub2"))
        .u32(blk::ContainerInfo + 20, ui::CnrAttr::CV_TREE | ui::CnrAttr::CV_ICON | ui::CnrAttr::CA_TREELINE)
        .words(blk::ColumnLayout, {0, 2, 1, 6, 6, 6, 6, 6, 6, 6});
    b.addBlock(vdl::FLEBOXRECORD)
        .text(blk::Text, path("alpha"))
        .swp(blk::FramePos, {0, 300, 400, 10, 250, 0, 1, 0, 0})
        .words(blk::ColumnLayout, {0, 1, 2, 3, 4, 5, 6, 6, 6, 6});
    writeDataFile(b);

    start();
    settle();
    ui::Container* treeBox = dirs->treeContainer();
    ItemRecord* selected = expectTreeAt(path("alpha/sub2"));
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(treeBox->view(), ui::Container::View::Tree);
    EXPECT_TRUE(treeBox->treeIcons());
    // The drives pane's column layout came from its own block.
    std::vector<QString> titles;
    for (const auto& c : dirs->drivesContainer()->columns()) titles.push_back(c.title);
    EXPECT_EQ(titles, (std::vector<QString>{"Drive", "Total", "Free"}));

    // The file window as saved, its directory marked in use in the tree.
    files::FileWindow* fw = nullptr;
    for (WindowListNode* n : TheProgram().windows.newestFirst())
        if (n->record && n->record->WindowKind == vdl::WK_FILE) fw = qobject_cast<files::FileWindow*>(n->record->Client.data());
    ASSERT_NE(fw, nullptr);
    EXPECT_EQ(fw->record().WindowPath, path("alpha"));
    ItemRecord* alpha = selected->ParentRecord;
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->fullPath(), path("alpha"));
    EXPECT_TRUE(alpha->has(ui::Emphasis::InUse));
    EXPECT_EQ(fw->record().TreeRecord, alpha);

    // Saving writes both blocks back with the tree's directory and container settings.
    std::vector<DataFileBlock> blocks;
    dirs->appendSaveBlocks(blocks);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].BlockType, vdl::DIRBOXRECORD);
    EXPECT_TRUE(blocks[1].ContainerInfo.flWindowAttr() & ui::CnrAttr::CV_TREE);
    EXPECT_EQ(blocks[0].ColumnLayout[1], 2);
}

TEST_F(DirsFixture, FastpathJumpMarksTheOpenedDirectoryInItsTree)
{
    QTemporaryDir other;
    MakeDirs(other.path(), {"one", "two"});
    start();
    ItemRecord* root = choose(fakeDrive(path()));
    ASSERT_NE(root, nullptr);
    // The jump goes to a drive whose tree is cached but not the one shown.
    ItemRecord* otherRoot = choose(fakeDrive(QFile::encodeName(other.path()).toStdString()));
    ASSERT_NE(otherRoot, nullptr);
    // The one entry this test adds, opened below by its index 0.
    TheProgram().fastpaths.InsertSorted(path("gamma"));

    files::FileWindow* fw = files::OpenFastpathEntry(0);
    settle();
    ASSERT_NE(fw, nullptr);
    // root was taken before the jump. Finding the mark beneath it shows that the cached tree was
    // marked and not a newly built one.
    ItemRecord* gamma = Child(root, "gamma");
    ASSERT_NE(gamma, nullptr);
    EXPECT_TRUE(gamma->has(ui::Emphasis::InUse));
    EXPECT_EQ(fw->record().TreeRecord, gamma);
    EXPECT_FALSE(Child(root, "alpha")->has(ui::Emphasis::InUse));
}

TEST_F(DirsFixture, ExpansionsPendingTogetherEachReachTheirNode)
{
    MakeDirs(tree.path(), {"delta/one", "delta/two", "alpha/sub3/x"});
    start();
    ItemRecord* root = choose(fakeDrive(path()));
    ASSERT_NE(root, nullptr);
    ItemRecord* alpha = Child(root, "alpha");
    ItemRecord* delta = Child(root, "delta");
    ASSERT_TRUE(alpha && delta);
    // Both expansions wait behind a request that keeps the service thread without making the
    // program busy (while a read runs, the window refuses expansions like every notification).
    std::promise<void> release;
    // The shared future makes the lambda copyable. The wait in it ends at release.set_value()
    // below, when both expansions have been asked for.
    TheProgram().service->post(vdl::SM_SHOWLOGO, dirs, [gate = release.get_future().share()](ServiceContext&) { gate.wait(); });
    dirs->treeContainer()->expand(alpha);
    dirs->treeContainer()->expand(delta);
    release.set_value();
    settle();
    EXPECT_EQ(Names(alpha->children()), (std::vector<std::string>{"sub1", "sub2", "sub3"}));
    EXPECT_EQ(Names(delta->children()), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(alpha->extraOrEmpty().ChildrenRead && delta->extraOrEmpty().ChildrenRead);

    // A branch thrown away while its read is pending takes the result with it.
    ItemRecord* sub3 = Child(alpha, "sub3");
    ASSERT_NE(sub3, nullptr);
    ASSERT_EQ(sub3->children().size(), 1u) << "placeholder";
    dirs->treeContainer()->expand(sub3);
    // sub3 goes with the children of alpha, so the pointer must not be used from here on. The
    // result that arrives during settle() has to be dropped instead of being put into a node that
    // no longer exists.
    ui::ClearChildren(dirs->treeContainer(), alpha);
    settle();
    EXPECT_TRUE(alpha->children().empty());
}

// The drive's space query decides before the walk whether the drive answers, and its failure
// reaches the user as when the drive's figures are asked for alone.
TEST_F(DirsFixture, DriveThatDoesNotAnswerOrFailsItsSpaceQuery)
{
    struct Case {
        const char* what;
        bool hangs;  // else fails at once with rc
        int rc;
        bool treeBuilt;
        int message;
    };
    const Case cases[] = {
        {"does not answer", true, 0, false, shell::MSG_DRIVE_NOT_ANSWERING},  // a fixed drive
        {"not ready", false, platform::ERROR_NOT_READY, false, shell::MSG_DRIVE_NOT_ANSWERING},
        {"fails", false, platform::ERROR_GEN_FAILURE, true, shell::MSG_DRIVE_IO_ERROR},
    };
    QTemporaryDir other;
    start();
    ItemRecord* good = fakeDrive(QFile::encodeName(other.path()).toStdString());
    std::vector<std::string> shown;
    ui::MessageBox::setResponder([&](const ui::MessageBoxRequest& q) {
        shown.push_back(q.text.toStdString());
        return vdl::MBID_OK;
    });
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A directory of its own per case: a mount whose query still hangs is refused at once.
        const std::string mount = path(QString::fromLatin1(c.what).replace(' ', '_'));
        MakeDirs(tree.path(), {QString::fromLatin1(c.what).replace(' ', '_') + "/inner"});
        platform::SetDriveSpaceProbe([c, mount, released](const std::string& m) {
            if (m != mount) return platform::StatDriveSpace(m);
            if (c.hangs) released.wait();
            platform::DriveSpace failed;
            failed.rc = c.rc;
            return failed;
        });
        ASSERT_NE(choose(good), nullptr);
        ASSERT_FALSE(InfoBar::instance()->isMessageMode());
        ASSERT_EQ(InfoBar::instance()->field(IB_DRIVE_VALUE), other.path());
        shown.clear();
        const uint64_t reads = files::DirectoryReads();

        ItemRecord* root = choose(fakeDrive(mount));
        const auto expected = shell::BuildOperationMessage(c.message, mount, c.rc);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(shown, std::vector<std::string>{expected->text});
        EXPECT_EQ(root != nullptr, c.treeBuilt);
        if (c.treeBuilt) EXPECT_EQ(Names(root->children()), (std::vector<std::string>{"inner"}));
        else EXPECT_EQ(files::DirectoryReads(), reads) << "no walk of a drive that is not ready";
        // No figures of the drive shown before.
        EXPECT_TRUE(InfoBar::instance()->isMessageMode());
    }
    platform::SetDriveSpaceProbe({});
    release.set_value();
}

TEST_F(DirsFixture, RefreshAfterTheDriveWentAwayKeepsOtherTrees)
{
    QTemporaryDir other;
    MakeDirs(other.path(), {"one"});
    start();
    ItemRecord* second = fakeDrive(QFile::encodeName(other.path()).toStdString());
    ItemRecord* otherRoot = choose(second);
    ASSERT_NE(otherRoot, nullptr);
    ItemRecord* gone = fakeDrive(path());
    ASSERT_NE(choose(gone), nullptr);
    dirs->drivesContainer()->removeRecord(gone);

    dirs->command(vdl::CMD_REFRESH_TREE);
    settle();
    EXPECT_EQ(dirs->record().OperationCode, 0);
    EXPECT_EQ(dirs->driveTreeRoot(path()), nullptr);
    EXPECT_EQ(dirs->treeContainer()->records().size(), startTrees + 1);

    // The next choice shows the other drive's cached tree instead of reading it anew.
    const uint64_t reads = files::DirectoryReads();
    EXPECT_EQ(choose(second), otherRoot);
    EXPECT_EQ(files::DirectoryReads(), reads);
    EXPECT_EQ(dirs->treeContainer()->records().size(), startTrees + 1);
}

TEST_F(DirsFixture, DirectoryInfoCountsOnlyFilesTheSearchAttributesFind)
{
    using platform::FILE_HIDDEN;
    using platform::FILE_SYSTEM;
    MakeDirs(tree.path(), {"counted"});
    const QString dir = tree.path() + "/counted";
    WriteFile(dir + "/plain.txt", 1);
    WriteFile(dir + "/.dot", 2);
    WriteFile(dir + "/dosHidden.txt", 4);
    WriteFile(dir + "/dosSystem.txt", 8);
    if (platform::WriteAttributes(path("counted/dosHidden.txt"), FILE_HIDDEN) != platform::NO_ERROR ||
        platform::WriteAttributes(path("counted/dosSystem.txt"), FILE_SYSTEM) != platform::NO_ERROR)
        GTEST_SKIP() << "the file system keeps no DOS attributes";

    struct Case { uint32_t attributes; uint32_t files; uint64_t bytes; };
    // A dot name adds its bytes only, as a node would never be made of it.
    for (const Case& c : {Case{0, 1, 1}, Case{FILE_HIDDEN, 2, 1 + 2 + 4}, Case{FILE_SYSTEM, 2, 1 + 8},
                          Case{FILE_HIDDEN | FILE_SYSTEM, 3, 1 + 2 + 4 + 8}}) {
        SCOPED_TRACE(c.attributes);
        files::TreeReadOptions options;
        options.directoryInfo = true;
        options.searchAttributes = c.attributes;
        files::TreeRead read = files::ReadSubdirectories(path(), ui::DriveKinds::Fixed, options);
        const auto it = std::find_if(read.children.begin(), read.children.end(),
                                     [](const auto& r) { return r->FileName == "counted"; });
        ASSERT_NE(it, read.children.end());
        EXPECT_EQ((*it)->extraOrEmpty().FileCount, c.files);
        EXPECT_EQ((*it)->extraOrEmpty().FileBytes, c.bytes);
    }

    // The window reads with the setup's attributes.
    start();
    TheProgram().setupStore.set(&core::SetupRecord::OptionFlags, TheProgram().setup.OptionFlags | OPT_DISPLAY_DIRECTORY_INFO);
    TheProgram().setupStore.set(&core::SetupRecord::SearchAttributes, FILE_SYSTEM);
    ItemRecord* root = choose(fakeDrive(path()));
    ASSERT_NE(root, nullptr);
    ItemRecord* counted = Child(root, "counted");
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(counted->extraOrEmpty().FileCount, 2u);
    EXPECT_EQ(counted->extraOrEmpty().FileBytes, 9u);
}

TEST_F(DirsFixture, DirectoryInfoReportsADirectoryItCouldNotRead)
{
    // A linked directory is probed while its parent is open; with no descriptor to spare that
    // probe fails, and the build says so instead of showing the link as empty.
    ASSERT_EQ(symlink(path("alpha").c_str(), path("link").c_str()), 0);
    start();
    TheProgram().setupStore.set(&core::SetupRecord::OptionFlags, TheProgram().setup.OptionFlags | OPT_DISPLAY_DIRECTORY_INFO);
    std::vector<std::string> shown;
    ui::MessageBox::setResponder([&](const ui::MessageBoxRequest& q) {
        shown.push_back(q.text.toStdString());
        return vdl::MBID_CANCEL;
    });
    ItemRecord* drive = fakeDrive(path());
    settle();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    {
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        close(fd);
        rlimit lowered = saved;
        lowered.rlim_cur = rlim_t(fd + 1);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    dirs->chooseDrive(drive);
    const bool delivered = QTest::qWaitFor([&] { return !shown.empty(); }, 10000);
    setrlimit(RLIMIT_NOFILE, &saved);
    settle();
    ASSERT_TRUE(delivered);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().rfind("I/O error during file operation on ", 0), 0u) << shown.front();
    EXPECT_NE(shown.front().find(".  RC = 4"), std::string::npos) << shown.front();
    ItemRecord* root = dirs->driveTreeRoot(path());
    ASSERT_NE(root, nullptr);
    ItemRecord* link = Child(root, "link");
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->extraOrEmpty().ChildrenRead);
}

// While an operation runs the window opens no context menu and reads no branch (the branch
// closes again); once the operation is over both work.
TEST_F(DirsFixture, ContextMenusAndExpansionsWaitWhileAnOperationRuns)
{
    QDir().mkpath(QString::fromStdString(path("alpha/inner")));
    start();
    ItemRecord* root = choose(fakeDrive(path()));
    ASSERT_NE(root, nullptr);
    ItemRecord* alpha = Child(root, "alpha");
    ASSERT_NE(alpha, nullptr);
    ASSERT_FALSE(alpha->extraOrEmpty().ChildrenRead);
    ui::Container* treeBox = dirs->treeContainer();
    fixtures::PopupMenuCloser menus;
    // The busy pass comes first, because the refused expansion has to leave alpha unread for the
    // second pass, which then reads it.
    for (const bool busy : {true, false}) {
        SCOPED_TRACE(busy);
        const int before = menus.closed;
        SetOperationBusy(busy);
        for (ui::Container* c : {dirs->drivesContainer(), treeBox})
            emit c->contextMenuRequested(nullptr, c->mapToGlobal(QPoint(5, 5)));
        treeBox->expand(alpha);
        // Gives the event loop time while the busy flag is still set; cleared at once, the flag
        // might be gone before a menu or an expansion was handled.
        QTest::qWait(50);
        SetOperationBusy(false);
        settle();
        // closed is a running count, so the difference is used: one menu from each of the two
        // containers, or none while busy.
        EXPECT_EQ(menus.closed - before, busy ? 0 : 2);
        EXPECT_EQ(alpha->extraOrEmpty().ChildrenRead, !busy);
        EXPECT_EQ(treeBox->isExpanded(alpha), !busy);
        if (!busy) EXPECT_NE(Child(alpha, "inner"), nullptr);
    }
}

// Without a data file, and with one that names no directory, the tree of the drive that holds
// the home directory is built with the home directory selected; the drive shown is the
// selected one, which Find and the disk utilities act on.
TEST_F(DirsFixture, FirstStartShowsTheHomeDirectoryInItsTree)
{
    env.set("HOME", path("alpha/sub2").c_str());
    for (const bool dataFile : {false, true}) {
        SCOPED_TRACE(dataFile ? "a data file without tree blocks" : "no data file");
        if (dataFile) {
            started.mainWindow.reset();
            ResetProgram();
            fixtures::DataFileBuilder b;
            b.setup().text(fixtures::setup_at::DefaultMask, "*").u32(fixtures::setup_at::MaxOpenWindows, 9);
            writeDataFile(b);
        }
        start();
        settle();
        expectTreeAt(path("alpha/sub2"));
    }
}

// The tree block brings back the drive and the directory left selected in its tree with every
// save mode (Save Setup with "None" writes it too); a save keeps the directory selected last.
TEST_F(DirsFixture, TreeComesBackAtTheSelectedDirectoryWhateverTheSaveMode)
{
    namespace at = fixtures::setup_at;
    namespace blk = fixtures::block_at;
    for (const uint16_t mode : {uint16_t(0), uint16_t(OPT_SAVE_WINDOWS), uint16_t(OPT_SAVE_WINDOWS_CONTENTS)}) {
        SCOPED_TRACE(mode);
        started.mainWindow.reset();
        ResetProgram();
        fixtures::DataFileBuilder b;
        b.setup().u16(at::OptionFlags, mode).text(at::DefaultMask, "*").u32(at::MaxOpenWindows, 9);
        b.addBlock(vdl::DRVBOXRECORD).text(blk::Text, "/");
        b.addBlock(vdl::DIRBOXRECORD).text(blk::Text, path("alpha/sub2/deep"));
        writeDataFile(b);
        start();
        settle();
        ui::Container* treeBox = dirs->treeContainer();
        ItemRecord* selected = expectTreeAt(path("alpha/sub2/deep"));
        ASSERT_NE(selected, nullptr);

        // The user selects another directory: that one is saved.
        ItemRecord* sub1 = Child(selected->ParentRecord->ParentRecord, "sub1");
        ASSERT_NE(sub1, nullptr);
        treeBox->setEmphasis(sub1, ui::Emphasis::Selected, true);
        std::vector<DataFileBlock> blocks;
        dirs->appendSaveBlocks(blocks);
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(blocks[1].BlockType, vdl::DIRBOXRECORD);
        EXPECT_EQ(blocks[1].Text, path("alpha/sub1"));
    }
}
