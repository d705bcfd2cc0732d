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
#include "core/WindowRecord.h"
#include "platform/Drives.h"
#include "resources/CommandTable.h"
#include "resources/ContextMenus.h"
#include "resources/MainMenu.h"
#include "shell/Commands.h"
#include "shell/InfoBar.h"
#include "shell/OperationMessages.h"
#include "ui/ItemRecord.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <stdexcept>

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
            const core::CommandHandlers handlers = registry.route(id, kind);
            if (handlers.empty()) {
                // A refusal on purpose, or an id the windows take from their own menus.
                const bool windowsTakeIt =
                    kLeftToTheWindows.count(id) &&
                    std::any_of(kWindowKinds.begin(), kWindowKinds.end(), [&](WindowKind k) { return !registry.forWindow(id, k).empty(); });
                EXPECT_TRUE(registry.routed(id) || windowsTakeIt) << "dropped without a registration";
                continue;
            }
            const core::CommandSpec* spec = handlers.front();
            if (spec->via == CommandVia::Beep) continue;
            takenSomewhere = true;
            if (spec->via == CommandVia::Main) continue;
            const WindowKind receiver = spec->via == CommandVia::Tree || kind == WK_TREE ? WK_TREE : kind;
            const int forwarded = spec->forwardAs ? spec->forwardAs : id;
            EXPECT_FALSE(registry.forWindow(forwarded, receiver).empty()) << "the receiving window drops " << forwarded;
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
        for (int id : ids) {
            EXPECT_FALSE(registry.forWindow(id, s.kind).empty()) << "command " << id << " is dropped";
            const CommandRecord* record = FindCommand(id, s.kind);
            ASSERT_NE(record, nullptr) << "command " << id << " has no record";
            EXPECT_NE(std::string(record->name), "") << id;
        }
    }
}

TEST_F(Registered, EveryIdOfTheMenusAndKeysHasANamedRecord)
{
    for (int id : MainWindowIds()) {
        const CommandRecord* record = FindCommand(id);
        ASSERT_NE(record, nullptr) << id;
        EXPECT_NE(std::string(record->name), "") << id;
    }
    // A command offered before it is built says which one it is.
    for (const core::CommandSpec& spec : registry.specs()) {
        if (spec.handler || spec.via == CommandVia::Beep) continue;
        for (WindowKind kind : spec.kinds)
            EXPECT_NE(core::NotAvailableText(spec.id, kind), "This command is not available yet.") << spec.id;
    }
}

TEST(CommandTable, OneRecordPerIdAndWindowAndOneCommandPerKey)
{
    std::map<std::pair<int, int>, int> records;  // (id, kind) -> count; kind -1: no kinds named
    for (const CommandRecord& r : CommandTable()) {
        for (int id = r.id; id <= (r.last ? r.last : r.id); ++id) {
            if (r.kinds.empty()) ++records[{id, -1}];
            for (WindowKind kind : r.kinds) ++records[{id, kind}];
        }
    }
    for (const auto& [key, count] : records) EXPECT_EQ(count, 1) << "command " << key.first << " kind " << key.second;
    for (WindowKind scope : {WK_NONE, WK_VIEWER}) {
        std::map<std::string, int> bound;
        for (const AcceleratorSpec& a : AcceleratorsOf(scope)) EXPECT_EQ(++bound[a.key], 1) << a.key << " bound twice";
    }
    // The main window's table: the records' keys and the first nine macros.
    std::set<int> keyed;
    for (const AcceleratorSpec& a : MainAccelerators()) keyed.insert(a.command);
    for (int id : {CMD_MOVE, CMD_COPY, CMD_ABORT, CMD_FASTPATH_DIALOG, CMD_LABEL, CMD_MACRO_FIRST, CMD_MACRO_FIRST + 8})
        EXPECT_TRUE(keyed.count(id)) << id;
    EXPECT_FALSE(keyed.count(CMD_MACRO_FIRST + 9));
    EXPECT_FALSE(keyed.count(CMD_HELP_EXTENDED));  // F1 belongs to the help
}

TEST_F(Registered, ARegistrationThatWouldHideAnotherIsRefused)
{
    const auto log = [](core::CommandTarget&) {};
    struct Case {
        const char* what;
        core::CommandSpec spec;
        bool refused;
    };
    const Case cases[] = {
        {"the main window's own twice", {.id = CMD_FASTPATH_DIALOG, .kinds = {core::WK_MAIN}, .via = CommandVia::Main, .handler = log}, true},
        {"a window's own twice", {.id = CMD_VIEW_TEXT, .kinds = {WK_FILE}, .handler = log}, true},
        {"a range over a taken id", {.id = CMD_TILE - 1, .last = CMD_TILE, .kinds = {core::WK_MAIN}, .via = CommandVia::Main}, true},
        {"routed otherwise than the others", {.id = CMD_COPY, .kinds = {WK_FILE}, .via = CommandVia::Own, .handler = log, .order = 1}, true},
        {"a second handler in its own order",
         {.id = CMD_COPY, .kinds = {WK_FIND}, .via = CommandVia::Own, .selectionContainer = ID_FILEBOX, .handler = log, .order = 2}, false},
        {"another kind", {.id = CMD_VIEW_TEXT, .kinds = {WK_VIEWER}, .handler = log}, false},
        // The window's own menu and the main window's route to the tree do not meet.
        {"a window's own beside a route to the tree", {.id = CMD_SORT_SIZE, .kinds = {WK_EAS}, .handler = log}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::CommandRegistry copy = registry;
        if (c.refused) {
            EXPECT_THROW(copy.add(c.spec), std::logic_error);
        } else {
            EXPECT_NO_THROW(copy.add(c.spec));
        }
    }
}

TEST_F(Registered, AbortRunsEveryHandlerInItsOrder)
{
    // The operation engine's and the search's: each stops what it owns.
    for (auto [handlers, count] : {std::pair{registry.route(CMD_ABORT, WK_FILE), 2}, std::pair{registry.forWindow(CMD_ABORT, WK_FIND), 2},
                                   std::pair{registry.forWindow(CMD_ABORT, WK_TREE), 1}}) {
        ASSERT_EQ(handlers.size(), size_t(count));
        for (size_t i = 1; i < handlers.size(); ++i) EXPECT_LT(handlers[i - 1]->order, handlers[i]->order);
    }
}

// A command runs only when each of its handlers' enabled tests and the window that carries it
// out say yes; a window still listing takes Abort and refuses a sort.
TEST(CommandEnabled, EveryHandlerAndTheWindowThatRunsItMustTakeIt)
{
    core::CommandRegistry registry;
    bool laterSaysYes = true;
    for (int order : {0, 1}) {
        registry.add({.id = CMD_SORT_DATE, .kinds = {WK_FILE}, .order = order,
                      .enabled = [order, &laterSaysYes](const core::CommandTarget&) { return order == 0 || laterSaysYes; }});
        registry.add({.id = CMD_ABORT, .kinds = {WK_FILE}, .order = order});
    }
    struct Case {
        int id;
        bool listing;
        bool laterSaysYes;
        bool passesWindow;
        bool enabled;
    };
    for (const Case& c : {Case{CMD_SORT_DATE, false, true, true, true}, Case{CMD_SORT_DATE, false, false, true, false},
                          Case{CMD_SORT_DATE, true, true, true, false}, Case{CMD_SORT_DATE, true, true, false, true},
                          Case{CMD_ABORT, true, true, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.id << (c.listing ? " listing" : "") << (c.laterSaysYes ? "" : " later says no"));
        laterSaysYes = c.laterSaysYes;
        core::WindowRecord record;
        record.WindowKind = WK_FILE;
        record.NotReadyHolds = c.listing ? 1 : 0;
        const core::CommandTarget target{.id = c.id, .record = &record};
        EXPECT_EQ(core::CommandEnabled(registry.forWindow(c.id, WK_FILE), target, c.passesWindow ? &record : nullptr), c.enabled);
    }
}

TEST(CommandIds, StoredCommandIdsAreNoOtherThingsIds)
{
    // Bar files and macros store the command ids; windows, dialogs and messages found by their
    // number must not answer to one of them or to each other.
    const std::pair<int, int> distinct[] = {{ID_INFOBAR, ID_STATUSLINE},
                                            {shell::INFOBAR_WINDOW, ID_STATUSLINE},
                                            {CMD_EXIT, shell::MSG_EXIT},
                                            {CMD_SUPPORT_INFO, DLG_PRODUCT_INFO}};
    for (auto [a, b] : distinct) EXPECT_NE(a, b);
    EXPECT_EQ(CMD_EXIT, 2002);
    EXPECT_EQ(CMD_SUPPORT_INFO, 5700);
}

}  // namespace
