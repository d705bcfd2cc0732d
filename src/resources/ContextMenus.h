// The pop-up menus of the containers (menus 200-203, 300-360) and the ids they use beyond VDL.h.
#pragma once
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

// Items
constexpr int CMD_COPY_DISKETTE = 299;
constexpr int CMD_VIEW_TEXT = 303;
constexpr int CMD_FORMAT_DISKETTE = 305;
constexpr int CMD_CHECK_DISK = 306;
constexpr int CMD_VIEW_ICON = 307;
constexpr int CMD_DRIVES_FIND = 311;
constexpr int ITEM_DIRECTORY_INFO = 314;
constexpr int CMD_VIEW_DETAILS = 317;
constexpr int CMD_GO_TO_DIRECTORY = 322;
constexpr int ITEM_FILE_INFO = 324;
constexpr int CMD_TREE_VIEW_TEXT = 326;
constexpr int CMD_TREE_VIEW_ICON = 327;
constexpr int CMD_REMOVE_FILE = 332;
constexpr int CMD_QUICK_FORMAT = 333;
constexpr int CMD_USE_FILTER = 1015;
constexpr int CMD_RESET_FILTER = 1016;
constexpr int CMD_CLONE = 2005;
constexpr int CMD_SORT_DESCENDING = 2040;
constexpr int CMD_SORT_ASCENDING = 2041;
constexpr int CMD_DIRECTORIES_LAST = 2050;
constexpr int CMD_DIRECTORIES_FIRST = 2051;
constexpr int CMD_EXTENDED_ATTRIBUTES = 2054;
constexpr int CMD_DELETE_EA = 2055;
constexpr int CMD_EXTRACT_OLD_SELECT = 2205;
constexpr int CMD_EXTRACT_OLD_CURRENT = 2206;
constexpr int CMD_EXTRACT_OLD_DEFAULT = 2207;
constexpr int CMD_EXTRACT_ALL_SELECT = 2208;
constexpr int CMD_EXTRACT_ALL_CURRENT = 2209;
constexpr int CMD_EXTRACT_ALL_DEFAULT = 2210;
constexpr int CMD_EXTRACT_NONE_SELECT = 2211;
constexpr int CMD_EXTRACT_NONE_CURRENT = 2212;
constexpr int CMD_EXTRACT_NONE_DEFAULT = 2213;
constexpr int CMD_REFRESH_DRIVES = 3211;
constexpr int CMD_OPEN_SETTINGS = 7781;
constexpr int CMD_OPEN_DEFAULT = 7782;
constexpr int CMD_SET_SELECT_BY_FILTER = 5994;
constexpr int CMD_COMPARE_FIRST = 2335;  // one per other file-class window (core::CompareCandidates)

// The setup's DefaultSelection: where the Extract Replace cascades extract by default.
constexpr int EXTRACT_TO_SELECTED = 7961;
constexpr int EXTRACT_TO_CURRENT = 7962;
constexpr int EXTRACT_TO_DEFAULT = 7963;

// One entry of a menu template: an item, a separator (no text) or a submenu.
struct MenuTemplateItem {
    enum class Kind { Item, Separator, Submenu };
    Kind kind = Kind::Item;
    int id = 0;
    const char* text = "";  // '~' marks the mnemonic, '\t' starts the key text
    std::vector<MenuTemplateItem> items;
};

// The template of a pop-up menu by its id; empty for an id that is no context menu.
const std::vector<MenuTemplateItem>& ContextMenuTemplate(int menuId);

}  // namespace vdl
