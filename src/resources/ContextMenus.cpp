#include "resources/ContextMenus.h"

#include "resources/VDL.h"

#include <map>

namespace vdl {

namespace {

using Kind = MenuTemplateItem::Kind;

MenuTemplateItem Item(int id, const char* text) { return {Kind::Item, id, text, {}}; }
MenuTemplateItem Separator(int id = 0) { return {Kind::Separator, id, "", {}}; }
MenuTemplateItem Submenu(int id, const char* text, std::vector<MenuTemplateItem> items)
{
    return {Kind::Submenu, id, text, std::move(items)};
}

MenuTemplateItem OpenSubmenu()
{
    return Submenu(SUB_OPEN, "~Open", {Item(CMD_OPEN_SETTINGS, "~Settings..."), Item(CMD_OPEN_DEFAULT, "~Default")});
}

MenuTemplateItem ExtractReplace(int id, const char* text, int current, int select, int defaultDirectory)
{
    return Submenu(id, text,
                   {Item(current, "~Current Directory"), Item(select, "~Select Directory..."),
                    Item(defaultDirectory, "~Default Directory")});
}

MenuTemplateItem ArchiveExtract()
{
    return Submenu(SUB_ARCHIVE_EXTRACT, "Archive ~Extract",
                   {ExtractReplace(SUB_EXTRACT_NONE, "Extract Replace ~NONE", CMD_EXTRACT_NONE_CURRENT,
                                   CMD_EXTRACT_NONE_SELECT, CMD_EXTRACT_NONE_DEFAULT),
                    ExtractReplace(SUB_EXTRACT_ALL, "Extract Replace ~ALL", CMD_EXTRACT_ALL_CURRENT,
                                   CMD_EXTRACT_ALL_SELECT, CMD_EXTRACT_ALL_DEFAULT),
                    ExtractReplace(SUB_EXTRACT_OLD, "Extract Replace ~OLD", CMD_EXTRACT_OLD_CURRENT,
                                   CMD_EXTRACT_OLD_SELECT, CMD_EXTRACT_OLD_DEFAULT)});
}

MenuTemplateItem FileSortSubmenu()
{
    return Submenu(SUB_SORT_FILES, "~Sort",
                   {Item(CMD_SORT_NAME, "~Name \tCtrl+N"), Item(CMD_SORT_EXTENSION, "~Extension \tCtrl+T"),
                    Item(CMD_SORT_DATE, "~Date \tCtrl+D"), Item(CMD_SORT_SIZE, "Si~ze \tCtrl+Z")});
}

MenuTemplateItem SelectByFilterSubmenu()
{
    return Submenu(SUB_SELECT_BY_FILTER, "Select by F~ilter",
                   {Item(CMD_SELECT_BY_FILTER, "~Use Current Filter"),
                    Item(CMD_SET_SELECT_BY_FILTER, "~Set Current Filter...")});
}

MenuTemplateItem SelectAllItem() { return Item(CMD_SELECT_ALL, "Select ~All Files \tCtrl+/"); }
MenuTemplateItem DeselectAllItem() { return Item(CMD_DESELECT_ALL, "D~eselect All \tCtrl+\\"); }
MenuTemplateItem ClipboardItem() { return Item(CMD_COPY_TO_CLIPBOARD, "Copy to Clip~board"); }

// Add Column / Remove Column over the same column names; the submenu ids precede the items.
std::vector<MenuTemplateItem> ColumnMenu(int addId, int removeId, std::initializer_list<const char*> names)
{
    std::vector<MenuTemplateItem> add, remove;
    int n = 1;
    for (const char* name : names) {
        add.push_back(Item(addId + n, name));
        remove.push_back(Item(removeId + n, name));
        ++n;
    }
    return {Submenu(addId, "~Add Column", std::move(add)), Submenu(removeId, "~Remove Column", std::move(remove))};
}

std::map<int, std::vector<MenuTemplateItem>> BuildTemplates()
{
    std::map<int, std::vector<MenuTemplateItem>> menus;
    const auto filesView = [](int id) {
        return Submenu(id, "~View",
                       {Item(CMD_VIEW_TEXT, "~Text"), Item(CMD_VIEW_ICON, "~Icon"), Item(CMD_VIEW_DETAILS, "~Details")});
    };

    menus[MENU_DRIVES_BACKGROUND] = {filesView(SUB_DRIVES_VIEW), Separator(), Item(CMD_REFRESH_DRIVES, "~Refresh")};
    menus[MENU_DRIVE_COLUMNS] =
        ColumnMenu(SUB_ADD_DRIVE_COLUMN, SUB_REMOVE_DRIVE_COLUMN, {"~Free", "~Total", "~Volume", "File ~System"});
    menus[MENU_DRIVE] = {Item(CMD_DRIVES_FIND, "~Find..."),
                         Item(CMD_LABEL, "~Label..."),
                         Item(CMD_CHECK_DISK, "Chec~k Disk..."),
                         Separator(SEP_DISKETTE),
                         Item(CMD_COPY_DISKETTE, "~Copy Diskette..."),
                         Item(CMD_QUICK_FORMAT, "~Quick Format Diskette"),
                         Item(CMD_FORMAT_DISKETTE, "~Format Diskette..."),
                         Separator(SEP_RECOVER),
                         Item(CMD_RECOVER, "~Recover File")};
    menus[MENU_TREE_BACKGROUND] = {
        Submenu(SUB_TREE_VIEW, "~View", {Item(CMD_TREE_VIEW_TEXT, "~Text"), Item(CMD_TREE_VIEW_ICON, "~Icon")}),
        Submenu(SUB_SORT_TREE, "~Sort", {Item(CMD_SORT_NAME, "~Name \tCtrl+N"), Item(CMD_SORT_DATE, "~Date \tCtrl+D")}),
        Submenu(SUB_PREFERENCES, "~Preferences",
                {Item(CMD_SORT_ASCENDING, "~Ascending"), Item(CMD_SORT_DESCENDING, "~Descending")}),
        Separator(),
        Item(CMD_REFRESH_TREE, "~Refresh")};
    menus[MENU_DIRECTORY] = {OpenSubmenu(),
                             Separator(),
                             Item(CMD_MOVE, "~Move... \tF7"),
                             Item(CMD_COPY, "~Copy... \tF8"),
                             Item(CMD_DELETE, "~Delete..."),
                             Item(CMD_RENAME, "~Rename \tF9"),
                             Separator(),
                             Item(CMD_CREATE_DIRECTORY, "Create ~Directory... \tCtrl+K"),
                             Item(CMD_CHANGE_ATTRIBUTES, "Change A~ttributes... \tCtrl+B"),
                             Item(CMD_EXTENDED_ATTRIBUTES, "E~xtended Attributes..."),
                             Item(CMD_CREATE_OBJECT, "Create ~Object... \tF2"),
                             Item(CMD_ARCHIVE, "~Archive..."),
                             ClipboardItem(),
                             Separator(SEP_DISKETTE),
                             Submenu(SUB_DIRECTORY_INFO, "Directory Info", {Item(ITEM_DIRECTORY_INFO, "")})};
    menus[MENU_FILES_BACKGROUND] = {
        filesView(SUB_FILES_VIEW),
        FileSortSubmenu(),
        Submenu(SUB_PREFERENCES, "~Preferences",
                {Item(CMD_SORT_ASCENDING, "~Ascending"), Item(CMD_SORT_DESCENDING, "~Descending"), Separator(),
                 Item(CMD_DIRECTORIES_FIRST, "Directory ~First"), Item(CMD_DIRECTORIES_LAST, "Directory ~Last")}),
        Separator(),
        Submenu(SUB_FILTER, "~Filter",
                {Item(CMD_USE_FILTER, "~Use Current Filter"), Item(CMD_FILTER, "~Set Current Filter..."),
                 Item(CMD_RESET_FILTER, "~Reset Filter")}),
        SelectByFilterSubmenu(),
        SelectAllItem(),
        DeselectAllItem(),
        Separator(SEP_COMPARE),
        Submenu(SUB_COMPARE, "~Compare", {}),
        Item(CMD_REFRESH_FILES, "~Refresh \tF5")};
    menus[MENU_FILE_COLUMNS] =
        ColumnMenu(SUB_ADD_FILE_COLUMN, SUB_REMOVE_FILE_COLUMN, {"~Icon", "~Size", "~Date", "~Time", "~Attr"});
    menus[MENU_FILE_RECORD] = {OpenSubmenu(),
                        Separator(),
                        Item(CMD_MOVE, "~Move... \tF7"),
                        Item(CMD_COPY, "~Copy... \tF8"),
                        Item(CMD_DELETE, "~Delete..."),
                        Item(CMD_RENAME, "~Rename \tF9"),
                        Item(CMD_CLONE, "C~lone"),
                        Separator(),
                        Item(CMD_CHANGE_ATTRIBUTES, "Change A~ttributes... \tCtrl+B"),
                        Item(CMD_EXTENDED_ATTRIBUTES, "E~xtended Attributes..."),
                        Item(CMD_CREATE_OBJECT, "Create ~Object... \tF2"),
                        Separator(),
                        Item(CMD_PRINT, "~Print File \tF11"),
                        Item(CMD_VIEW_FILE, "Vie~w File... \tCtrl+Q"),
                        Item(CMD_ARCHIVE_VIEW, "Archive ~View"),
                        Item(CMD_ARCHIVE, "~Archive..."),
                        ArchiveExtract(),
                        ClipboardItem(),
                        Item(CMD_FIND_DUPLICATE, "~Find Duplicate..."),
                        Separator(SEP_DISKETTE),
                        Item(CMD_GO_TO_DIRECTORY, "~Go to Directory..."),
                        Separator(SEP_FILE_INFO),
                        Submenu(SUB_FILE_INFO, "File Info", {Item(ITEM_FILE_INFO, "")})};
    menus[MENU_DELETED_FILE] = {Item(CMD_RECOVER, "~Recover"), Item(CMD_REMOVE_FILE, "Re~move File")};
    menus[MENU_ARCHIVE_BACKGROUND] = {FileSortSubmenu(), Separator(), SelectByFilterSubmenu(), SelectAllItem(),
                                      DeselectAllItem(), Separator(), Item(CMD_REFRESH_FILES, "~Refresh")};
    menus[MENU_ARCHIVE_MEMBER] = {ClipboardItem(),
                                  Item(CMD_DELETE, "~Delete File"),
                                  Item(CMD_PRINT, "~Print File"),
                                  Item(CMD_VIEW_FILE, "Vie~w File..."),
                                  ArchiveExtract(),
                                  Separator(SEP_FILE_INFO),
                                  Submenu(SUB_FILE_INFO, "File Info", {Item(ITEM_FILE_INFO, "")})};
    menus[MENU_EAS_BACKGROUND] = {Item(CMD_REFRESH_FILES, "~Refresh")};
    menus[MENU_EA] = {Item(CMD_RENAME, "~Edit Value"), Item(CMD_DELETE_EA, "~Delete")};
    return menus;
}

}  // namespace

const std::vector<MenuTemplateItem>& ContextMenuTemplate(int menuId)
{
    static const std::map<int, std::vector<MenuTemplateItem>> menus = BuildTemplates();
    static const std::vector<MenuTemplateItem> none;
    const auto it = menus.find(menuId);
    return it == menus.end() ? none : it->second;
}

}  // namespace vdl
