// Compare in the running program: two file windows on real temporary directories, the
// command from the Compare submenu, the differences selected in both windows.
#include "files/ContextMenu.h"
#include "fixtures/FileContents.h"
#include "fixtures/ProgramFixture.h"
#include "resources/ContextMenus.h"
#include "core/OperationState.h"
#include "ui/Container.h"
#include "ui/StatusLine.h"

#include <QMenu>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr time_t kOld = 1'700'000'000;
constexpr time_t kNew = 1'700'000'100;

class Compare : public fixtures::ProgramFixture {
protected:
    // A file of `bytes` last written at `when`.
    void file(const std::string& relative, time_t when, const std::string& bytes = "x")
    {
        fixtures::WriteFile(path(relative), bytes);
        stamp(relative, when);
    }
    void directory(const std::string& relative, time_t when = kOld)
    {
        ::mkdir(path(relative).c_str(), 0755);
        stamp(relative, when);
    }
    void stamp(const std::string& relative, time_t when)
    {
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path(relative).c_str(), times, 0), 0);
    }
    // The shown texts of the selected records, in container order.
    static std::vector<std::string> selected(files::FileWindow* window)
    {
        std::vector<std::string> texts;
        for (const ui::ItemRecord* r : window->container()->records())
            if (r->has(ui::Emphasis::Selected)) texts.push_back(r->displayText().toStdString());
        return texts;
    }
    // Chooses item `n` of the window's Compare submenu and waits for the comparison.
    void compare(files::FileWindow* window, int n)
    {
        window->command(vdl::CMD_COMPARE_FIRST + n);
        waitForService();
    }
    // Starts the program and opens a file window on each directory, in this order.
    std::vector<files::FileWindow*> startWithWindowsOn(std::initializer_list<const char*> directories)
    {
        start();
        std::vector<files::FileWindow*> windows;
        for (const char* d : directories) {
            windows.push_back(openFileWindow(path(d)));
            if (!windows.back()) ADD_FAILURE() << "no window on " << d;
        }
        waitForService();
        return windows;
    }
    using Texts = std::vector<std::string>;
};

TEST_F(Compare, SelectsInBothWindowsWhatIsMissingOrDatedOtherwise)
{
    for (const char* side : {"left", "right"}) {
        directory(side);
        directory(std::string(side) + "/same");
        file(std::string(side) + "/equal.txt", kOld);
    }
    file("left/only-left.txt", kOld);
    directory("right/only-right");
    file("left/changed.txt", kOld);
    file("right/changed.txt", kNew);
    file("left/sized.bin", kOld, "short");
    file("right/sized.bin", kOld, "very much longer");
    file("left/Case.txt", kOld);
    file("right/case.txt", kOld);
    file("left/item", kOld);
    directory("right/item");
    for (const char* side : {"left", "right"}) stamp(side, kOld);  // the entries above changed them

    const auto windows = startWithWindowsOn({"left", "right"});
    files::FileWindow* left = windows[0];
    files::FileWindow* right = windows[1];
    ASSERT_TRUE(left && right);
    left->command(vdl::CMD_SELECT_ALL);  // only the differences are left selected
    compare(right, 0);                   // the newest other window: left

    EXPECT_EQ(selected(left), (Texts{"Case.txt", "changed.txt", "item", "only-left.txt"}));
    EXPECT_EQ(selected(right), (Texts{"item/", "only-right/", "case.txt", "changed.txt"}));
    EXPECT_EQ(left->statusLine()->mainText(), "0 Dir(s)  4 File(s) Selected   4 bytes occupied");
    EXPECT_EQ(right->statusLine()->mainText(), "2 Dir(s)  2 File(s) Selected   2 bytes occupied");
    EXPECT_FALSE(core::OperationBusy.load());
}

TEST_F(Compare, IdenticalDirectoriesLeaveNothingSelected)
{
    for (const char* side : {"a", "b"}) {
        directory(side);
        directory(std::string(side) + "/sub");
        file(std::string(side) + "/one.txt", kOld);
        file(std::string(side) + "/two words.txt", kNew);
        stamp(side, kOld);
    }
    const auto windows = startWithWindowsOn({"a", "b"});
    files::FileWindow* a = windows[0];
    files::FileWindow* b = windows[1];
    ASSERT_TRUE(a && b);
    a->command(vdl::CMD_SELECT_ALL);
    b->command(vdl::CMD_SELECT_ALL);
    compare(a, 0);
    EXPECT_EQ(selected(a), Texts{});
    EXPECT_EQ(selected(b), Texts{});
}

TEST_F(Compare, FilteredEntriesAreNeitherSelectedNorPartners)
{
    for (const char* side : {"left", "right"}) {
        directory(side);
        file(std::string(side) + "/same.log", kOld);
        file(std::string(side) + "/kept.txt", kOld);
    }
    file("left/alone.log", kOld);
    file("right/newer.txt", kNew);
    file("left/newer.txt", kOld);
    const auto windows = startWithWindowsOn({"left", "right"});
    files::FileWindow* left = windows[0];
    files::FileWindow* right = windows[1];
    ASSERT_TRUE(left && right);
    left->record().FilterPattern = "*.txt";
    left->command(vdl::CMD_USE_FILTER);  // hides same.log and alone.log on the left
    compare(left, 0);
    // alone.log is hidden: not selected; same.log on the right has no visible partner.
    EXPECT_EQ(selected(left), Texts{"newer.txt"});
    EXPECT_EQ(selected(right), (Texts{"newer.txt", "same.log"}));
}

TEST_F(Compare, SubmenuListsTheOtherFileWindowsNewestFirst)
{
    for (const char* side : {"first", "second", "third"}) directory(side);
    file("first/f.txt", kOld);
    file("second/s.txt", kOld);
    file("third/t.txt", kOld);
    const auto windows = startWithWindowsOn({"first", "second", "third"});
    files::FileWindow* first = windows[0];
    files::FileWindow* second = windows[1];
    files::FileWindow* third = windows[2];
    ASSERT_TRUE(first && second && third);

    // The menu of the first window's background, as the user opens it.
    std::vector<std::pair<int, QString>> items;
    int menuId = 0;
    QTimer::singleShot(100, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup) return;
        menuId = popup->objectName().toInt();
        if (auto* submenu = popup->findChild<QMenu*>(QString::number(vdl::SUB_COMPARE)))
            for (QAction* a : submenu->actions()) items.emplace_back(a->data().toInt(), a->text());
        popup->close();
    });
    ui::Container* box = first->container();
    const QPoint background = box->mapToGlobal(box->rect().bottomRight() - QPoint(8, 8));
    files::ShowContextMenu(first, box, nullptr, background, first->record());
    EXPECT_EQ(menuId, vdl::MENU_FILES_BACKGROUND);
    ASSERT_EQ(items.size(), 2u);  // not the first window itself, not the Drives and Directory window
    EXPECT_EQ(items[0].first, vdl::CMD_COMPARE_FIRST);
    EXPECT_TRUE(items[0].second.startsWith("1.")) << items[0].second.toStdString();
    EXPECT_EQ(items[1].first, vdl::CMD_COMPARE_FIRST + 1);
    EXPECT_TRUE(items[1].second.startsWith("2.")) << items[1].second.toStdString();

    // Which window each item names: the comparison selects in it.
    compare(first, 1);  // second
    EXPECT_EQ(selected(second), Texts{"s.txt"});
    EXPECT_EQ(selected(third), Texts{});
    compare(first, 0);  // third
    EXPECT_EQ(selected(third), Texts{"t.txt"});
    EXPECT_EQ(selected(first), Texts{"f.txt"});
    compare(first, 2);  // no such window: nothing changes
    EXPECT_EQ(selected(third), Texts{"t.txt"});
}

}  // namespace
