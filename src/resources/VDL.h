// Shared ids of Vandrel: windows, controls, dialogs, commands, help panels.
// Every menu item, accelerator, dialog control and help panel is named by these numbers.
#pragma once

namespace vdl {

// Frame and control ids
constexpr int ID_MAINFRAME = 1;
constexpr int ID_TOOLBAR = 1001;
constexpr int ID_INFOBAR = 1002;      // info bar of the main frame
constexpr int ID_STATUSLINE = 1002;   // status line of a file-class client
constexpr int ID_DRIVESBOX = 1050;
constexpr int ID_DIRSBOX = 1051;
constexpr int ID_FILEBOX = 1052;
constexpr int ID_DIRSFRAME = 9003;
constexpr int ID_FILEFRAME = 9004;
constexpr int ID_SERVICEWINDOW = 9010;
constexpr int ID_ENTRYFIELD = 5402;   // summary control of result windows, command box entry

// Pointer and icon resources
constexpr int ICON_FIXEDDRIVE = 9005;
constexpr int ICON_REMOVABLEDRIVE = 9006;
constexpr int ICON_REMOTEDRIVE = 9007;
constexpr int ICON_CDROMDRIVE = 9008;
constexpr int ICON_FOLDER = 9009;
constexpr int ICON_UPDIR = 9013;
constexpr int ICON_DEFAULTFILE = 9014;

// Main menu (menu 1)
constexpr int MENU_FILE = 2001;
constexpr int CMD_EXIT = 2002;
constexpr int CMD_COMMAND = 2006;
constexpr int CMD_MACRO_FIRST = 2009;
constexpr int CMD_MACRO_LAST = 2027;
constexpr int MENU_SETUP = 2300;
constexpr int CMD_SETTINGS = 3519;
constexpr int CMD_TOOLBAR_TOGGLE = 6501;
constexpr int CMD_INFOBAR_TOGGLE = 6506;
constexpr int CMD_MACROS = 2308;
constexpr int CMD_SAVESETUP = 2309;
constexpr int MENU_WINDOW = 2330;
constexpr int CMD_TILE = 3508;
constexpr int CMD_CASCADE = 3509;
constexpr int CMD_CLOSEALL = 334;
constexpr int CMD_WINDOW_FIRST = 2335;
constexpr int CMD_WINDOW_LAST = 2353;
constexpr int CMD_WINDOW_COMMAND_LAST = 2354;
constexpr int MENU_FASTPATH = 2370;
constexpr int CMD_FASTPATH_DIALOG = 2371;
constexpr int CMD_FASTPATH_FIRST = 2372;
constexpr int CMD_FASTPATH_LAST = 2390;
constexpr int MENU_HELP = 2360;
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

// Dialogs
constexpr int DLG_MACROS = 5300;
constexpr int DLG_PRODUCT_INFO = 5700;
constexpr int DLG_DESTINATION = 5800;
constexpr int DLG_FIND = 5850;
constexpr int DLG_FASTPATH = 5860;
constexpr int DLG_FILTER = 5990;
constexpr int DLG_INFOBAR_INFO = 7790;
constexpr int DLG_INFOBAR_MESSAGE = 7810;
constexpr int DLG_SETTINGS = 7850;
constexpr int ITEM_RELEASE_DATE = 336;
constexpr int ITEM_VERSION = 337;

// File viewer: menu and accelerator table 2430, Search dialog 5980, settings notebook 7850
constexpr int MENU_VIEWER = 2430;
constexpr int CMD_VIEWER_SEARCH = 311;
constexpr int CMD_VIEWER_FIND_NEXT = 5982;
constexpr int CMD_VIEWER_FILE_FIRST = 4010;  // Window submenu entries "1.", "2.", ...
constexpr int CMD_VIEWER_FILE_LAST = 4029;   // entries after the twentieth do nothing
constexpr int DLG_VIEWER_SEARCH = 5980;
constexpr int ID_SEARCH_CASE_SENSITIVE = 2049;
constexpr int ID_VIEWER_NOTEBOOK = 7851;
constexpr int PAGE_VIEWER_COVER = 7852;
constexpr int PAGE_VIEWER_COLOR = 7910;
constexpr int PAGE_VIEWER_FONT = 7915;
constexpr int ID_COLOR_RED = 7891;
constexpr int ID_COLOR_GREEN = 7892;
constexpr int ID_COLOR_BLUE = 7893;
constexpr int ID_COLOR_SAMPLE = 7894;
constexpr int ID_COLOR_BACKGROUND = 7895;
constexpr int ID_COLOR_FOREGROUND = 7896;
constexpr int ID_FONT_TEXT = 7906;
constexpr int ID_VIEWER_FONT_CHANGE = 7916;

// Help: table 6000; panels of windows and dialogs carry their ids
constexpr int HELP_TABLE = 6000;
constexpr int HELP_KEYS = 6001;

// Operation message codes (ShowOperationMessage) and their help panels
constexpr int MSG_EXIT = 2002;
constexpr int HELP_EXIT = 6808;

// Window kinds
enum WindowKind : int {
    WK_NONE = 0,
    WK_ARCHIVE = 10,
    WK_FIND = 20,
    WK_TREE = 30,
    WK_FILE = 40,
    WK_DELETED = 50,
    WK_VIEWER = 60,
    WK_EAS = 70,
};

// Data file block types
enum BlockType : int {
    FILTERRECORD = 0,
    DIRBOXRECORD = 1,
    FLEBOXRECORD = 2,
    MACRORECORD = 4,
    FASTPATHRECORD = 8,
    DRVBOXRECORD = 22,
};

// Service requests
enum ServiceMessage : int {
    SM_SHOWLOGO = 2367,
    SM_BUILDTREE = 4101,
    SM_EXPANDBRANCH = 4102,
    SM_LISTDIR = 4104,
    SM_COMPARE = 4106,
    SM_OPENARCHIVEVIEW = 4107,
    SM_DROP = 4109,
    SM_READBRANCH = 4112,
    SM_REFRESHBRANCH = 4113,
    SM_BUILDDIALOGTREE = 4114,
    SM_APPLYATTRIBUTES = 4115,
    SM_ARCHIVERNOTFOUND = 6011,
    SM_ARCHIVERERROR = 6012,
    SM_ARCHIVERFAILED = 6013,
};

// Message box button ids
enum ButtonId : int { MBID_OK = 1, MBID_CANCEL = 2, MBID_RETRY = 4, MBID_YES = 6, MBID_NO = 7 };
// "Yes to All" of a question that may be answered once for the rest of a request.
inline constexpr int MBID_YESTOALL = 10;

}  // namespace vdl
