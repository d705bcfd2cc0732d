/*
 * Turns a static menu template into a pop-up in two stages. BuildContextMenu copies the template
 * into a tree of MenuEntry values and deletes, checks and annotates entries for the request,
 * creating no widget. ShowContextMenu then builds a QMenu tree from that plan, runs it modally and
 * reads the chosen id back from a property on the root menu. The records the command is to work on
 * go into the window's SelectionChain before the menu opens, and the command is posted only after
 * source emphasis has been taken off again.
 */
#include "files/ContextMenu.h"

#include "files/Listing.h"
#include "files/Sorting.h"
#include "resources/ContextMenus.h"
#include "shell/ChildWindow.h"
#include "core/DataFile.h"
#include "core/Program.h"
#include "core/OperationState.h"
#include "core/TextHelpers.h"
#include "ui/MenuBuilder.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <cstdio>
#include <unordered_set>

namespace files {

namespace {

using vdl::WindowKind;
using Kind = MenuEntry::Kind;

// Pointer this close to the container's top edge (and left of the split bar) is on the titles.
constexpr int kColumnTitleHeight = 35;
constexpr int kMacroItems = 19;
constexpr int kMacroKeys = 9;
// Compared with the request's archiverIndex: members of an archive with this index lose Print and
// View File.
constexpr uint32_t kArchiverWithoutMemberAccess = 3;
// Dynamic property on the root menu that carries the chosen id out of exec(). While it is unset it
// reads as 0, which means nothing was chosen.
constexpr const char* kChosenProperty = "vdlChosenCommand";

// Recursive deep copy, so the trimming that follows works on this request's own entries and the
// shared template stays as it is for the next menu.
MenuEntries FromTemplate(const std::vector<vdl::MenuTemplateItem>& items)
{
    MenuEntries out;
    out.reserve(items.size());
    for (const auto& t : items) {
        MenuEntry e;
        e.kind = t.kind == vdl::MenuTemplateItem::Kind::Separator ? Kind::Separator
                 : t.kind == vdl::MenuTemplateItem::Kind::Submenu ? Kind::Submenu
                                                                  : Kind::Item;
        e.id = t.id;
        e.text = QString::fromUtf8(t.text);
        e.items = FromTemplate(t.items);
        out.push_back(std::move(e));
    }
    return out;
}

void DeleteAll(MenuEntries& items, std::initializer_list<int> ids)
{
    for (int id : ids) DeleteMenuEntry(items, id);
}

// Takes the first nonzero kind on the way from the record up through its parents, so a directory
// deep in the tree gets the kind recorded on an ancestor. 0 means that none of them has one.
uint16_t DriveKindOf(const ui::ItemRecord* record)
{
    for (const ui::ItemRecord* r = record; r; r = r->ParentRecord)
        if (uint16_t kind = r->extraOrEmpty().DriveKind) return kind;
    return 0;
}

// A key other than 2, 4 or 8 counts as sorting by name, so the submenu has a default for each
// setup value.
int FileSortDefault(uint16_t key)
{
    switch (key) {
    case 2: return vdl::CMD_SORT_DATE;
    case 4: return vdl::CMD_SORT_SIZE;
    case 8: return vdl::CMD_SORT_EXTENSION;
    default: return vdl::CMD_SORT_NAME;
    }
}

// An unknown view gives 0, which AddEntries treats as no default: a click on the submenu then only
// opens it.
int DrivesViewDefault(uint16_t view)
{
    switch (view) {
    case 2: return vdl::CMD_VIEW_TEXT;
    case 4: return vdl::CMD_VIEW_ICON;
    case 1: return vdl::CMD_VIEW_DETAILS;
    default: return 0;
    }
}

int OrderDefault(uint16_t order) { return order != 0 ? vdl::CMD_SORT_DESCENDING : vdl::CMD_SORT_ASCENDING; }

int ViewId(ui::Container::View view)
{
    switch (view) {
    case ui::Container::View::Text: return vdl::CMD_VIEW_TEXT;
    case ui::Container::View::Icon: return vdl::CMD_VIEW_ICON;
    default: return vdl::CMD_VIEW_DETAILS;
    }
}

constexpr std::initializer_list<int> kFileViews{vdl::CMD_VIEW_TEXT, vdl::CMD_VIEW_ICON, vdl::CMD_VIEW_DETAILS};
constexpr std::initializer_list<int> kFileSorts{vdl::CMD_SORT_NAME, vdl::CMD_SORT_EXTENSION, vdl::CMD_SORT_DATE,
                                                vdl::CMD_SORT_SIZE};
constexpr std::initializer_list<int> kOrders{vdl::CMD_SORT_ASCENDING, vdl::CMD_SORT_DESCENDING};
constexpr std::initializer_list<int> kPlacements{vdl::CMD_DIRECTORIES_FIRST, vdl::CMD_DIRECTORIES_LAST};

// The window's own sort settings, where its menu offers them.
void CheckSortOf(MenuEntries& items, const core::WindowRecord* window, bool tree)
{
    // Without a window there are no settings to show, and the sort items stay unchecked.
    if (!window) return;
    // The tree sorts by name or date only, so a SortKey other than Date checks Name here.
    if (tree)
        CheckOneOf(items, {vdl::CMD_SORT_NAME, vdl::CMD_SORT_DATE},
                   window->SortKey == SortKeys::Date ? vdl::CMD_SORT_DATE : vdl::CMD_SORT_NAME);
    else
        CheckOneOf(items, kFileSorts, FileSortDefault(window->SortKey));
    CheckOneOf(items, kOrders, window->SortDescending == kSortDescending ? vdl::CMD_SORT_DESCENDING : vdl::CMD_SORT_ASCENDING);
    if (!tree)
        CheckOneOf(items, kPlacements,
                   window->DirectoryPlacement == kDirectoriesLast ? vdl::CMD_DIRECTORIES_LAST : vdl::CMD_DIRECTORIES_FIRST);
}

// With the option on, the placeholder line gets the counts. With it off, the submenu goes together
// with its separator, so no stray line is left in the menu.
void DirectoryInfo(MenuEntries& items, const ui::ItemRecord& record, const core::SetupRecord& setup)
{
    if (setup.OptionFlags & core::OPT_DISPLAY_DIRECTORY_INFO) {
        if (MenuEntry* line = FindMenuEntry(items, vdl::ITEM_DIRECTORY_INFO)) {
            const auto& x = record.extraOrEmpty();
            line->text = QString::fromStdString(DirectoryInfoText(x.FileCount, x.FileBytes));
        }
    } else {
        DeleteAll(items, {vdl::SEP_DISKETTE, vdl::SUB_DIRECTORY_INFO});
    }
}

// OnRecord calls this for file and member menus alike: SetCascadeDefault ignores a submenu that
// the template lacks. A selection that is neither EXTRACT_TO_SELECTED nor EXTRACT_TO_DEFAULT makes
// the current directory the default.
void ExtractDefaults(MenuEntries& items, uint16_t defaultSelection)
{
    struct Cascade {
        int submenu, current, select, defaultDirectory;
    };
    static constexpr Cascade cascades[] = {
        {vdl::SUB_EXTRACT_NONE, vdl::CMD_EXTRACT_NONE_CURRENT, vdl::CMD_EXTRACT_NONE_SELECT, vdl::CMD_EXTRACT_NONE_DEFAULT},
        {vdl::SUB_EXTRACT_ALL, vdl::CMD_EXTRACT_ALL_CURRENT, vdl::CMD_EXTRACT_ALL_SELECT, vdl::CMD_EXTRACT_ALL_DEFAULT},
        {vdl::SUB_EXTRACT_OLD, vdl::CMD_EXTRACT_OLD_CURRENT, vdl::CMD_EXTRACT_OLD_SELECT, vdl::CMD_EXTRACT_OLD_DEFAULT},
    };
    for (const Cascade& c : cascades) {
        const int target = defaultSelection == vdl::EXTRACT_TO_SELECTED  ? c.select
                           : defaultSelection == vdl::EXTRACT_TO_DEFAULT ? c.defaultDirectory
                                                                         : c.current;
        SetCascadeDefault(items, c.submenu, target);
    }
}

// Appends behind whatever the template's Compare submenu already holds. It has to run after the
// trimming: in the deleted-files window the submenu is gone by then and nothing is added.
void FillCompare(MenuEntries& items, core::WindowList& windows, const core::WindowRecord* self)
{
    MenuEntry* compare = FindMenuEntry(items, vdl::SUB_COMPARE);
    if (!compare) return;
    // The braces fill MenuEntry by position (kind, id, text, enabled, defaultId, items, checked,
    // hint), so reordering its fields means changing this line and the one in AddProgramItems.
    for (const auto& [id, text] : core::BuildCompareMenuEntries(windows, self))
        compare->items.push_back({Kind::Item, id, QString::fromStdString(text), true, 0, {}, false, {}});
}

// Two kinds of mark are set here. Cascade defaults come from the program setup and say what a
// click on a submenu chooses; check marks come from the request and its window and show the
// current state. The two may differ within one menu.
ContextMenuPlan Background(const ContextMenuRequest& request, core::Program& program)
{
    const core::SetupRecord& setup = program.setup;
    ContextMenuPlan plan;
    if (request.containerId == vdl::ID_DRIVESBOX) {
        plan.menuId = request.columnTitleArea ? vdl::MENU_DRIVE_COLUMNS : vdl::MENU_DRIVES_BACKGROUND;
        plan.items = FromTemplate(vdl::ContextMenuTemplate(plan.menuId));
        SetCascadeDefault(plan.items, vdl::SUB_DRIVES_VIEW, DrivesViewDefault(setup.DrivesView));
        CheckOneOf(plan.items, kFileViews, ViewId(request.view));
        return plan;
    }
    if (request.containerId == vdl::ID_DIRSBOX) {
        plan.menuId = vdl::MENU_TREE_BACKGROUND;
        plan.items = FromTemplate(vdl::ContextMenuTemplate(plan.menuId));
        SetCascadeDefault(plan.items, vdl::SUB_TREE_VIEW,
                          setup.TreeView == 2 ? vdl::CMD_TREE_VIEW_TEXT : vdl::CMD_TREE_VIEW_ICON);
        SetCascadeDefault(plan.items, vdl::SUB_SORT_TREE, setup.TreeSortKey != 0 ? vdl::CMD_SORT_DATE : vdl::CMD_SORT_NAME);
        SetCascadeDefault(plan.items, vdl::SUB_PREFERENCES, OrderDefault(setup.TreeSortOrder));
        CheckOneOf(plan.items, {vdl::CMD_TREE_VIEW_TEXT, vdl::CMD_TREE_VIEW_ICON},
                   request.treeIcons ? vdl::CMD_TREE_VIEW_ICON : vdl::CMD_TREE_VIEW_TEXT);
        CheckSortOf(plan.items, request.window, true);
        return plan;
    }
    // The window kind is tested before the title area, so archive and extended-attribute windows
    // get their one background menu even with the pointer on the titles.
    plan.menuId = request.kind == vdl::WK_ARCHIVE ? vdl::MENU_ARCHIVE_BACKGROUND
                  : request.kind == vdl::WK_EAS   ? vdl::MENU_EAS_BACKGROUND
                  : request.columnTitleArea       ? vdl::MENU_FILE_COLUMNS
                                                  : vdl::MENU_FILES_BACKGROUND;
    plan.items = FromTemplate(vdl::ContextMenuTemplate(plan.menuId));
    if (request.kind == vdl::WK_FIND) DeleteMenuEntry(plan.items, vdl::CMD_REFRESH_FILES);
    if (request.kind == vdl::WK_DELETED) DeleteAll(plan.items, {vdl::SEP_COMPARE, vdl::SUB_COMPARE, vdl::CMD_REFRESH_FILES});
    // The pointer leads into the entry vectors and would dangle after an insertion or deletion, so
    // it is used up before the menu is changed further.
    if (MenuEntry* icon = FindMenuEntry(plan.items, vdl::CMD_VIEW_ICON)) {
        icon->enabled = request.iconColumn;
        if (!icon->enabled) icon->hint = QString::fromLatin1(kIconViewNeedsIconColumn);
    }
    CheckOneOf(plan.items, kFileViews, ViewId(request.view));
    CheckSortOf(plan.items, request.window, false);
    SetCascadeDefault(plan.items, vdl::SUB_SORT_FILES, FileSortDefault(setup.FileSortKey));
    SetCascadeDefault(plan.items, vdl::SUB_PREFERENCES, OrderDefault(setup.FileSortOrder));
    SetCascadeDefault(plan.items, vdl::SUB_FILES_VIEW, setup.FileView == 2 ? vdl::CMD_VIEW_TEXT : vdl::CMD_VIEW_DETAILS);
    SetCascadeDefault(plan.items, vdl::SUB_FILTER, vdl::CMD_USE_FILTER);
    SetCascadeDefault(plan.items, vdl::SUB_SELECT_BY_FILTER, vdl::CMD_SELECT_BY_FILTER);
    FillCompare(plan.items, program.windows, request.window);
    return plan;
}

// Needs a non-null request.record, which BuildContextMenu checks before it calls this.
ContextMenuPlan OnRecord(const ContextMenuRequest& request, core::Program& program)
{
    const ui::ItemRecord& record = *request.record;
    const core::SetupRecord& setup = program.setup;
    ContextMenuPlan plan;
    if (request.containerId == vdl::ID_DRIVESBOX) {
        plan.menuId = vdl::MENU_DRIVE;
        plan.items = FromTemplate(vdl::ContextMenuTemplate(plan.menuId));
        // Removable drives keep the diskette commands and lose Recover, CD-ROM drives lose both
        // groups through the fallthrough, and other kinds keep Recover but lose the diskette
        // commands.
        switch (record.extraOrEmpty().DriveKind) {
        case ui::DriveKinds::Removable: DeleteAll(plan.items, {vdl::SEP_RECOVER, vdl::CMD_RECOVER}); break;
        case ui::DriveKinds::CdRom:
            DeleteAll(plan.items, {vdl::SEP_RECOVER, vdl::CMD_RECOVER});
            [[fallthrough]];
        default:
            DeleteAll(plan.items, {vdl::CMD_COPY_DISKETTE, vdl::CMD_QUICK_FORMAT, vdl::CMD_FORMAT_DISKETTE, vdl::SEP_DISKETTE});
        }
        return plan;
    }
    if (request.containerId == vdl::ID_DIRSBOX) {
        plan.menuId = vdl::MENU_DIRECTORY;
        plan.items = FromTemplate(vdl::ContextMenuTemplate(plan.menuId));
        DirectoryInfo(plan.items, record, setup);
        // The kind is looked up through the parents because the record here is a directory below
        // the drive. On a CD-ROM the commands that would change the disk are taken out.
        if (DriveKindOf(&record) == ui::DriveKinds::CdRom)
            DeleteAll(plan.items, {vdl::CMD_MOVE, vdl::CMD_RENAME, vdl::CMD_DELETE, vdl::CMD_CREATE_DIRECTORY});
        SetCascadeDefault(plan.items, vdl::SUB_OPEN, vdl::CMD_OPEN_DEFAULT);
        return plan;
    }
    // The order of the tests matters: isDirectory() counts only after the deleted, archive and
    // extended-attribute windows have been dealt with, so a directory inside an archive still gets
    // the member menu.
    plan.menuId = request.kind == vdl::WK_DELETED ? vdl::MENU_DELETED_FILE
                  : request.kind == vdl::WK_ARCHIVE ? vdl::MENU_ARCHIVE_MEMBER
                  : request.kind == vdl::WK_EAS     ? vdl::MENU_EA
                  : record.isDirectory()            ? vdl::MENU_DIRECTORY
                                                    : vdl::MENU_FILE_RECORD;
    plan.items = FromTemplate(vdl::ContextMenuTemplate(plan.menuId));
    if (plan.menuId == vdl::MENU_DIRECTORY) DirectoryInfo(plan.items, record, setup);
    // One list serves several templates: deleting an id that a template lacks, or that
    // DirectoryInfo has already removed, does nothing.
    if (request.kind == vdl::WK_FIND)
        DeleteAll(plan.items, {vdl::CMD_FIND_DUPLICATE, vdl::CMD_CLONE, vdl::CMD_RENAME});
    else
        DeleteAll(plan.items, {vdl::SEP_DISKETTE, vdl::CMD_GO_TO_DIRECTORY});
    if (request.view == ui::Container::View::Text)
        FillFileInfo(plan.items, record);
    else
        DeleteAll(plan.items, {vdl::SEP_FILE_INFO, vdl::SUB_FILE_INFO});
    // A member of size 0 has no content to print or view, so it loses the same two commands.
    if (request.kind == vdl::WK_ARCHIVE && (request.archiverIndex == kArchiverWithoutMemberAccess || record.Size == 0))
        DeleteAll(plan.items, {vdl::CMD_PRINT, vdl::CMD_VIEW_FILE});
    ExtractDefaults(plan.items, setup.DefaultSelection);
    if (request.kind == vdl::WK_FILE || request.kind == vdl::WK_FIND) AddProgramItems(plan.items, program.macros);
    SetCascadeDefault(plan.items, vdl::SUB_OPEN, vdl::CMD_OPEN_DEFAULT);
    return plan;
}

// A menu whose submenus are conditional cascades: clicking (or pressing Enter on) a submenu
// item with a default chooses the default instead of only opening the submenu.
class CascadeMenu : public QMenu {
public:
    // QMenu shows no action tooltips by default; without this the hint of a disabled item would
    // not appear.
    explicit CascadeMenu(QWidget* parent) : QMenu(parent) { setToolTipsVisible(true); }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Noted before QMenu handles the press, so that the release can tell a full click on one
        // item from a drag across several.
        pressed_ = actionAt(event->position().toPoint());
        QMenu::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Only a click on the item chooses: the release of the button that opened the menu
        // may come over an item too.
        QAction* released = actionAt(event->position().toPoint());
        const bool clicked = released && released == pressed_;
        // Cleared before the choice is made, so a later release without a press of its own cannot
        // match an old item.
        pressed_ = nullptr;
        if (clicked && chooseDefault(released)) return;
        QMenu::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && chooseDefault(activeAction())) return;
        QMenu::keyPressEvent(event);
    }

private:
    // Returns false when there is no enabled default to choose; the callers then pass the event on
    // to QMenu, which opens the submenu as usual. Submenu actions only: a plain item is left to
    // QMenu too.
    bool chooseDefault(QAction* action)
    {
        if (!action || !action->isEnabled() || !action->menu()) return false;
        QAction* target = action->menu()->defaultAction();
        if (!target || !target->isEnabled()) return false;
        // Runs the handler connected in AddEntries at once, so the chosen id is stored on the root
        // before the menus close.
        target->trigger();
        // Climbs from this menu through its parent menus and stops at the first parent that is not
        // a QMenu. This relies on AddEntries parenting each submenu to the menu that holds it.
        for (QWidget* w = this; auto* menu = qobject_cast<QMenu*>(w); w = menu->parentWidget()) menu->hide();
        return true;
    }

    // A QPointer, so it turns null if the action is deleted between press and release.
    QPointer<QAction> pressed_;
};

// Recurses into submenus while passing the same root down, so an item at any depth stores its id
// where ShowContextMenu reads it.
void AddEntries(QMenu* menu, QMenu* root, const MenuEntries& items)
{
    for (const MenuEntry& e : items) {
        // Kept in a local because the calls below take a raw pointer into its bytes.
        const QByteArray text = e.text.toUtf8();
        if (e.kind == Kind::Separator) {
            QAction* separator = menu->addSeparator();
            if (e.id) separator->setObjectName(QString::number(e.id));
            continue;
        }
        if (e.kind == Kind::Submenu) {
            auto* sub = new CascadeMenu(menu);
            sub->setTitle(ui::ToQtMenuText(text.constData()));
            sub->setObjectName(QString::number(e.id));
            QAction* action = menu->addMenu(sub);
            action->setData(e.id);
            action->setEnabled(e.enabled);
            AddEntries(sub, root, e.items);
            // Done after the submenu's items exist. Nested submenus are skipped, since one may
            // carry the same id as the item meant. The last test keeps a defaultId of 0 from
            // matching separators, whose empty data also reads as 0.
            for (QAction* a : sub->actions())
                if (!a->menu() && a->data().toInt() == e.defaultId && e.defaultId) sub->setDefaultAction(a);
            continue;
        }
        QAction* action = ui::AddMenuItem(menu, {e.id, text.constData()});
        action->setEnabled(e.enabled);
        // Only the chosen item is checkable: the others show no empty box.
        action->setCheckable(e.checked);
        action->setChecked(e.checked);
        if (!e.hint.isEmpty()) action->setToolTip(e.hint);
        // Copied so that the handler does not depend on the entry list outliving the menu.
        const int id = e.id;
        // Hiding the root ends exec() also when the item was triggered other than by a click.
        QObject::connect(action, &QAction::triggered, root, [root, id] {
            root->setProperty(kChosenProperty, id);
            root->hide();
        });
    }
}

}  // namespace

MenuEntry* FindMenuEntry(MenuEntries& items, int id)
{
    // The item itself before the items of its submenu, so a submenu named by its Set item's id
    // is found before that item.
    for (MenuEntry& e : items) {
        // Entries without an id hold 0, so a search for 0 must find nothing rather than the first
        // unnumbered separator.
        if (id != 0 && e.id == id) return &e;
        if (MenuEntry* inner = FindMenuEntry(e.items, id)) return inner;
    }
    return nullptr;
}

// Removes only the first match, and a submenu goes with all its items. It returns straight after
// the erase because the loop's iterator is no longer valid then.
bool DeleteMenuEntry(MenuEntries& items, int id)
{
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->id == id) {
            items.erase(it);
            return true;
        }
        if (DeleteMenuEntry(it->items, id)) return true;
    }
    return false;
}

// Does nothing when the submenu is absent, so callers can set defaults without checking what has
// been trimmed. The target id is not verified here; AddEntries just finds no match for an unknown
// one.
void SetCascadeDefault(MenuEntries& items, int submenuId, int defaultId)
{
    MenuEntry* submenu = FindMenuEntry(items, submenuId);
    if (submenu && submenu->kind == Kind::Submenu) submenu->defaultId = defaultId;
}

void CheckOneOf(MenuEntries& items, std::initializer_list<int> group, int checkedId)
{
    for (int id : group)
        if (MenuEntry* e = FindMenuEntry(items, id); e && e->kind == Kind::Item) e->checked = id == checkedId;
}

// Month, day and two-digit year, so 4 March 1995 reads 03/04/95 and a year of 2004 reads 04. The
// temporary string from FormatThousands lives until snprintf returns, which keeps its c_str()
// valid.
std::string FileInfoText(const ui::ItemRecord& record)
{
    char line[96];
    const ui::ContainerDate date = record.date();
    const ui::ContainerTime time = record.time();
    std::snprintf(line, sizeof line, "%s    %02d/%02d/%02d    %02d:%02d:%02d   ",
                  core::FormatThousands(record.Size).c_str(), date.month, date.day, date.year % 100, time.hours,
                  time.minutes, time.seconds);
    return line + ui::AttributeText(record.Attributes) + " ";
}

// The count is padded to four places, so 3 gets three leading blanks; a longer count such as 12345
// is printed in full.
std::string DirectoryInfoText(uint32_t fileCount, uint64_t fileBytes)
{
    char line[96];
    std::snprintf(line, sizeof line, "%4u file(s)  %s bytes occupied", fileCount,
                  core::FormatThousands(fileBytes).c_str());
    return line;
}

void FillFileInfo(MenuEntries& items, const ui::ItemRecord& record)
{
    if (MenuEntry* line = FindMenuEntry(items, vdl::ITEM_FILE_INFO)) line->text = QString::fromStdString(FileInfoText(record));
}

// The macro's position decides its id and key: index 0 gets CMD_MACRO_FIRST and Ctrl-1, index 8
// gets Ctrl-9, index 9 has no key text. It appends, so it belongs after the trimming.
void AddProgramItems(MenuEntries& items, const std::vector<core::MacroRecord>& macros)
{
    for (int n = 0; n < kMacroItems && n < int(macros.size()); ++n) {
        const int id = vdl::CMD_MACRO_FIRST + n;
        // Takes out an entry the template may already have under this id, so that the macro does
        // not appear beside it.
        DeleteMenuEntry(items, id);
        QString text = QString::fromStdString(macros[size_t(n)].Description);
        // The arg() call applies to the literal alone, so a %1 inside a macro's description stays
        // as written. Qt puts the text after the tab in the shortcut column.
        if (n < kMacroKeys) text += QStringLiteral(" \tCtrl-%1").arg(n + 1);
        items.push_back({Kind::Item, id, text, true, 0, {}, false, {}});
    }
}

ContextMenuPlan BuildContextMenu(const ContextMenuRequest& request, core::Program& program)
{
    if (request.record && request.record->isUpDir()) return {};
    return request.record ? OnRecord(request, program) : Background(request, program);
}

// The top menu is passed as both the menu to fill and the root. It belongs to the parent, but a
// caller that wants it gone earlier deletes it itself, as ShowContextMenu does.
QMenu* BuildContextQMenu(QWidget* parent, const MenuEntries& items)
{
    auto* menu = new CascadeMenu(parent);
    AddEntries(menu, menu, items);
    return menu;
}

int ShowContextMenu(QWidget* client, ui::Container* container, ui::ItemRecord* record, QPoint globalPos,
                    shell::ClientRecord& windowRecord)
{
    if (!container) return 0;
    ContextMenuRequest request;
    request.kind = windowRecord.WindowKind;
    request.containerId = container->id();
    request.record = record;
    request.view = container->view();
    request.treeIcons = container->treeIcons();
    request.iconColumn = WantsIcons(windowRecord);
    request.archiverIndex = windowRecord.ArchiverIndex;
    request.window = &windowRecord;
    if (!record && request.view == ui::Container::View::Details) {
        // On the titles, or in the band along the top edge that they take (an empty container,
        // titles hidden).
        const QPoint at = container->mapFromGlobal(globalPos);
        // A negative position means no split bar, and the whole width counts. With the bar at 200,
        // x = 199 is on the titles and x = 200 gets the ordinary background menu; in the band, y =
        // 34 counts and y = 35 does not.
        const int split = container->splitBarPosition();
        const bool titles = container->contextMenuOnTitles() || (at.y() >= 0 && at.y() < kColumnTitleHeight);
        request.columnTitleArea = titles && (split < 0 || at.x() < split);
    }
    ContextMenuPlan plan = BuildContextMenu(request, core::TheProgram());
    // Leaves before any selection is touched, so a request on the up entry changes nothing.
    if (!plan.menuId) return 0;

    // A background command works on no record, so the chain of an earlier menu must not remain.
    if (!record) {
        windowRecord.SelectionChain.clear();
    } else if (record->has(ui::Emphasis::Selected)) {
        windowRecord.SelectionChain = ui::GetSelectionChain(container);
    } else {
        // Given selected emphasis only: other selected records stay so unless the container
        // allows a single selection; the menu acts on this record alone either way.
        container->setEmphasis(record, ui::Emphasis::Selected | ui::Emphasis::Cursored, true);
        windowRecord.SelectionChain = {record};
        // The container reports only the user's own selections; the counts line follows this one here.
        if (container->id() == vdl::ID_FILEBOX && !core::SelectionStatusFrozen.load()) ShowSelectionSummary(container, 1);
    }
    // A copy, because exec() runs an event loop in which the window's chain may change, and the
    // records marked here are the ones to unmark afterwards.
    const std::vector<ui::ItemRecord*> emphasised = windowRecord.SelectionChain;
    for (ui::ItemRecord* r : emphasised) container->setEmphasis(r, ui::Emphasis::Source, true);
    if (!record) container->setSourceEmphasis(true);

    // Turns null if the container is destroyed while the menu is open.
    QPointer<ui::Container> guard(container);
    QMenu* menu = BuildContextQMenu(client ? client : container, plan.items);
    menu->setObjectName(QString::number(plan.menuId));
    menu->exec(globalPos);
    const int chosen = menu->property(kChosenProperty).toInt();
    menu->deleteLater();

    // Records may have gone while the menu was open (a listing, a closed window).
    if (guard) {
        container->setSourceEmphasis(false);
        // The saved pointers may be stale, so they are only compared by address with the records
        // now in the container; one is passed to setEmphasis only if it is found there.
        std::unordered_set<const ui::ItemRecord*> present;
        for (const ui::ItemRecord* r = container->firstRecord(); r; r = container->nextRecord(r)) present.insert(r);
        for (ui::ItemRecord* r : emphasised)
            if (present.count(r)) container->setEmphasis(r, ui::Emphasis::Source, false);
    }
    // Queued, so the command starts from the event loop after this function has returned. With the
    // target as context object, Qt drops the call if the window is destroyed first.
    if (chosen) {
        if (shell::ChildWindow* target = shell::ChildWindowOf(client))
            QMetaObject::invokeMethod(target, [target, chosen] { target->command(chosen); }, Qt::QueuedConnection);
    }
    return chosen;
}

}  // namespace files
