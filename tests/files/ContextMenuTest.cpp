// The container pop-up menus: which items each request gets, the information lines, and the
// menu shown on a real container with its selection and source emphasis.
#include "files/ContextMenu.h"
#include "platform/LocalTime.h"
#include "resources/ContextMenus.h"
#include "shell/ChildWindow.h"
#include "core/DataFile.h"
#include "core/Program.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <set>
#include <gtest/gtest.h>

namespace {

using files::ContextMenuRequest;
using files::MenuEntries;
using View = ui::Container::View;

// Tests the pop-up menus on two levels. The plan tests fill a request, hand it with the global
// program to BuildContextMenu, and compare the ids, defaults, check marks and texts of the
// returned entries without opening anything. The ShownMenu tests put a real container in a window
// and either run ShowContextMenu, with a timer acting on the popup while that call blocks, or turn
// planned entries into a QMenu and examine it. Both fixtures reset the program before and after a
// test, since settings and macros live in that one shared object.
void CollectIds(const MenuEntries& items, std::set<int>& out)
{
    for (const auto& e : items) {
        // An entry with id 0 cannot be looked up, so it is left out of the set, but its children
        // are still collected by the recursive call below.
        if (e.id) out.insert(e.id);
        CollectIds(e.items, out);
    }
}

// Flattens the menu tree into one set. Depth, order and repeats are lost, so a submenu and an item
// that share an id count as one, and a test of order or nesting has to look at the entries
// themselves.
std::set<int> Ids(const MenuEntries& items)
{
    std::set<int> out;
    CollectIds(items, out);
    return out;
}

// Makes a drive record. The path and the directory attribute are the same for any kind, so
// differences between the drive menus in the tests come from DriveKind alone.
std::unique_ptr<ui::ItemRecord> Drive(uint16_t kind)
{
    auto r = std::make_unique<ui::ItemRecord>();
    r->setFullPath("/media/x");
    r->Attributes = ui::FileAttr::Directory;
    r->extra().DriveKind = kind;
    return r;
}

// The reset in SetUp gives a test the program's initial settings whatever ran before it. The one
// in TearDown keeps the settings and macros a test adds from reaching tests outside this fixture.
struct ContextMenuPlans : ::testing::Test {
    void SetUp() override { core::ResetProgram(); }
    void TearDown() override { core::ResetProgram(); }
};

// Needs no program, hence no fixture: the text is made from the record, or from the two numbers,
// alone.
TEST(FileInfo, LineOfAReadOnlyFile)
{
    auto r = ui::MakeFileRecord("/d", "a.txt", ui::FileAttr::ReadOnly, 1234567);
    // The time is given as local time because the line shows local time. That way the expected
    // text holds in whatever time zone the test runs.
    r->ModifiedSeconds = platform::FromLocalDateTime({1995, 3, 4, 10, 5, 6});
    EXPECT_EQ(files::FileInfoText(*r), "1,234,567    03/04/95    10:05:06   r--- ");
    // A year after 1999 still takes two digits with a leading zero: 2003 becomes 03.
    r->ModifiedSeconds = platform::FromLocalDateTime({2003, 3, 4, 10, 5, 6});
    // The letters have fixed places, with a dash for an attribute that is not set: read-only alone
    // gives r---, hidden with archived gives -h-a.
    r->Attributes = ui::FileAttr::Hidden | ui::FileAttr::Archived;
    r->Size = 0;
    EXPECT_EQ(files::FileInfoText(*r), "0    03/04/03    10:05:06   -h-a ");
    // The file count is padded to four places, so 3 gets three spaces before it, and 12 in a later
    // test gets two. The byte count is grouped in thousands but not padded.
    EXPECT_EQ(files::DirectoryInfoText(3, 1024), "   3 file(s)  1,024 bytes occupied");
}

TEST_F(ContextMenuPlans, ItemsForEachRequest)
{
    // The size must not be 0: the empty archive member further down loses Print and View File,
    // while this one of 10 bytes keeps them.
    auto file = ui::MakeFileRecord("/d", "a.txt", 0, 10);
    auto directory = ui::MakeFileRecord("/d", "sub", ui::FileAttr::Directory);
    auto fixed = Drive(ui::DriveKinds::Fixed);
    auto removable = Drive(ui::DriveKinds::Removable);
    auto cdrom = Drive(ui::DriveKinds::CdRom);
    auto cdNode = ui::MakeFileRecord("/media/cd", "docs", ui::FileAttr::Directory);
    // The node has no drive kind of its own. This link to its parent is what ties it to the CD-ROM
    // drive, and so what takes Move, Rename, Delete and Create Directory out of its menu.
    cdNode->ParentRecord = cdrom.get();
    auto empty = ui::MakeFileRecord("/a", "empty", 0, 0);

    // One request with the ids its menu must and must not hold. The request keeps a bare pointer
    // to its record, so the records above have to outlive the table.
    struct Case {
        const char* name;
        ContextMenuRequest request;
        // The expected menu id. 0 means that no menu is due, and it also tells the loop below to
        // put the up entry into the request.
        int menu;
        std::set<int> present;
        std::set<int> absent;
    };
    using namespace vdl;
    // The requests are filled by position: window kind, container, record, column titles, view,
    // and the archiver number as the seventh value. A field inserted into ContextMenuRequest among
    // these would shift them. Leaving out the record asks for the background menu, and true in
    // fourth place turns that into the column titles' menu.
    const Case cases[] = {
        {"file", {WK_FILE, ID_FILEBOX, file.get()}, MENU_FILE_RECORD,
         {SUB_OPEN, CMD_OPEN_DEFAULT, CMD_COPY, CMD_RENAME, CMD_CLONE, CMD_FIND_DUPLICATE, SUB_EXTRACT_ALL},
         {CMD_GO_TO_DIRECTORY, SEP_DISKETTE, SUB_FILE_INFO, SEP_FILE_INFO}},
        {"file, text view", {WK_FILE, ID_FILEBOX, file.get(), false, View::Text}, MENU_FILE_RECORD,
         {SUB_FILE_INFO, ITEM_FILE_INFO, SEP_FILE_INFO}, {CMD_GO_TO_DIRECTORY}},
        {"found file", {WK_FIND, ID_FILEBOX, file.get()}, MENU_FILE_RECORD, {CMD_GO_TO_DIRECTORY, SEP_DISKETTE},
         {CMD_FIND_DUPLICATE, CMD_CLONE, CMD_RENAME}},
        {"directory", {WK_FILE, ID_FILEBOX, directory.get()}, MENU_DIRECTORY, {CMD_MOVE, CMD_CREATE_DIRECTORY},
         {SUB_DIRECTORY_INFO, SEP_DISKETTE, SUB_FILE_INFO, CMD_FIND_DUPLICATE}},
        {"up entry", {WK_FILE, ID_FILEBOX, nullptr}, 0, {}, {}},
        {"fixed drive", {WK_TREE, ID_DRIVESBOX, fixed.get()}, MENU_DRIVE, {CMD_DRIVES_FIND, CMD_LABEL, CMD_RECOVER},
         {CMD_COPY_DISKETTE, CMD_QUICK_FORMAT, CMD_FORMAT_DISKETTE, SEP_DISKETTE}},
        {"diskette drive", {WK_TREE, ID_DRIVESBOX, removable.get()}, MENU_DRIVE,
         {CMD_COPY_DISKETTE, CMD_QUICK_FORMAT, CMD_FORMAT_DISKETTE}, {CMD_RECOVER, SEP_RECOVER}},
        {"CD-ROM drive", {WK_TREE, ID_DRIVESBOX, cdrom.get()}, MENU_DRIVE, {CMD_CHECK_DISK},
         {CMD_COPY_DISKETTE, CMD_QUICK_FORMAT, CMD_FORMAT_DISKETTE, CMD_RECOVER}},
        {"tree node on CD-ROM", {WK_TREE, ID_DIRSBOX, cdNode.get()}, MENU_DIRECTORY, {CMD_COPY, CMD_ARCHIVE},
         {CMD_MOVE, CMD_RENAME, CMD_DELETE, CMD_CREATE_DIRECTORY, SUB_DIRECTORY_INFO}},
        {"file background", {WK_FILE, ID_FILEBOX}, MENU_FILES_BACKGROUND,
         {SUB_FILES_VIEW, SUB_SORT_FILES, SUB_FILTER, CMD_USE_FILTER, CMD_RESET_FILTER, CMD_SET_SELECT_BY_FILTER,
          CMD_SELECT_ALL, CMD_DESELECT_ALL, SUB_COMPARE, CMD_REFRESH_FILES, CMD_DIRECTORIES_LAST},
         {}},
        {"find background", {WK_FIND, ID_FILEBOX}, MENU_FILES_BACKGROUND, {SUB_COMPARE}, {CMD_REFRESH_FILES}},
        {"deleted background", {WK_DELETED, ID_FILEBOX}, MENU_FILES_BACKGROUND, {CMD_SELECT_ALL},
         {SEP_COMPARE, SUB_COMPARE, CMD_REFRESH_FILES}},
        {"file column titles", {WK_FILE, ID_FILEBOX, nullptr, true}, MENU_FILE_COLUMNS, {343, 347, 350, 354}, {CMD_SELECT_ALL}},
        {"tree background", {WK_TREE, ID_DIRSBOX}, MENU_TREE_BACKGROUND,
         {CMD_TREE_VIEW_TEXT, CMD_TREE_VIEW_ICON, CMD_SORT_NAME, CMD_SORT_DATE, CMD_SORT_ASCENDING, CMD_REFRESH_TREE},
         {CMD_SORT_SIZE}},
        {"drives background", {WK_TREE, ID_DRIVESBOX}, MENU_DRIVES_BACKGROUND,
         {CMD_VIEW_TEXT, CMD_VIEW_ICON, CMD_VIEW_DETAILS, CMD_REFRESH_DRIVES}, {362}},
        {"drives column titles", {WK_TREE, ID_DRIVESBOX, nullptr, true}, MENU_DRIVE_COLUMNS, {362, 365, 367, 370}, {}},
        {"deleted file", {WK_DELETED, ID_FILEBOX, file.get()}, MENU_DELETED_FILE, {CMD_RECOVER, CMD_REMOVE_FILE}, {}},
        {"archive member", {WK_ARCHIVE, ID_FILEBOX, file.get()}, MENU_ARCHIVE_MEMBER,
         {CMD_PRINT, CMD_VIEW_FILE, CMD_DELETE, CMD_EXTRACT_NONE_CURRENT}, {2009}},
        {"empty archive member", {WK_ARCHIVE, ID_FILEBOX, empty.get()}, MENU_ARCHIVE_MEMBER, {CMD_DELETE},
         {CMD_PRINT, CMD_VIEW_FILE}},
        {"member, archiver 3", {WK_ARCHIVE, ID_FILEBOX, file.get(), false, View::Details, false, 3},
         MENU_ARCHIVE_MEMBER, {CMD_COPY_TO_CLIPBOARD}, {CMD_PRINT, CMD_VIEW_FILE}},
        {"attribute", {WK_EAS, ID_FILEBOX, file.get()}, MENU_EA, {CMD_DELETE_EA}, {}},
    };
    // A null record would mean the background, so the up entry needs a real record named "..".
    auto up = ui::MakeFileRecord("/d", "..", ui::FileAttr::Directory);
    // Takes a copy of the case, because the table is const and the up entry's request is changed
    // before use.
    for (Case c : cases) {
        if (c.menu == 0) c.request.record = up.get();
        const files::ContextMenuPlan plan = files::BuildContextMenu(c.request, core::TheProgram());
        EXPECT_EQ(plan.menuId, c.menu) << c.name;
        const std::set<int> ids = Ids(plan.items);
        // EXPECT rather than ASSERT lets the loop go on, so that one run names the missing or
        // surplus ids of the whole table, with the case they belong to.
        for (int id : c.present) EXPECT_TRUE(ids.count(id)) << c.name << " lacks " << id;
        for (int id : c.absent) EXPECT_FALSE(ids.count(id)) << c.name << " has " << id;
    }
}

// Sets the program's defaults first and builds the menus after, since BuildContextMenu takes the
// bold defaults, the info lines and the macros from the program it is given.
TEST_F(ContextMenuPlans, DefaultsInfoLinesAndMacros)
{
    core::Program& program = core::TheProgram();
    // The stored numbers stand for menu commands, as the checks below show: sort key 4 is Sort by
    // Size, order 2 is Descending, and view 2 is Text.
    program.setupStore.set(&core::SetupRecord::FileSortKey, 4);
    program.setupStore.set(&core::SetupRecord::FileSortOrder, 2);
    program.setupStore.set(&core::SetupRecord::FileView, 2);
    program.setupStore.set(&core::SetupRecord::DefaultSelection, vdl::EXTRACT_TO_SELECTED);
    // Adds the flag to those already set instead of replacing them. It brings the information line
    // into the directory menu; the plans of the previous test, built without it, must not have
    // that line.
    program.setupStore.set(&core::SetupRecord::OptionFlags, program.setup.OptionFlags | core::OPT_DISPLAY_DIRECTORY_INFO);
    // Eleven macros reach past the nine that have a key, so the list covers both kinds of text.
    for (int i = 1; i <= 11; ++i) program.macros.push_back({});
    program.macros[0].Description = "Edit";
    program.macros[9].Description = "Tenth";

    files::ContextMenuPlan background = files::BuildContextMenu({vdl::WK_FILE, vdl::ID_FILEBOX}, program);
    EXPECT_EQ(files::FindMenuEntry(background.items, vdl::SUB_SORT_FILES)->defaultId, vdl::CMD_SORT_SIZE);
    // The sort direction has its default in a different submenu from the sort key, so both
    // submenus are checked.
    EXPECT_EQ(files::FindMenuEntry(background.items, vdl::SUB_PREFERENCES)->defaultId, vdl::CMD_SORT_DESCENDING);
    EXPECT_EQ(files::FindMenuEntry(background.items, vdl::SUB_FILES_VIEW)->defaultId, vdl::CMD_VIEW_TEXT);
    // The submenus named by an item id are found before their item of the same id.
    EXPECT_EQ(files::FindMenuEntry(background.items, vdl::SUB_FILTER)->defaultId, vdl::CMD_USE_FILTER);
    EXPECT_EQ(files::FindMenuEntry(background.items, vdl::SUB_SELECT_BY_FILTER)->defaultId, vdl::CMD_SELECT_BY_FILTER);
    // Without the Icon column the Icon view stays in the menu but is greyed; the next lines set
    // iconColumn and expect it to be enabled.
    EXPECT_FALSE(files::FindMenuEntry(background.items, vdl::CMD_VIEW_ICON)->enabled);
    ContextMenuRequest withIcons{vdl::WK_FILE, vdl::ID_FILEBOX};
    withIcons.iconColumn = true;
    EXPECT_TRUE(files::FindMenuEntry(files::BuildContextMenu(withIcons, program).items, vdl::CMD_VIEW_ICON)->enabled);

    auto file = ui::MakeFileRecord("/d", "a.txt", ui::FileAttr::ReadOnly, 1234567);
    file->ModifiedSeconds = platform::FromLocalDateTime({1995, 3, 4, 10, 5, 6});
    // The text view matters here: the same file in the default view gets no information line, as
    // the table of the first plan test shows.
    files::ContextMenuPlan onFile = files::BuildContextMenu({vdl::WK_FILE, vdl::ID_FILEBOX, file.get(), false, View::Text}, program);
    EXPECT_EQ(files::FindMenuEntry(onFile.items, vdl::ITEM_FILE_INFO)->text, "1,234,567    03/04/95    10:05:06   r--- ");
    // The stored default EXTRACT_TO_SELECTED is not itself the id that turns bold; it maps to the
    // command CMD_EXTRACT_ALL_SELECT.
    EXPECT_EQ(files::FindMenuEntry(onFile.items, vdl::SUB_EXTRACT_ALL)->defaultId, vdl::CMD_EXTRACT_ALL_SELECT);
    EXPECT_EQ(files::FindMenuEntry(onFile.items, vdl::SUB_OPEN)->defaultId, vdl::CMD_OPEN_DEFAULT);
    // Macros come last: the first nine name their key, at most nineteen.
    ASSERT_GE(onFile.items.size(), 11u);
    // The macros are the last eleven entries, so the first of them is at size minus 11. The size
    // is unsigned and would wrap on a shorter list, which is why it is asserted first.
    const files::MenuEntry* firstMacro = &onFile.items[onFile.items.size() - 11];
    EXPECT_EQ(firstMacro->id, vdl::CMD_MACRO_FIRST);
    // Qt shows what follows the tab in the menu's shortcut column. The tenth macro, below, has
    // neither tab nor key.
    EXPECT_EQ(firstMacro->text, "Edit \tCtrl-1");
    // Macro ids run on from the first: index 0 has 2009, so index 9 has 2018 and index 10, the
    // last, has 2019.
    EXPECT_EQ(files::FindMenuEntry(onFile.items, 2018)->text, "Tenth");
    EXPECT_EQ(onFile.items.back().id, 2019);
    // Find results get the macros too; the archive view does not.
    EXPECT_TRUE(files::FindMenuEntry(files::BuildContextMenu({vdl::WK_FIND, vdl::ID_FILEBOX, file.get()}, program).items, 2009));

    auto node = ui::MakeFileRecord("/d", "sub", ui::FileAttr::Directory);
    // The information line of a tree node comes from the totals kept in its extra data, not from
    // reading the directory; /d/sub need not exist.
    node->extra().FileCount = 12;
    node->extra().FileBytes = 4096;
    files::ContextMenuPlan onNode = files::BuildContextMenu({vdl::WK_TREE, vdl::ID_DIRSBOX, node.get()}, program);
    EXPECT_EQ(files::FindMenuEntry(onNode.items, vdl::ITEM_DIRECTORY_INFO)->text, "  12 file(s)  4,096 bytes occupied");
    EXPECT_TRUE(files::FindMenuEntry(onNode.items, vdl::SEP_DISKETTE));
}

// Keeps two marks apart: the check mark follows the window's own record, the bold default follows
// the program's setup. Sort key 4 in the setup and other keys in most windows make a mix-up
// visible.
TEST_F(ContextMenuPlans, CurrentViewSortAndOrderAreChecked)
{
    core::Program& program = core::TheProgram();
    // The defaults differ from the windows' own settings: the bold default stays the setup's.
    program.setupStore.set(&core::SetupRecord::FileSortKey, 4);
    // In a window record sort key 2 is the date, 4 the size and 8 the extension. A 2 in
    // SortDescending means descending, and a 2 in DirectoryPlacement puts directories last.
    core::WindowRecord byDate;
    byDate.SortKey = 2;
    byDate.SortDescending = 2;
    byDate.DirectoryPlacement = 2;
    core::WindowRecord byExtension;
    byExtension.SortKey = 8;
    // Left untouched, a window record stands for sorting by name, ascending, with directories
    // first.
    core::WindowRecord plain;
    core::WindowRecord bySize;
    bySize.SortKey = 4;

    using namespace vdl;
    // Sets the later fields by name. The request only points at the window record, so the records
    // above must live as long as the cases.
    const auto request = [](vdl::WindowKind kind, int container, View view, const core::WindowRecord* window,
                            bool treeIcons = false) {
        ContextMenuRequest r{kind, container};
        r.view = view;
        r.window = window;
        // A tree reports View::Tree whether or not it draws icons, so this flag alone decides
        // which of its two view items is checked.
        r.treeIcons = treeIcons;
        return r;
    };
    struct Case {
        const char* name;
        ContextMenuRequest request;
        std::set<int> checked;
        std::set<int> unchecked;
    };
    const Case cases[] = {
        {"details, by date, descending, directories last", request(WK_FILE, ID_FILEBOX, View::Details, &byDate),
         {CMD_VIEW_DETAILS, CMD_SORT_DATE, CMD_SORT_DESCENDING, CMD_DIRECTORIES_LAST},
         {CMD_VIEW_TEXT, CMD_VIEW_ICON, CMD_SORT_NAME, CMD_SORT_EXTENSION, CMD_SORT_SIZE, CMD_SORT_ASCENDING,
          CMD_DIRECTORIES_FIRST}},
        {"text, by name", request(WK_FILE, ID_FILEBOX, View::Text, &plain),
         {CMD_VIEW_TEXT, CMD_SORT_NAME, CMD_SORT_ASCENDING, CMD_DIRECTORIES_FIRST},
         {CMD_VIEW_DETAILS, CMD_SORT_SIZE, CMD_SORT_DESCENDING, CMD_DIRECTORIES_LAST}},
        {"found files, icons, by extension", request(WK_FIND, ID_FILEBOX, View::Icon, &byExtension),
         {CMD_VIEW_ICON, CMD_SORT_EXTENSION}, {CMD_VIEW_DETAILS, CMD_SORT_NAME}},
        {"archive by size", request(WK_ARCHIVE, ID_FILEBOX, View::Details, &bySize), {CMD_SORT_SIZE}, {CMD_SORT_NAME}},
        {"tree with icons, by date, descending", request(WK_TREE, ID_DIRSBOX, View::Tree, &byDate, true),
         {CMD_TREE_VIEW_ICON, CMD_SORT_DATE, CMD_SORT_DESCENDING}, {CMD_TREE_VIEW_TEXT, CMD_SORT_NAME, CMD_SORT_ASCENDING}},
        {"tree as text, by name", request(WK_TREE, ID_DIRSBOX, View::Tree, &plain),
         {CMD_TREE_VIEW_TEXT, CMD_SORT_NAME, CMD_SORT_ASCENDING}, {CMD_TREE_VIEW_ICON, CMD_SORT_DATE}},
        {"drives as icons", request(WK_TREE, ID_DRIVESBOX, View::Icon, &plain), {CMD_VIEW_ICON},
         {CMD_VIEW_TEXT, CMD_VIEW_DETAILS}},
    };
    for (const Case& c : cases) {
        const MenuEntries items = files::BuildContextMenu(c.request, program).items;
        for (int id : c.checked) {
            const files::MenuEntry* e = files::FindMenuEntry(items, id);
            // Stops the test here if the item is missing, because the next line reads through the
            // pointer.
            ASSERT_TRUE(e) << c.name << " lacks " << id;
            EXPECT_TRUE(e->checked) << c.name << ": " << id << " not checked";
        }
        for (int id : c.unchecked) EXPECT_FALSE(files::FindMenuEntry(items, id)->checked) << c.name << ": " << id;
    }
    // The first case sorts by date, yet its bold default must still be Size, from setup key 4.
    const MenuEntries items = files::BuildContextMenu(cases[0].request, program).items;
    EXPECT_EQ(files::FindMenuEntry(items, SUB_SORT_FILES)->defaultId, CMD_SORT_SIZE);

    // The greyed Icon view says what it needs; with the Icon column it is offered and says nothing.
    const files::MenuEntry* icon = files::FindMenuEntry(items, CMD_VIEW_ICON);
    EXPECT_FALSE(icon->enabled);
    EXPECT_TRUE(icon->hint.contains("Icon column")) << icon->hint.toStdString();
    // Copies the first case so that only the Icon column differs between the two menus compared.
    ContextMenuRequest withIcons = cases[0].request;
    withIcons.iconColumn = true;
    EXPECT_TRUE(files::FindMenuEntry(files::BuildContextMenu(withIcons, program).items, CMD_VIEW_ICON)->hint.isEmpty());
}

// A client that records the commands its menus send.
class RecordingWindow : public shell::ChildWindow {
public:
    RecordingWindow() : shell::ChildWindow(vdl::WK_FILE) {}
    // Only notes the id and carries out nothing, so a test can compare exactly what was sent and
    // in which order.
    void command(int id) override { received.push_back(id); }
    std::vector<int> received;
};

// A shown window with a container of three files and the up entry. The tests count on the order of
// insertion: recs[0] to recs[2] are the files a, b and c, and recs[3] is the up entry.
struct ShownMenu : ::testing::Test {
    RecordingWindow window;
    ui::Container* container = nullptr;
    std::vector<ui::ItemRecord*> recs;

    void SetUp() override
    {
        core::ResetProgram();
        container = new ui::Container(vdl::ID_FILEBOX, &window);
        container->setSelectionStyle(ui::Container::SelectionStyle::Extended);
        for (const char* n : {"a.txt", "b.txt", "c.txt"}) container->insertRecord(ui::MakeFileRecord("/d", n, 0));
        container->insertRecord(ui::MakeFileRecord("/d", "..", ui::FileAttr::Directory));
        // These are the container's own records, not copies, so emphasis set by the menu code can
        // be read straight from them. They are valid only while the container keeps them.
        recs = container->records();
        window.resize(400, 300);
        container->resize(400, 300);
        window.show();
    }
    void TearDown() override { core::ResetProgram(); }

    // While the menu is open: what `inspect` sees, then `act` on the popup.
    int show(ui::ItemRecord* record, const std::function<void(QMenu*)>& act, std::function<void()> inspect = {})
    {
        // ShowContextMenu returns only after the menu has closed, so whatever must be seen while
        // it is open has to run from a timer inside the menu's own event loop.
        bool opened = false;
        // Bound to this call: when no menu opens, the pending look must not act on a later one.
        QObject lookScope;
        QTimer::singleShot(50, &lookScope, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            opened = popup != nullptr;
            if (!popup) return;
            // Comes before act, which closes the menu or triggers an item and so ends the state to
            // be inspected.
            if (inspect) inspect();
            act(popup);
        });
        const int chosen = files::ShowContextMenu(&window, container, record, container->mapToGlobal(QPoint(200, 200)),
                                                  window.record());
        // The chosen command is posted to the window, not called directly. Without this pass
        // through the event loop, received would still be empty when the test reads it.
        QApplication::processEvents();
        // A menu is due for the background and for any record but the up entry. This also catches
        // a look that found no popup and returned without running the test's own checks.
        EXPECT_EQ(opened, record == nullptr || !record->isUpDir());
        return chosen;
    }
    // Finds an item by its id, kept as the object name. Actions that open a submenu are passed
    // over, since a submenu can carry the same id as an item.
    static void trigger(QMenu* popup, int id)
    {
        for (QAction* a : popup->findChildren<QAction*>())
            if (a->objectName() == QString::number(id) && !a->menu()) return a->trigger();
        ADD_FAILURE() << "no item " << id;
    }
};

// Two lists are kept apart here: the window's SelectionChain, which the command works on, and the
// container's selection. With recs[0] selected and the menu opened on recs[1], the first holds
// only recs[1], while the second holds both unless the style is Single.
TEST_F(ShownMenu, UnselectedRecordIsSelectedTheMenuActsOnItAloneAndCommandReachesTheClient)
{
    using Style = ui::Container::SelectionStyle;
    const struct {
        Style style;
        bool othersStay;  // only a single-selection container drops the other selections
    } cases[] = {{Style::Extended, true}, {Style::Multiple, true}, {Style::Single, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.style));
        container->setSelectionStyle(c.style);
        container->deselectAll();
        window.received.clear();
        // Starts with the selection and the cursor on another record, so that the move of the
        // cursor to recs[1] can be seen as well.
        container->setEmphasis(recs[0], ui::Emphasis::Selected | ui::Emphasis::Cursored, true);
        const int chosen = show(
            recs[1], [](QMenu* popup) { trigger(popup, vdl::CMD_COPY_TO_CLIPBOARD); },
            [&] {
                // While the menu is open, source emphasis marks what it acts on: this record, not
                // the selected neighbour and not the container as a whole.
                EXPECT_TRUE(recs[1]->has(ui::Emphasis::Source));
                EXPECT_FALSE(recs[0]->has(ui::Emphasis::Source));
                EXPECT_FALSE(container->hasSourceEmphasis());
            });
        EXPECT_EQ(chosen, vdl::CMD_COPY_TO_CLIPBOARD);
        EXPECT_EQ(window.record().SelectionChain, std::vector<ui::ItemRecord*>{recs[1]});
        const std::vector<ui::ItemRecord*> selected =
            c.othersStay ? std::vector<ui::ItemRecord*>{recs[0], recs[1]} : std::vector<ui::ItemRecord*>{recs[1]};
        EXPECT_EQ(ui::GetSelectionChain(container), selected);
        // The views show the same selection as the records' bits.
        EXPECT_EQ(container->selectionModel()->isSelected(container->model()->indexOf(recs[0])), c.othersStay);
        EXPECT_TRUE(container->selectionModel()->isSelected(container->model()->indexOf(recs[1])));
        EXPECT_TRUE(recs[1]->has(ui::Emphasis::Cursored));
        EXPECT_FALSE(recs[0]->has(ui::Emphasis::Cursored));
        // Source emphasis must go when the menu closes, whereas the selection and the cursor stay.
        EXPECT_FALSE(recs[1]->has(ui::Emphasis::Source));
        EXPECT_EQ(window.received, std::vector<int>{vdl::CMD_COPY_TO_CLIPBOARD});
    }
}

// A null record stands for the background. The menu then acts on no record: the chain is empty
// although recs[0] is selected, and that selection is left alone.
TEST_F(ShownMenu, BackgroundMenuEmphasisesTheWholeContainer)
{
    container->setEmphasis(recs[0], ui::Emphasis::Selected, true);
    const int chosen = show(
        nullptr, [](QMenu* popup) { popup->close(); },
        [&] {
            EXPECT_TRUE(container->hasSourceEmphasis());
            for (ui::ItemRecord* r : recs) EXPECT_FALSE(r->has(ui::Emphasis::Source));
        });
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(window.record().SelectionChain.empty());
    EXPECT_FALSE(container->hasSourceEmphasis());
    EXPECT_TRUE(recs[0]->has(ui::Emphasis::Selected));
}

// Opened on a selected record, the menu acts on the whole selection, so a and c carry source
// emphasis and b does not. Dismissing it returns 0 and sends no command.
TEST_F(ShownMenu, SelectedRecordKeepsTheSelectionAndDismissingSendsNothing)
{
    container->setEmphasis(recs[0], ui::Emphasis::Selected, true);
    container->setEmphasis(recs[2], ui::Emphasis::Selected, true);
    const int chosen = show(
        recs[2], [](QMenu* popup) { popup->close(); },
        [&] {
            EXPECT_TRUE(recs[0]->has(ui::Emphasis::Source));
            EXPECT_TRUE(recs[2]->has(ui::Emphasis::Source));
        });
    EXPECT_EQ(chosen, 0);
    // The chain is filled when the menu opens and is not emptied by dismissing it.
    EXPECT_EQ(window.record().SelectionChain, (std::vector<ui::ItemRecord*>{recs[0], recs[2]}));
    for (ui::ItemRecord* r : recs) EXPECT_FALSE(r->has(ui::Emphasis::Source));
    EXPECT_TRUE(window.received.empty());
}

TEST_F(ShownMenu, UpEntryOpensNoMenu)
{
    container->setEmphasis(recs[0], ui::Emphasis::Selected, true);
    // No popup appears, so the closing function is never called; show itself checks that nothing
    // opened. The right button must not move the selection to the up entry either.
    EXPECT_EQ(show(recs[3], [](QMenu* popup) { popup->close(); }), 0);
    EXPECT_TRUE(recs[0]->has(ui::Emphasis::Selected));
    EXPECT_FALSE(recs[3]->has(ui::Emphasis::Selected));
}

TEST_F(ShownMenu, CheckedItemsAndTheIconViewHintShow)
{
    core::WindowRecord bySize;
    bySize.SortKey = 4;
    ContextMenuRequest request{vdl::WK_FILE, vdl::ID_FILEBOX};
    request.window = &bySize;
    // Builds the real menu without running it, so nothing blocks here and no timer is needed. The
    // test deletes it at the end.
    QMenu* menu = files::BuildContextQMenu(&window, files::BuildContextMenu(request, core::TheProgram()).items);
    const auto action = [&](int id) {
        for (QAction* a : menu->findChildren<QAction*>())
            if (a->objectName() == QString::number(id) && !a->menu()) return a;
        // The cast gives both return statements the type QAction*, which the lambda needs to
        // deduce its result.
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_TRUE(action(vdl::CMD_SORT_SIZE) && action(vdl::CMD_SORT_NAME) && action(vdl::CMD_VIEW_DETAILS));
    EXPECT_TRUE(action(vdl::CMD_SORT_SIZE)->isChecked());
    EXPECT_FALSE(action(vdl::CMD_SORT_NAME)->isChecked());
    // The request names no view, and the default is Details.
    EXPECT_TRUE(action(vdl::CMD_VIEW_DETAILS)->isChecked());

    // Hovering the greyed Icon item brings up its reason.
    QMenu* view = nullptr;
    // A cascade's action keeps its id in its data, so the submenu is looked up there and not by
    // object name as items are.
    for (QAction* a : menu->actions())
        if (a->menu() && a->data().toInt() == vdl::SUB_FILES_VIEW) view = a->menu();
    ASSERT_NE(view, nullptr);
    view->popup(window.mapToGlobal(QPoint(10, 10)));
    // The submenu must be on screen before the item's rectangle is asked for, so that the point
    // below lies on the greyed item.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    QAction* icon = action(vdl::CMD_VIEW_ICON);
    ASSERT_FALSE(icon->isEnabled());
    const QPoint at = view->actionGeometry(icon).center();
    // Sends the tooltip event directly instead of waiting for the pointer to rest. It carries the
    // same point twice, in the menu's coordinates and in those of the screen.
    QHelpEvent help(QEvent::ToolTip, at, view->mapToGlobal(at));
    QApplication::sendEvent(view, &help);
    EXPECT_EQ(QToolTip::text(), QString::fromLatin1(files::kIconViewNeedsIconColumn));
    // The tooltip is shared by the whole application, so it is hidden before another test can read
    // it.
    QToolTip::hideText();
    delete menu;
}

// In plain Qt a click on a cascade only opens its submenu. Here it must trigger the submenu's
// default item once and close the menu.
TEST_F(ShownMenu, ClickOnACascadeChoosesItsDefault)
{
    MenuEntries items = files::BuildContextMenu({vdl::WK_FILE, vdl::ID_FILEBOX}, core::TheProgram()).items;
    QMenu* menu = files::BuildContextQMenu(&window, items);
    menu->popup(window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* filter = nullptr;
    for (QAction* a : menu->actions())
        if (a->menu() && a->data().toInt() == vdl::SUB_FILTER) filter = a;
    ASSERT_NE(filter, nullptr);
    QAction* use = filter->menu()->defaultAction();
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use->data().toInt(), vdl::CMD_USE_FILTER);
    // Has to be connected before the click, as a spy counts only the signals sent after it was
    // made.
    QSignalSpy triggered(use, &QAction::triggered);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(filter).center());
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_FALSE(menu->isVisible());
    delete menu;
}

}  // namespace
