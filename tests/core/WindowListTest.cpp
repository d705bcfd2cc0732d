/*
 * Exercises the list of open windows and the two menus built from it. Windows are added at the
 * head, so the list, its ring and both menus run from newest to oldest, and the first window added
 * stays as the oldest node. The fixture owns the window records while the list refers to them by
 * pointer. The menu tests check the number of entries, their command ids and how long names are
 * shortened.
 */
#include "core/WindowList.h"
#include "resources/ContextMenus.h"

#include <gtest/gtest.h>

using namespace core;

namespace {
struct ListFixture : ::testing::Test {
    WindowList list;
    // Holding the records by unique_ptr keeps their addresses fixed when the vector grows; the
    // list nodes and the tests keep plain pointers to them.
    std::vector<std::unique_ptr<WindowRecord>> records;
    WindowRecord* add(const std::string& name, vdl::WindowKind kind = vdl::WK_FILE)
    {
        records.push_back(std::make_unique<WindowRecord>());
        records.back()->WindowKind = kind;
        list.AddWindow(name, records.back().get());
        return records.back().get();
    }
};
}  // namespace

TEST_F(ListFixture, NewestFirstAndOldestNeverRemoved)
{
    WindowRecord* tree = add(kDirectoryWindowName, vdl::WK_TREE);
    WindowRecord* a = add("/a/*");
    WindowRecord* b = add("/b/*");
    ASSERT_EQ(list.head()->record, b);
    EXPECT_EQ(b->ListNode, list.head());

    WindowRecord* neighbour = nullptr;
    // The oldest window is refused and the size stays 3; the same call works for the newer ones
    // below.
    EXPECT_FALSE(list.RemoveWindow(tree, &neighbour));
    EXPECT_EQ(list.size(), 3u);

    EXPECT_TRUE(list.RemoveWindow(b, &neighbour));
    EXPECT_EQ(neighbour, a);
    EXPECT_EQ(b->ListNode, nullptr);
    // Closing the only file window leaves the Drives and Directory window as the neighbour.
    EXPECT_TRUE(list.RemoveWindow(a, &neighbour));
    EXPECT_EQ(neighbour, tree);
    EXPECT_EQ(list.size(), 1u);
    WindowRecord stranger;
    // A record that was never added is refused, and the neighbour argument may be left out.
    EXPECT_FALSE(list.RemoveWindow(&stranger));
}

TEST_F(ListFixture, RingCyclesNewestToOldestAndStartsAgain)
{
    WindowRecord* tree = add(kDirectoryWindowName, vdl::WK_TREE);
    WindowRecord* a = add("/a/*");
    WindowRecord* b = add("/b/*");
    std::vector<WindowRecord*> seen;
    // Four steps over three windows, so the last one shows the wrap from the oldest back to the
    // newest.
    for (int i = 0; i < 4; ++i) seen.push_back(list.nextInRing()->record);
    EXPECT_EQ(seen, (std::vector<WindowRecord*>{b, a, tree, b}));

    // The cursor is on a now; removing that node restarts the ring at the head.
    list.RemoveWindow(a);
    EXPECT_EQ(list.nextInRing()->record, b);
    EXPECT_EQ(list.nextInRing()->record, tree);
}

TEST_F(ListFixture, WindowMenuListsAtMostNineteenNumberedAndShortened)
{
    add(kDirectoryWindowName, vdl::WK_TREE);
    // Makes 25 windows with the tree window, more than the menu takes; the oldest ones, the tree
    // window among them, drop out.
    for (int i = 0; i < 24; ++i) add("/home/user/projects/a-rather-long-directory-name-" + std::to_string(i) + "/*");
    auto entries = BuildWindowMenuEntries(list);
    ASSERT_EQ(entries.size(), 19u);
    EXPECT_EQ(entries.front().first, vdl::CMD_WINDOW_FIRST);
    EXPECT_EQ(entries.back().first, vdl::CMD_WINDOW_LAST);
    for (size_t i = 0; i < entries.size(); ++i) {
        // The 31 characters include the number and its dot.
        EXPECT_LE(entries[i].second.size(), 31u) << entries[i].second;
        EXPECT_EQ(entries[i].second.rfind(std::to_string(i + 1) + ".", 0), 0u) << entries[i].second;
    }
    // Long specifications keep their first component, the end of the last directory and the
    // mask, so that the windows can be told apart.
    for (size_t i = 0; i < entries.size(); ++i) {
        // Entry 0 is the newest window, number 23, and entry 18 is number 5. The dash in front
        // keeps 3 from matching 13 or 23.
        const std::string end = "-" + std::to_string(23 - i) + "/*";
        EXPECT_EQ(entries[i].second.rfind(std::to_string(i + 1) + "./.../", 0), 0u) << entries[i].second;
        EXPECT_EQ(entries[i].second.substr(entries[i].second.size() - end.size()), end) << entries[i].second;
    }

    WindowList small;
    WindowRecord r;
    small.AddWindow("Directory Window", &r);
    auto one = BuildWindowMenuEntries(small);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].second, "1.Directory Window");
}

TEST_F(ListFixture, CompareOffersTheOtherFileClassWindowsNewestFirstUpToTwenty)
{
    add(kDirectoryWindowName, vdl::WK_TREE);
    WindowRecord* file = add("/f/*");
    WindowRecord* find = add("Find - *.txt", vdl::WK_FIND);
    add("View - /f/a.txt", vdl::WK_VIEWER);
    WindowRecord* archive = add("/f/a.zip", vdl::WK_ARCHIVE);
    WindowRecord* self = add("/self/*");
    const auto recordsOf = [](const std::vector<WindowListNode*>& nodes) {
        std::vector<WindowRecord*> out;
        for (WindowListNode* n : nodes) out.push_back(n->record);
        return out;
    };
    // The tree window, the viewer and the window that asks are left out.
    EXPECT_EQ(recordsOf(CompareCandidates(list, self)), (std::vector<WindowRecord*>{archive, find, file}));
    const auto entries = BuildCompareMenuEntries(list, self);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (std::pair<int, std::string>{vdl::CMD_COMPARE_FIRST, "1./f/a.zip"}));
    EXPECT_EQ(entries[2], (std::pair<int, std::string>{vdl::CMD_COMPARE_FIRST + 2, "3./f/*"}));

    // With the three from before there are 28 candidates, cut to the newest 20, so number 24 comes
    // first.
    for (int i = 0; i < 25; ++i) add("/more/" + std::to_string(i) + "/*");
    const auto many = BuildCompareMenuEntries(list, self);
    ASSERT_EQ(many.size(), 20u);
    EXPECT_EQ(many.back().first, vdl::CMD_WINDOW_COMMAND_LAST);
    EXPECT_EQ(many.front().second, "1./more/24/*");

    // A deep path keeps its last directory before the mask; a long mask or archive name goes
    // as a path does.
    add("/home/user/projects/alpha/very long directory name/Documents/*");
    add("/home/user/archives/a rather long archive name of a zip.zip", vdl::WK_ARCHIVE);
    const auto deep = BuildCompareMenuEntries(list, self);
    // The archive was added last and so comes first. Its text fills the 31 characters exactly: 2
    // for the number, 8 for "/.../..." and 21 from the end of the name.
    EXPECT_EQ(deep[0].second, "1./.../...ive name of a zip.zip");
    EXPECT_EQ(deep[1].second, "2./.../Documents/*");
}
