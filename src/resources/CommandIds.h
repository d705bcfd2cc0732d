// The program's command ids. Bar files and macros store them, so an id never changes; a new
// command takes a number of its own here and one record in resources/CommandTable.cpp.
#pragma once

namespace vdl {

// Main menu (menu 1)
constexpr int CMD_EXIT = 2002;
constexpr int CMD_COMMAND = 2006;
// The macro ids run from 2009 to 2027, 19 numbers that share one record in the command table, so
// no other command may take a number between them.
constexpr int CMD_MACRO_FIRST = 2009;
constexpr int CMD_MACRO_LAST = 2027;
constexpr int CMD_SETTINGS = 3519;
constexpr int CMD_TOOLBAR_TOGGLE = 6501;
constexpr int CMD_INFOBAR_TOGGLE = 6506;
constexpr int CMD_MACROS = 2308;
constexpr int CMD_SAVESETUP = 2309;
constexpr int CMD_TILE = 3508;
constexpr int CMD_CASCADE = 3509;
constexpr int CMD_CLOSEALL = 334;
// CMD_COMPARE_FIRST is 2335 too, so an id such as 2340 is a Window entry or a Compare entry
// depending on the kind of window that asks for its record.
constexpr int CMD_WINDOW_FIRST = 2335;
constexpr int CMD_WINDOW_LAST = 2353;
// One past CMD_WINDOW_LAST. The Window and Compare records end here, so 2354 still finds a record
// although it lies outside the 19 entries 2335 to 2353.
constexpr int CMD_WINDOW_COMMAND_LAST = 2354;
constexpr int CMD_FASTPATH_DIALOG = 2371;
// Another 19 ids under one record, 2372 to 2390; the dialog's 2371 sits just before them and has a
// record of its own.
constexpr int CMD_FASTPATH_FIRST = 2372;
constexpr int CMD_FASTPATH_LAST = 2390;
constexpr int CMD_HELP_FOR_HELP = 2362;
constexpr int CMD_HELP_EXTENDED = 32788;
constexpr int CMD_HELP_KEYS = 32786;
constexpr int CMD_HELP_INDEX = 32787;
constexpr int CMD_PRODUCT_INFO = 2366;
constexpr int CMD_SUPPORT_INFO = 5700;

// Commands of the accelerator table and the command table
constexpr int CMD_CLOCK_TOGGLE = 1013;
constexpr int CMD_SORT_EXTENSION = 2035;
constexpr int CMD_SORT_DATE = 2036;
constexpr int CMD_SORT_SIZE = 2037;
constexpr int CMD_SORT_NAME = 2038;
constexpr int CMD_CREATE_DIRECTORY = 2071;
constexpr int CMD_LABEL = 2072;
constexpr int CMD_MINIMIZE = 2073;
constexpr int CMD_CHANGE_MAIN_FONT = 2078;
// 2211 and 2212 are also CMD_EXTRACT_NONE_SELECT and CMD_EXTRACT_NONE_CURRENT, so a lookup by
// number gives the Extract record and the number alone does not tell the two meanings apart.
constexpr int CMD_ARCHIVE_FROM_FIND = 2211;
constexpr int CMD_ARCHIVE_FROM_FIND_CLIENT = 2212;
constexpr int CMD_ABORT = 4100;
constexpr int CMD_MOVE = 3500;
constexpr int CMD_COPY = 3501;
constexpr int CMD_DELETE = 3502;
constexpr int CMD_RENAME = 3503;
constexpr int CMD_PRINT = 3504;
constexpr int CMD_VIEW_FILE = 3505;
constexpr int CMD_FIND = 3506;
constexpr int CMD_FILTER = 3507;
constexpr int CMD_SELECT_ALL = 3510;
constexpr int CMD_DESELECT_ALL = 3511;
constexpr int CMD_NEXT_WINDOW = 3512;
constexpr int CMD_REFRESH = 3513;
constexpr int CMD_RECOVER = 3514;
constexpr int CMD_INFORMATION = 3518;
constexpr int CMD_ARCHIVE_VIEW = 3520;
constexpr int CMD_ARCHIVE = 3522;
constexpr int CMD_CHANGE_ATTRIBUTES = 3523;
constexpr int CMD_COPY_TO_CLIPBOARD = 3525;
constexpr int CMD_CREATE_OBJECT = 3526;
constexpr int CMD_FIND_DUPLICATE = 5892;
constexpr int CMD_SELECT_BY_FILTER = 5993;
constexpr int CMD_REFRESH_TREE = 3210;
constexpr int CMD_REFRESH_FILES = 3212;

// File viewer (menu and accelerator table 2430)
constexpr int CMD_VIEWER_SEARCH = 311;
constexpr int CMD_VIEWER_FIND_NEXT = 5982;
constexpr int CMD_VIEWER_FILE_FIRST = 4010;  // Window submenu entries "1.", "2.", ...
constexpr int CMD_VIEWER_FILE_LAST = 4029;   // entries after the twentieth do nothing

// Context menus of the containers (resources/ContextMenus.h)
constexpr int CMD_COPY_DISKETTE = 299;
constexpr int CMD_VIEW_TEXT = 303;
constexpr int CMD_FORMAT_DISKETTE = 305;
constexpr int CMD_CHECK_DISK = 306;
constexpr int CMD_VIEW_ICON = 307;
// The same number as CMD_VIEWER_SEARCH. Both records name their windows (WK_TREE and WK_VIEWER),
// so a lookup of 311 must pass the kind or it finds nothing.
constexpr int CMD_DRIVES_FIND = 311;
constexpr int CMD_VIEW_DETAILS = 317;
constexpr int CMD_GO_TO_DIRECTORY = 322;
constexpr int CMD_TREE_VIEW_TEXT = 326;
constexpr int CMD_TREE_VIEW_ICON = 327;
constexpr int CMD_REMOVE_FILE = 332;
constexpr int CMD_QUICK_FORMAT = 333;
constexpr int CMD_USE_FILTER = 1015;
constexpr int CMD_RESET_FILTER = 1016;
constexpr int CMD_CLONE = 2005;
constexpr int CMD_SORT_DESCENDING = 2040;
constexpr int CMD_SORT_ASCENDING = 2041;
// LAST and FIRST are two separate sort choices here, not the bounds of an id range; LAST even has
// the lower number.
constexpr int CMD_DIRECTORIES_LAST = 2050;
constexpr int CMD_DIRECTORIES_FIRST = 2051;
constexpr int CMD_EXTENDED_ATTRIBUTES = 2054;
constexpr int CMD_DELETE_EA = 2055;
// The nine extract ids must stay consecutive, 2205 to 2213: one record spans them from
// CMD_EXTRACT_OLD_SELECT to CMD_EXTRACT_NONE_DEFAULT.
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

}  // namespace vdl
