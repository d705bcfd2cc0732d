// Every command the menus, the context menus and the keys offer reaches a registration: the
// main window either routes it to a window that takes it, refuses it on purpose (beep) or, for
// the few ids it leaves to the windows, ignores it; each window runs the ids its menus offer
// (with a handler, or reporting that the command is not built yet).
#include "app/Startup.h"
#include "drives/Commands.h"
#include "files/DriveRecords.h"
#include "files/Commands.h"
#include "files/ContextMenu.h"
#include "ops/Commands.h"
#include "core/CommandRegistry.h"
#include "core/Program.h"
#include "platform/Drives.h"
#include "resources/ContextMenus.h"
#include "resources/MainMenu.h"
#include "shell/Commands.h"
#include "ui/ItemRecord.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace vdl;
using core::CommandVia;

const std::vector<WindowKind> kWindowKinds{WK_FILE, WK_FIND, WK_ARCHIVE, WK_DELETED, WK_EAS, WK_TREE};
// The main window leaves these to the windows (their menus offer them; its keys do nothing).
const std::set<int> kLeftToTheWindows{CMD_LABEL};

struct Registered : ::testing::Test {
    core::CommandRegistry registry;
    void SetUp() override
    {
        core::ResetProgram();
        app::RegisterCommands(registry);
    }
    void TearDown() override { core::ResetProgram(); }
};

// The ids of the main menu (with the entries built when a menu opens) and of the accelerators.
std::set<int> MainWindowIds()
{
    std::set<int> ids;
    for (const SubmenuSpec& menu : MainMenu())
        for (const MenuItemSpec& item : menu.items)
            if (item.id) ids.insert(item.id);
    for (const AcceleratorSpec& key : MainAccelerators()) ids.insert(key.command);
    for (auto [first, last] : {std::pair{CMD_MACRO_FIRST, CMD_MACRO_LAST}, std::pair{CMD_WINDOW_FIRST, CMD_WINDOW_LAST},
                               std::pair{CMD_FASTPATH_FIRST, CMD_FASTPATH_LAST}})
        for (int id = first; id <= last; ++id) ids.insert(id);
    return ids;
}

void CollectItems(const files::MenuEntries& items, std::set<int>& ids)
{
    for (const files::MenuEntry& e : items) {
        if (e.kind == files::MenuEntry::Kind::Item && e.id != ITEM_FILE_INFO && e.id != ITEM_DIRECTORY_INFO) ids.insert(e.id);
        CollectItems(e.items, ids);
    }
}

TEST_F(Registered, MainWindowRoutesEveryOfferedIdToAWindowThatTakesIt)
{
    for (int id : MainWindowIds()) {
        SCOPED_TRACE(testing::Message() << "command " << id);
        bool takenSomewhere = false;
        for (WindowKind kind : kWindowKinds) {
            SCOPED_TRACE(testing::Message() << "kind " << kind);
            const core::CommandSpec* spec = registry.route(id, kind);
            if (!spec) {
                // A refusal on purpose, or an id the windows take from their own menus.
                const bool windowsTakeIt =
                    kLeftToTheWindows.count(id) &&
                    std::any_of(kWindowKinds.begin(), kWindowKinds.end(), [&](WindowKind k) { return registry.forWindow(id, k); });
                EXPECT_TRUE(registry.routed(id) || windowsTakeIt) << "dropped without a registration";
                continue;
            }
            if (spec->via == CommandVia::Beep) continue;
            takenSomewhere = true;
            if (spec->via == CommandVia::Main) continue;
            const WindowKind receiver = spec->via == CommandVia::Tree || kind == WK_TREE ? WK_TREE : kind;
            const int forwarded = spec->forwardAs ? spec->forwardAs : id;
            EXPECT_NE(registry.forWindow(forwarded, receiver), nullptr) << "the receiving window drops " << forwarded;
        }
        EXPECT_TRUE(takenSomewhere || kLeftToTheWindows.count(id));
    }
}

TEST_F(Registered, EachWindowTakesEveryIdItsContextMenusOffer)
{
    core::Program& program = core::TheProgram();
    core::MacroRecord macro;
    macro.Description = "Pack";
    program.macros.push_back(macro);
    core::WindowRecord other;
    other.WindowKind = WK_FILE;
    program.windows.AddWindow("/other/*", &other);  // the Compare submenu lists it

    const auto file = ui::MakeFileRecord("/d", "a.txt", 0);
    const auto directory = ui::MakeFileRecord("/d", "sub", ui::FileAttr::Directory);
    std::vector<std::unique_ptr<ui::ItemRecord>> driveRecords;
    for (int kind : {platform::DRIVE_FIXED, platform::DRIVE_REMOVABLE}) {
        platform::Drive d;
        d.mountPoint = "/mnt";
        d.kind = kind;
        driveRecords.push_back(files::MakeDriveRecord(d));
    }
    struct Shown {
        WindowKind kind;
        int container;
        const ui::ItemRecord* record;
        bool titles;
    };
    std::vector<Shown> shown{{WK_TREE, ID_DRIVESBOX, nullptr, false}, {WK_TREE, ID_DRIVESBOX, nullptr, true},
                             {WK_TREE, ID_DIRSBOX, nullptr, false},   {WK_TREE, ID_DIRSBOX, directory.get(), false}};
    for (const auto& d : driveRecords) shown.push_back({WK_TREE, ID_DRIVESBOX, d.get(), false});
    for (WindowKind kind : {WK_FILE, WK_FIND, WK_ARCHIVE, WK_DELETED, WK_EAS})
        for (const ui::ItemRecord* record : std::vector<const ui::ItemRecord*>{nullptr, file.get(), directory.get()})
            for (bool titles : {false, true}) shown.push_back({kind, ID_FILEBOX, record, titles && !record});

    for (const Shown& s : shown) {
        files::ContextMenuRequest request;
        request.kind = s.kind;
        request.containerId = s.container;
        request.record = s.record;
        request.columnTitleArea = s.titles;
        request.view = ui::Container::View::Text;
        request.iconColumn = true;
        const files::ContextMenuPlan plan = files::BuildContextMenu(request, program);
        SCOPED_TRACE(testing::Message() << "menu " << plan.menuId << " in kind " << s.kind);
        ASSERT_NE(plan.menuId, 0);
        std::set<int> ids;
        CollectItems(plan.items, ids);
        EXPECT_FALSE(ids.empty());
        for (int id : ids) EXPECT_NE(registry.forWindow(id, s.kind), nullptr) << "command " << id << " is dropped";
    }
}

}  // namespace
