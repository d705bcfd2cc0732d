// File windows over slow and dead file systems (a stand-in reader sleeps or blocks): the GUI
// thread never waits on them, a read that does not answer within the drive time limit shows
// "not ready" while the rest of the program goes on, and the shutdown does not wait for it.
#include "fixtures/ProgramFixture.h"
#include "fixtures/SlowDirectories.h"
#include "files/Fastpath.h"
#include "files/Listing.h"
#include "core/ServiceThread.h"
#include "shell/OperationMessages.h"
#include "ui/Container.h"
#include "ui/StatusLine.h"
#include "resources/CommandIds.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using files::FileWindow;

struct SlowFileSystem : fixtures::ProgramFixture {
    std::string live, dead;

    void SetUp() override
    {
        ProgramFixture::SetUp();
        live = path("live");
        dead = path("dead");
        for (const std::string& d : {live, dead}) {
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(d + "/inner")));
            touch(d + "/file");
        }
        start();
        core::TheProgram().logoTime = 0;
    }
    static void touch(const std::string& file)
    {
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    static bool shows(FileWindow* w, const std::string& name)
    {
        for (ui::ItemRecord* r : w->container()->records())
            if (r->FileName == name) return true;
        return false;
    }
    // The file window whose directory is `directory`, or nullptr.
    static FileWindow* windowOf(const std::string& directory)
    {
        for (core::WindowListNode* node : core::TheProgram().windows.newestFirst())
            if (auto* w = node->record ? qobject_cast<FileWindow*>(node->record->Client.data()) : nullptr)
                if (w->record().WindowPath == directory) return w;
        return nullptr;
    }
    size_t notReadyBoxes() const
    {
        // The drive of the temporary directory, as the mount table tells.
        const QString text = QString::fromStdString(shell::NotReadyMessage(dead).text);
        return size_t(std::count_if(boxes.begin(), boxes.end(), [&](const auto& b) { return b.text == text; }));
    }
    static bool waitFor(const std::function<bool()>& done, int ms = 5000) { return QTest::qWaitFor(done, ms); }
};

// A timer on the GUI thread: how often it fired tells whether the thread went on.
struct Ticker {
    QTimer timer;
    int ticks = 0;
    Ticker()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start();
    }
};

TEST_F(SlowFileSystem, EnterOnASlowDirectoryKeepsTheGuiGoing)
{
    FileWindow* parent = openFileWindow(path(""));
    ASSERT_NE(parent, nullptr);
    ui::ItemRecord* entry = nullptr;
    for (ui::ItemRecord* r : parent->container()->records())
        if (r->FileName == "live") entry = r;
    ASSERT_NE(entry, nullptr);
    fixtures::SlowDirectories standIn(1000ms);
    standIn.slow(live, 300ms);  // each open of it: slow, but within the limit

    Ticker ticker;
    QElapsedTimer enter;
    enter.start();
    emit parent->container()->enter(entry);
    EXPECT_LT(enter.elapsed(), 150) << "Enter waited for the file system";
    ASSERT_TRUE(waitFor([&] { FileWindow* w = windowOf(live); return w && shows(w, "file") && shows(w, "inner"); }));
    EXPECT_GE(ticker.ticks, 20);
    EXPECT_EQ(notReadyBoxes(), 0u) << "slow is not dead";
    EXPECT_GE(standIn.reads(live), 2) << "resolved and listed through the stand-in";
}

TEST_F(SlowFileSystem, StuckDirectoryShowsNotReadyWhileAnotherWindowStillLists)
{
    FileWindow* deadWindow = openFileWindow(dead);
    FileWindow* liveWindow = openFileWindow(live);
    ASSERT_TRUE(deadWindow && liveWindow && shows(deadWindow, "file"));
    touch(live + "/new");
    fixtures::SlowDirectories standIn(200ms);
    standIn.stuck(dead);
    Ticker ticker;

    // Through the service thread: the stuck read holds only a thread of its own. (Posted
    // directly: a Refresh command given while the first listing runs would be refused as busy.)
    ASSERT_TRUE(files::PostListDirectory(deadWindow, dead + "/*"));
    ASSERT_TRUE(files::PostListDirectory(liveWindow, live + "/*"));
    ASSERT_TRUE(waitFor([&] { return shows(liveWindow, "new") && notReadyBoxes() == 1; }));
    EXPECT_EQ(deadWindow->container()->recordCount(), 0u);
    EXPECT_EQ(deadWindow->statusLine()->mainText(), "0 Dir(s)  0 File(s)   0 bytes occupied");
    EXPECT_GE(ticker.ticks, 10);

    // Asked for on the GUI thread: it goes on at once and shows the same.
    QElapsedTimer asked;
    asked.start();
    EXPECT_EQ(files::ListDirectory(deadWindow, dead + "/*"), files::kListingContinues);
    EXPECT_LT(asked.elapsed(), 150);
    EXPECT_EQ(files::ListDirectory(liveWindow, live + "/*"), 0) << "a directory that answers is shown at once";
    EXPECT_TRUE(shows(liveWindow, "new"));
    ASSERT_TRUE(waitFor([&] { return notReadyBoxes() == 2; }));
    EXPECT_EQ(deadWindow->container()->recordCount(), 0u);
    EXPECT_TRUE(core::TheProgram().service->idle());
}

TEST_F(SlowFileSystem, FastpathToAStuckOrSlowPath)
{
    fixtures::SlowDirectories standIn(200ms);
    standIn.stuck(dead);
    standIn.slow(live, 100ms);
    core::TheProgram().fastpaths.InsertSorted(dead);
    core::TheProgram().fastpaths.InsertSorted(live);  // sorted: dead first
    Ticker ticker;
    for (const bool stuck : {true, false}) {
        SCOPED_TRACE(stuck ? "stuck" : "slow");
        QElapsedTimer asked;
        asked.start();
        EXPECT_EQ(files::OpenFastpathEntry(stuck ? 0 : 1), nullptr) << "not answered at once";
        EXPECT_LT(asked.elapsed(), 150);
        if (stuck) {
            ASSERT_TRUE(waitFor([&] { return notReadyBoxes() == 1; }));
            EXPECT_EQ(windowOf(dead), nullptr);
        } else {
            ASSERT_TRUE(waitFor([&] { FileWindow* w = windowOf(live); return w && shows(w, "file"); }));
            EXPECT_EQ(notReadyBoxes(), 1u);
        }
    }
    EXPECT_GE(ticker.ticks, 10);
}

// A bind mount for the test's life; `ok` says whether the machine allowed it.
struct BindMount {
    std::string target;
    bool ok = false;
    BindMount(const std::string& source, std::string at) : target(std::move(at))
    {
        ok = ::mkdir(target.c_str(), 0755) == 0 && ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount()
    {
        if (ok) ::umount2(target.c_str(), MNT_DETACH);
    }
};

// A directory holding the mount point of a file system that does not answer: its other entries
// are listed at once, the mount point as not ready (no message: the listing itself answered),
// and its record fills in when the file system answers.
TEST_F(SlowFileSystem, AStuckMountPointIsShownNotReadyAndFillsInWhenItAnswers)
{
    BindMount mount(dead, live + "/mnt");
    if (!mount.ok) GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
    const auto names = [](FileWindow* w) {
        std::vector<std::string> out;
        for (const ui::ItemRecord* r : w->container()->records()) out.push_back(r->displayText().toStdString());
        std::sort(out.begin(), out.end());
        return out;
    };
    // Answering, it is listed like any directory.
    FileWindow* w = openFileWindow(live);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(waitFor([&] { return names(w) == std::vector<std::string>{"<UP_DIR>", "file", "inner/", "mnt/"}; }));
    for (const bool throughService : {false, true}) {
        SCOPED_TRACE(throughService ? "service" : "GUI thread");
        auto standIn = std::make_unique<fixtures::SlowDirectories>(200ms);
        standIn->stuck(mount.target);
        Ticker ticker;
        if (throughService) ASSERT_TRUE(files::PostListDirectory(w, live + "/*"));
        else ASSERT_EQ(openFileWindow(live), w);  // listed again
        ASSERT_TRUE(waitFor([&] { return shows(w, "file") && standIn->reads(mount.target) == 1; }));
        EXPECT_EQ(names(w), (std::vector<std::string>{"<UP_DIR>", "file", "inner/", "mnt/ (not ready)"}));
        EXPECT_EQ(w->statusLine()->mainText(), "2 Dir(s)  1 File(s)   0 bytes occupied");
        EXPECT_GE(ticker.ticks, 1);
        standIn.reset();  // the file system answers
        ASSERT_TRUE(waitFor([&] { return shows(w, "mnt") && names(w).back() == "mnt/"; }));
        EXPECT_EQ(names(w), (std::vector<std::string>{"<UP_DIR>", "file", "inner/", "mnt/"}));
        EXPECT_EQ(w->statusLine()->mainText(), "2 Dir(s)  1 File(s)   0 bytes occupied");
    }
    waitForService();
    EXPECT_EQ(notReadyBoxes(), 0u);
}

TEST_F(SlowFileSystem, ExitDoesNotWaitForAStuckRead)
{
    FileWindow* deadWindow = openFileWindow(dead);
    ASSERT_NE(deadWindow, nullptr);
    fixtures::SlowDirectories standIn(10s);  // far beyond what the exit may take
    standIn.stuck(dead);
    deadWindow->command(vdl::CMD_REFRESH_FILES);
    ASSERT_TRUE(waitFor([&] { return standIn.reads(dead) == 1; }));
    QElapsedTimer exit;
    exit.start();
    core::TheProgram().service->shutdown();
    EXPECT_LT(exit.elapsed(), 1000);
}

}  // namespace
