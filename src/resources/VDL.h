// Shared ids of Vandrel: windows, controls, dialogs, commands, help panels.
// Every dialog control and help panel is named by these numbers; the command ids, which bar
// files and macros store, are in resources/CommandIds.h.
#pragma once
#include "resources/WindowKinds.h"

namespace vdl {

// Frame and control ids
constexpr int ID_MAINFRAME = 1;
constexpr int ID_TOOLBAR = 1001;
constexpr int ID_INFOBAR = 1002;      // info bar of the main frame
constexpr int ID_STATUSLINE = 1003;   // status line of a file-class client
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

// Main menu (menu 1): submenus; their items are commands (resources/CommandIds.h)
constexpr int MENU_FILE = 2001;
constexpr int MENU_SETUP = 2300;
constexpr int MENU_WINDOW = 2330;
constexpr int MENU_FASTPATH = 2370;
constexpr int MENU_HELP = 2360;

// Dialogs
constexpr int DLG_MACROS = 5300;
constexpr int DLG_PRODUCT_INFO = 5701;  // its help is Support Information (5700)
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

constexpr int HELP_OVERVIEW = 1;
constexpr int HELP_SUPPORT_INFO = 5700;
constexpr int HELP_EXIT = 6808;  // the question of Exit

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
