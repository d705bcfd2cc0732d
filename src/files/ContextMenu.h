// The pop-up menus of the containers: which menu a mouse-button-2 request gets, trimmed and
// annotated for the record and the window (a pure part), and showing it.
#pragma once
#include "resources/VDL.h"
#include "shell/ClientRecord.h"
#include "ui/Container.h"

#include <QPoint>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace core {
struct Program;
struct MacroRecord;
}  // namespace shell

namespace files {

struct MenuEntry {
    enum class Kind { Item, Separator, Submenu };
    Kind kind = Kind::Item;
    int id = 0;
    QString text;        // the system's text, '~' for the mnemonic
    bool enabled = true;
    int defaultId = 0;   // submenus: the item a click on the submenu itself chooses (0: none)
    std::vector<MenuEntry> items;
    bool checked = false;  // the window's current choice among its neighbours
    QString hint;          // why a disabled item is disabled (shown as its tooltip)
};
using MenuEntries = std::vector<MenuEntry>;

struct ContextMenuRequest {
    vdl::WindowKind kind = vdl::WK_FILE;
    int containerId = vdl::ID_FILEBOX;       // 1050 drives, 1051 tree, 1052 files
    const ui::ItemRecord* record = nullptr;  // nullptr: the background
    bool columnTitleArea = false;            // pointer over the column titles of the details view
    ui::Container::View view = ui::Container::View::Details;
    bool iconColumn = false;                 // the window's ColumnLayout holds the Icon column
    uint32_t archiverIndex = 0;              // archive view: the archive's archiver
    const core::WindowRecord* window = nullptr;  // the window asking: Compare lists the others,
                                                 // its sort settings are checked
    bool treeIcons = false;                      // the tree shows its icons view
};

struct ContextMenuPlan {
    int menuId = 0;  // 0: no menu (the up entry)
    MenuEntries items;
};

// The menu for a request, trimmed and annotated with the program's setup, macros and windows.
ContextMenuPlan BuildContextMenu(const ContextMenuRequest& request, core::Program& program);

// Tree helpers over menu entries; ids are searched depth first, submenus included.
MenuEntry* FindMenuEntry(MenuEntries& items, int id);
inline const MenuEntry* FindMenuEntry(const MenuEntries& items, int id)
{
    return FindMenuEntry(const_cast<MenuEntries&>(items), id);
}
bool DeleteMenuEntry(MenuEntries& items, int id);
void SetCascadeDefault(MenuEntries& items, int submenuId, int defaultId);
// Checks the item `checkedId` and unchecks the other items of `group`.
void CheckOneOf(MenuEntries& items, std::initializer_list<int> group, int checkedId);

// What the disabled Icon view item says.
inline constexpr const char* kIconViewNeedsIconColumn =
    "Icon view needs the Icon column: add it with Add Column on the column titles.";

// "1,234,567    03/04/95    10:05:06   r--- "
std::string FileInfoText(const ui::ItemRecord& record);
// "   3 file(s)  1,024 bytes occupied"
std::string DirectoryInfoText(uint32_t fileCount, uint64_t fileBytes);
void FillFileInfo(MenuEntries& items, const ui::ItemRecord& record);
// The macros as items 2009.. at the end, at most 19; the first nine name their Ctrl key.
void AddProgramItems(MenuEntries& items, const std::vector<core::MacroRecord>& macros);

// A QMenu of the entries; a click on a submenu with a default item chooses that item.
QMenu* BuildContextQMenu(QWidget* parent, const MenuEntries& items);

// Mouse button 2 on `container` of `client` (a shell::ChildWindow) over `record` (nullptr: the
// background): selects as the menu's rules say, stores the items the command works on in
// record.SelectionChain, shows the menu with source emphasis on them and sends the chosen id to
// the client's command() once the menu has closed. Returns the chosen id, 0 for none.
int ShowContextMenu(QWidget* client, ui::Container* container, ui::ItemRecord* record, QPoint globalPos,
                    shell::ClientRecord& windowRecord);

}  // namespace files
