/*
 * Builds the templates of the context menus as trees of items, separators and submenus, and hands
 * them out by menu id. Small helpers make single entries and the submenus that several menus
 * share; BuildTemplates puts them together once, at the first request. Command entries take text
 * and key from the command table, so a command listed here needs a record there that serves the
 * kind of window asked for. Entries whose record has no text get it here, and some are left empty.
 */
#include "resources/ContextMenus.h"

#include "resources/CommandTable.h"
#include "resources/VDL.h"

#include <map>

namespace vdl {

namespace {

using Kind = MenuTemplateItem::Kind;

// An entry whose text the menu makes (columns, extract targets, info lines).
MenuTemplateItem Item(int id, const char* text) { return {Kind::Item, id, text, {}}; }
// A command, with the text and key of its record for windows of `kind`.
MenuTemplateItem Cmd(int id, WindowKind kind = WK_NONE) { return {Kind::Item, id, FindCommand(id, kind)->menuText(), {}}; }
// The id is 0 for a plain divider. A named one such as SEP_DISKETTE can be found by its id, which
// is unique just within a menu: the drive, directory and file menus all have one.
MenuTemplateItem Separator(int id = 0) { return {Kind::Separator, id, "", {}}; }
// Takes the items by value so that a finished list can be moved in instead of copied.
MenuTemplateItem Submenu(int id, const char* text, std::vector<MenuTemplateItem> items)
{
    return {Kind::Submenu, id, text, std::move(items)};
}

MenuTemplateItem OpenSubmenu()
{
    return Submenu(SUB_OPEN, "~Open", {Cmd(CMD_OPEN_SETTINGS), Cmd(CMD_OPEN_DEFAULT)});
}

// The parameters follow the order on the menu (current, select, default), while the ids are
// numbered select, current, default. All are plain ints, so a mix-up compiles. Item is used
// because the Extract record has no text for Cmd to show.
MenuTemplateItem ExtractReplace(int id, const char* text, int current, int select, int defaultDirectory)
{
    return Submenu(id, text,
                   {Item(current, "~Current Directory"), Item(select, "~Select Directory..."),
                    Item(defaultDirectory, "~Defualt Directory")});
}

// Shared by the file and archive member menus, which therefore send the same nine extract ids.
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

// Shared by the file and archive backgrounds. The lookup uses the general records, so the main
// window's keys appear, as in "~Name \tCtrl+N".
MenuTemplateItem FileSortSubmenu()
{
    return Submenu(SUB_SORT_FILES, "~Sort",
                   {Cmd(CMD_SORT_NAME), Cmd(CMD_SORT_EXTENSION),
                    Cmd(CMD_SORT_DATE), Cmd(CMD_SORT_SIZE)});
}

// Its two entries read the same as those of the Filter submenu but carry ids of their own, so
// selecting and filtering stay apart.
MenuTemplateItem SelectByFilterSubmenu()
{
    return Submenu(SUB_SELECT_BY_FILTER, "Select by F~ilter",
                   {Cmd(CMD_SELECT_BY_FILTER),
                    Cmd(CMD_SET_SELECT_BY_FILTER)});
}

MenuTemplateItem SelectAllItem() { return Cmd(CMD_SELECT_ALL); }
MenuTemplateItem DeselectAllItem() { return Cmd(CMD_DESELECT_ALL); }
MenuTemplateItem ClipboardItem() { return Cmd(CMD_COPY_TO_CLIPBOARD); }

// Add Column / Remove Column over the same column names; the submenu ids precede the items.
std::vector<MenuTemplateItem> ColumnMenu(int addId, int removeId, std::initializer_list<const char*> names)
{
    std::vector<MenuTemplateItem> add, remove;
    // Counting starts at 1 because the submenu itself has the base id: "~Size", second of the file
    // columns, gets SUB_ADD_FILE_COLUMN + 2. The command table covers base + 1 to base +
    // kFileColumnItems (kDriveColumnItems for drives), so a longer name list needs a larger count
    // there.
    int n = 1;
    for (const char* name : names) {
        add.push_back(Item(addId + n, name));
        remove.push_back(Item(removeId + n, name));
        ++n;
    }
    return {Submenu(addId, "~Add Column", std::move(add)), Submenu(removeId, "~Remove Column", std::move(remove))};
}

// Runs once. The order of entries in each list is the order in the menu.
std::map<int, std::vector<MenuTemplateItem>> BuildTemplates()
{
    std::map<int, std::vector<MenuTemplateItem>> menus;
    const auto filesView = [](int id) {
        return Submenu(id, "~View",
                       {Cmd(CMD_VIEW_TEXT), Cmd(CMD_VIEW_ICON), Cmd(CMD_VIEW_DETAILS)});
    };

    menus[MENU_DRIVES_BACKGROUND] = {filesView(SUB_DRIVES_VIEW), Separator(), Cmd(CMD_REFRESH_DRIVES)};
    menus[MENU_DRIVE_COLUMNS] =
        ColumnMenu(SUB_ADD_DRIVE_COLUMN, SUB_REMOVE_DRIVE_COLUMN, {"~Free", "~Total", "~Volume", "File ~System"});
    // Find needs WK_TREE: its id has no general record, and Cmd uses the result of the lookup
    // without a null check.
    menus[MENU_DRIVE] = {Cmd(CMD_DRIVES_FIND, WK_TREE),
                         Cmd(CMD_LABEL),
                         Cmd(CMD_CHECK_DISK),
                         Separator(SEP_DISKETTE),
                         Cmd(CMD_COPY_DISKETTE),
                         Cmd(CMD_QUICK_FORMAT),
                         Cmd(CMD_FORMAT_DISKETTE),
                         Separator(SEP_RECOVER),
                         Cmd(CMD_RECOVER)};
    // Sorting offers name and date here, with the same command ids as in the file windows, so the
    // window that receives them decides what is sorted.
    menus[MENU_TREE_BACKGROUND] = {
        Submenu(SUB_TREE_VIEW, "~View", {Cmd(CMD_TREE_VIEW_TEXT), Cmd(CMD_TREE_VIEW_ICON)}),
        Submenu(SUB_SORT_TREE, "~Sort", {Cmd(CMD_SORT_NAME), Cmd(CMD_SORT_DATE)}),
        Submenu(SUB_PREFERENCES, "~Preferences",
                {Cmd(CMD_SORT_ASCENDING), Cmd(CMD_SORT_DESCENDING)}),
        Separator(),
        Cmd(CMD_REFRESH_TREE)};
    // The info submenu holds one entry with an empty text, a place for the line about the chosen
    // directory.
    menus[MENU_DIRECTORY] = {OpenSubmenu(),
                             Separator(),
                             Cmd(CMD_MOVE),
                             Cmd(CMD_COPY),
                             Cmd(CMD_DELETE),
                             Cmd(CMD_RENAME),
                             Separator(),
                             Cmd(CMD_CREATE_DIRECTORY),
                             Cmd(CMD_CHANGE_ATTRIBUTES),
                             Cmd(CMD_EXTENDED_ATTRIBUTES),
                             Cmd(CMD_CREATE_OBJECT),
                             Cmd(CMD_ARCHIVE),
                             ClipboardItem(),
                             Separator(SEP_DISKETTE),
                             Submenu(SUB_DIRECTORY_INFO, "Directory Info", {Item(ITEM_DIRECTORY_INFO, "")})};
    // Compare starts without entries; its ids count up from CMD_COMPARE_FIRST, one per other
    // window, so they cannot be listed in a fixed template.
    menus[MENU_FILES_BACKGROUND] = {
        filesView(SUB_FILES_VIEW),
        FileSortSubmenu(),
        Submenu(SUB_PREFERENCES, "~Preferences",
                {Cmd(CMD_SORT_ASCENDING), Cmd(CMD_SORT_DESCENDING), Separator(),
                 Cmd(CMD_DIRECTORIES_FIRST), Cmd(CMD_DIRECTORIES_LAST)}),
        Separator(),
        Submenu(SUB_FILTER, "~Filter",
                {Cmd(CMD_USE_FILTER), Cmd(CMD_FILTER),
                 Cmd(CMD_RESET_FILTER)}),
        SelectByFilterSubmenu(),
        SelectAllItem(),
        DeselectAllItem(),
        Separator(SEP_COMPARE),
        Submenu(SUB_COMPARE, "~Compare", {}),
        Cmd(CMD_REFRESH_FILES)};
    menus[MENU_FILE_COLUMNS] =
        ColumnMenu(SUB_ADD_FILE_COLUMN, SUB_REMOVE_FILE_COLUMN, {"~Icon", "~Size", "~Date", "~Time", "~Attr"});
    menus[MENU_FILE_RECORD] = {OpenSubmenu(),
                        Separator(),
                        Cmd(CMD_MOVE),
                        Cmd(CMD_COPY),
                        Cmd(CMD_DELETE),
                        Cmd(CMD_RENAME),
                        Cmd(CMD_CLONE),
                        Separator(),
                        Cmd(CMD_CHANGE_ATTRIBUTES),
                        Cmd(CMD_EXTENDED_ATTRIBUTES),
                        Cmd(CMD_CREATE_OBJECT),
                        Separator(),
                        Cmd(CMD_PRINT),
                        Cmd(CMD_VIEW_FILE),
                        Cmd(CMD_ARCHIVE_VIEW),
                        Cmd(CMD_ARCHIVE),
                        ArchiveExtract(),
                        ClipboardItem(),
                        Cmd(CMD_FIND_DUPLICATE),
                        Separator(SEP_DISKETTE),
                        Cmd(CMD_GO_TO_DIRECTORY),
                        Separator(SEP_FILE_INFO),
                        Submenu(SUB_FILE_INFO, "File Info", {Item(ITEM_FILE_INFO, "")})};
    // WK_DELETED picks "~Recover"; the general record would show "~Recover File", as the drive
    // menu does.
    menus[MENU_DELETED_FILE] = {Cmd(CMD_RECOVER, WK_DELETED), Cmd(CMD_REMOVE_FILE)};
    menus[MENU_ARCHIVE_BACKGROUND] = {FileSortSubmenu(), Separator(), SelectByFilterSubmenu(), SelectAllItem(),
                                      DeselectAllItem(), Separator(), Cmd(CMD_REFRESH_FILES, WK_ARCHIVE)};
    // With WK_ARCHIVE the entries read "~Delete File", "~Print File" and "~View File..." in the
    // archive's own records, which carry no keys; the general ones would show F11 and Ctrl+Q.
    menus[MENU_ARCHIVE_MEMBER] = {ClipboardItem(),
                                  Cmd(CMD_DELETE, WK_ARCHIVE),
                                  Cmd(CMD_PRINT, WK_ARCHIVE),
                                  Cmd(CMD_VIEW_FILE, WK_ARCHIVE),
                                  ArchiveExtract(),
                                  Separator(SEP_FILE_INFO),
                                  Submenu(SUB_FILE_INFO, "File Info", {Item(ITEM_FILE_INFO, "")})};
    menus[MENU_EAS_BACKGROUND] = {Cmd(CMD_REFRESH_FILES, WK_EAS)};
    // The kind turns Rename into "~Edit Value" and drops its F9.
    menus[MENU_EA] = {Cmd(CMD_RENAME, WK_EAS), Cmd(CMD_DELETE_EA)};
    return menus;
}

}  // namespace

// The reference stays valid while the program runs, and the template is shared, so a caller that
// fills in texts or entries works on a copy.
const std::vector<MenuTemplateItem>& ContextMenuTemplate(int menuId)
{
    static const std::map<int, std::vector<MenuTemplateItem>> menus = BuildTemplates();
    static const std::vector<MenuTemplateItem> none;
    // An unknown id gives the shared empty list, so callers can loop over the result without a
    // check.
    const auto it = menus.find(menuId);
    return it == menus.end() ? none : it->second;
}

}  // namespace vdl
