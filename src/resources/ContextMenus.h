// The pop-up menus of the containers (menus 200-203, 300-360) and the ids they use beyond VDL.h;
// their items are commands (resources/CommandIds.h).
#pragma once
#include "resources/CommandIds.h"

#include <string>
#include <vector>

namespace vdl {

// Menus
constexpr int MENU_ARCHIVE_BACKGROUND = 200;
constexpr int MENU_ARCHIVE_MEMBER = 201;
constexpr int MENU_EAS_BACKGROUND = 202;
constexpr int MENU_EA = 203;
constexpr int MENU_DRIVES_BACKGROUND = 300;
constexpr int MENU_TREE_BACKGROUND = 308;
constexpr int MENU_DRIVE = 310;
constexpr int MENU_DIRECTORY = 312;
constexpr int MENU_FILES_BACKGROUND = 315;
constexpr int MENU_FILE_RECORD = 321;
constexpr int MENU_DELETED_FILE = 330;
constexpr int MENU_FILE_COLUMNS = 340;
constexpr int MENU_DRIVE_COLUMNS = 360;

// Submenus
constexpr int SUB_DRIVES_VIEW = 301;
constexpr int SUB_SORT_TREE = 309;
constexpr int SUB_DIRECTORY_INFO = 313;
constexpr int SUB_FILES_VIEW = 316;
constexpr int SUB_SORT_FILES = 318;
constexpr int SUB_ARCHIVE_EXTRACT = 319;
constexpr int SUB_COMPARE = 320;
constexpr int SUB_FILE_INFO = 323;
constexpr int SUB_TREE_VIEW = 325;
constexpr int SUB_EXTRACT_NONE = 328;
constexpr int SUB_EXTRACT_ALL = 329;
constexpr int SUB_EXTRACT_OLD = 331;
constexpr int SUB_ADD_FILE_COLUMN = 342;
constexpr int SUB_REMOVE_FILE_COLUMN = 349;
constexpr int SUB_ADD_DRIVE_COLUMN = 361;
constexpr int SUB_REMOVE_DRIVE_COLUMN = 366;
// The items of the Add and Remove Column submenus are the submenu's id plus the column id.
constexpr int kFileColumnItems = 5;   // Icon 1 .. Attr 5
constexpr int kDriveColumnItems = 4;  // Free 1 .. File System 4
constexpr int SUB_PREFERENCES = 2325;
constexpr int SUB_OPEN = 7780;
// The Filter and Select by Filter submenus carry the ids of their Set and Use items.
constexpr int SUB_FILTER = 3507;
constexpr int SUB_SELECT_BY_FILTER = 5993;

// Separators that trimming removes
constexpr int SEP_COMPARE = 7771;
constexpr int SEP_RECOVER = 7772;
constexpr int SEP_DISKETTE = 7773;  // menu 310; in 312 and 321 the one before the info lines
constexpr int SEP_FILE_INFO = 7774;

// Info lines (no command)
constexpr int ITEM_DIRECTORY_INFO = 314;
constexpr int ITEM_FILE_INFO = 324;

// The setup's DefaultSelection: where the Extract Replace cascades extract by default.
constexpr int EXTRACT_TO_SELECTED = 7961;
constexpr int EXTRACT_TO_CURRENT = 7962;
constexpr int EXTRACT_TO_DEFAULT = 7963;

// One entry of a menu template: an item, a separator (no text) or a submenu.
struct MenuTemplateItem {
    enum class Kind { Item, Separator, Submenu };
    Kind kind = Kind::Item;
    int id = 0;
    std::string text;  // '~' marks the mnemonic, '\t' starts the key text
    std::vector<MenuTemplateItem> items;
};

// The template of a pop-up menu by its id; empty for an id that is no context menu.
const std::vector<MenuTemplateItem>& ContextMenuTemplate(int menuId);

}  // namespace vdl
