// A file window follows what the program changes in its directory: entries added (a fresh
// record replaces a stale one), changed, renamed and removed, and the directory gone.
#include "core/DirectoryChanges.h"
#include "core/Program.h"
#include "fixtures/ProgramFixture.h"
#include "fixtures/WaitUntil.h"
#include "platform/FileAttributes.h"
#include "ui/Container.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <fstream>
#include <sys/stat.h>

namespace {

using core::DirectoryChange;
using Kind = DirectoryChange::Kind;

class FollowChangesFixture : public fixtures::ProgramFixture {
protected:
    void publish(const std::vector<DirectoryChange>& changes) { core::TheProgram().directoryChanges.publish(changes); }
    DirectoryChange read(Kind kind, const std::string& file) { return DirectoryChange::withEntry(kind, file, false); }
    int countNamed(ui::Container* container, const std::string& p)
    {
        int n = 0;
        for (ui::ItemRecord* r : container->records()) n += r->fullPath() == p;
        return n;
    }
};

TEST_F(FollowChangesFixture, AddedEntriesReplaceStaleRecordsInOneBatch)
{
    const std::string dir = path("shown");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    for (const char* name : {"a.txt", "b.txt"}) std::ofstream(dir + "/" + name) << "x";
    start();
    files::FileWindow* window = openFileWindow(dir);
    ASSERT_NE(window, nullptr);
    const core::DirectoryChanges& bus = core::TheProgram().directoryChanges;
    EXPECT_TRUE(bus.shown(dir));
    EXPECT_TRUE(bus.shown(dir + "/"));
    EXPECT_FALSE(bus.shown(path("elsewhere")));

    ui::Container* container = window->container();
    const size_t before = container->recordCount();
    std::ofstream(dir + "/new \xff.txt") << "grown";
    std::ofstream(dir + "/a.txt") << "longer content";
    // A new entry, an existing one again, and the same one twice in one batch: shown once each,
    // as they are now.
    publish({read(Kind::Added, dir + "/new \xff.txt"), read(Kind::Added, dir + "/a.txt"), read(Kind::Added, dir + "/a.txt")});
    EXPECT_EQ(container->recordCount(), before + 1);
    EXPECT_EQ(countNamed(container, dir + "/a.txt"), 1);
    EXPECT_EQ(countNamed(container, dir + "/new \xff.txt"), 1);
    for (ui::ItemRecord* r : container->records()) {
        if (r->fullPath() == dir + "/a.txt") {
            EXPECT_EQ(r->Size, 14u);
        }
        if (r->fullPath() == dir + "/new \xff.txt") {
            EXPECT_EQ(r->Size, 5u);
        }
    }

    // The lookup follows inserts and removals: a record that came back after its former one
    // was removed is still replaced, not doubled.
    for (ui::ItemRecord* r : container->records())
        if (r->fullPath() == dir + "/b.txt") container->removeRecords({r});
    publish({read(Kind::Added, dir + "/b.txt")});
    publish({read(Kind::Added, dir + "/b.txt")});
    EXPECT_EQ(countNamed(container, dir + "/b.txt"), 1);
    EXPECT_EQ(container->recordCount(), before + 1);

    // An entry that cannot be read, or one of another directory, changes nothing.
    publish({read(Kind::Added, dir + "/gone")});
    std::ofstream(path("other.txt")) << "x";
    publish({read(Kind::Added, path("other.txt"))});
    EXPECT_EQ(container->recordCount(), before + 1);
}

TEST_F(FollowChangesFixture, ChangedRenamedRemovedAndGone)
{
    const std::string dir = path("shown");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("other").c_str(), 0755), 0);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) std::ofstream(dir + "/" + name) << "x";
    start();
    files::FileWindow* window = openFileWindow(dir);
    ASSERT_NE(window, nullptr);
    ui::Container* container = window->container();
    const auto record = [&](const std::string& p) -> ui::ItemRecord* {
        for (ui::ItemRecord* r : container->records())
            if (r->fullPath() == p) return r;
        return nullptr;
    };
    ASSERT_NE(record(dir + "/a.txt"), nullptr);
    container->setEmphasis(record(dir + "/a.txt"), ui::Emphasis::Selected, true);

    // Changed: the record keeps its place and emphasis and shows the entry as it is now.
    ASSERT_EQ(chmod((dir + "/a.txt").c_str(), 0444), 0);
    std::ofstream(dir + "/a.txt", std::ios::app) << "more";
    publish({read(Kind::Changed, dir + "/a.txt")});
    ASSERT_NE(record(dir + "/a.txt"), nullptr);
    EXPECT_TRUE(record(dir + "/a.txt")->Attributes & platform::FILE_READONLY);
    EXPECT_EQ(record(dir + "/a.txt")->Size, 5u);
    EXPECT_TRUE(record(dir + "/a.txt")->Attr & ui::Emphasis::Selected);

    // Renamed within the directory, out of it, removed.
    publish({DirectoryChange::moved(dir + "/b.txt", dir + "/b2.txt", false),
             DirectoryChange::moved(dir + "/c.txt", path("other/c.txt"), false)});
    EXPECT_EQ(record(dir + "/b.txt"), nullptr);
    ASSERT_NE(record(dir + "/b2.txt"), nullptr);
    EXPECT_EQ(record(dir + "/b2.txt")->FileName, "b2.txt");
    EXPECT_EQ(record(dir + "/c.txt"), nullptr);
    publish({DirectoryChange::removed(dir + "/a.txt", false)});
    EXPECT_EQ(record(dir + "/a.txt"), nullptr);

    // The directory itself gone: the window closes.
    QPointer<QMdiSubWindow> frame(window->frame());
    ASSERT_TRUE(frame);
    publish({DirectoryChange::gone(dir)});
    EXPECT_TRUE(fixtures::WaitUntil([&] { return !frame || !frame->isVisible(); }));
}

}  // namespace
