// The windows follow an operation: the file window of a directory is found, and a fresh record
// for a path replaces the stale one.
#include "fixtures/ProgramFixture.h"
#include "ops/WindowUpdates.h"
#include "ui/Container.h"

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

namespace {

class WindowUpdatesFixture : public fixtures::ProgramFixture {};

TEST_F(WindowUpdatesFixture, ARefreshedEntryReplacesItsRecord)
{
    const std::string dir = path("shown");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    for (const char* name : {"a.txt", "b.txt"}) std::ofstream(dir + "/" + name) << "x";
    start();
    files::FileWindow* window = openFileWindow(dir);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ops::FindFileWindow(dir), window);
    EXPECT_EQ(ops::FindFileWindow(path("elsewhere")), nullptr);

    ui::Container* container = window->container();
    const size_t before = container->recordCount();
    std::ofstream(dir + "/new \xff.txt") << "grown";
    ui::ItemRecord* added = ops::InsertRefreshed(container, nullptr, ops::ReadEntryRecord(dir + "/new \xff.txt", false));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(container->recordCount(), before + 1);
    // Where the window's sort puts it, as every inserted record.
    const auto records = container->records();
    EXPECT_NE(std::find(records.begin(), records.end(), added), records.end());
    EXPECT_EQ(added->Size, 5u);

    // Again for an existing path: replaced, not added.
    std::ofstream(dir + "/a.txt") << "longer content";
    ui::ItemRecord* replaced = ops::InsertRefreshed(container, nullptr, ops::ReadEntryRecord(dir + "/a.txt", false));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(container->recordCount(), before + 1);
    EXPECT_EQ(replaced->Size, 14u);
    int named = 0;
    for (ui::ItemRecord* r : container->records()) named += r->fullPath() == dir + "/a.txt";
    EXPECT_EQ(named, 1);

    // A path that does not exist gives nothing and changes nothing.
    EXPECT_EQ(ops::InsertRefreshed(container, nullptr, ops::ReadEntryRecord(dir + "/gone", false)), nullptr);
    EXPECT_EQ(container->recordCount(), before + 1);
}

}  // namespace
