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

    // The record a refresh inserted is found by the next one, and so is a record that came
    // back after its former one was removed: the lookup follows inserts and removals.
    const auto countNamed = [&](const std::string& p) {
        int n = 0;
        for (ui::ItemRecord* r : container->records()) n += r->fullPath() == p;
        return n;
    };
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(ops::InsertRefreshed(container, nullptr, ops::ReadEntryRecord(dir + "/new \xff.txt", false)), nullptr);
        EXPECT_EQ(countNamed(dir + "/new \xff.txt"), 1);
    }
    for (ui::ItemRecord* r : container->records())
        if (r->fullPath() == dir + "/b.txt") container->removeRecords({r});
    auto again = ops::ReadEntryRecord(dir + "/b.txt", false);
    ASSERT_FALSE(again.records.empty());
    container->insertRecord(std::move(again.records.front()));
    ASSERT_NE(ops::InsertRefreshed(container, nullptr, ops::ReadEntryRecord(dir + "/b.txt", false)), nullptr);
    EXPECT_EQ(countNamed(dir + "/b.txt"), 1);
    EXPECT_EQ(container->recordCount(), before + 1);

    // A path that does not exist gives nothing and changes nothing.
    EXPECT_EQ(ops::InsertRefreshed(container, nullptr, ops::ReadEntryRecord(dir + "/gone", false)), nullptr);
    EXPECT_EQ(container->recordCount(), before + 1);
}

}  // namespace
