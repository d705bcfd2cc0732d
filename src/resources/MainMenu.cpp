/*
 * Holds the main menu and the table of accelerator keys as constant data. Each function builds its
 * table on the first call and returns the same object from then on, so references stay valid until
 * the program ends. Menu entries and keys meet only in the command id.
 */
#include "resources/MainMenu.h"

#include "resources/VDL.h"

namespace vdl {

// The entries built when a menu opens (macros, windows, fastpath entries) are not listed here.
const std::vector<SubmenuSpec>& MainMenu()
{
    // The entries with id 0 and no text, at the end of Window and Fastpath, stand for no command.
    // The toolbar and infobar entries take their texts from named constants, so their wording is
    // changed there.
    static const std::vector<SubmenuSpec> menu{
        {MENU_FILE, "~File", {{CMD_EXIT, "Exit \tF3"}, {CMD_COMMAND, "C~ommand... \tF12"}}},
        {MENU_SETUP,
         "~Setup",
         {{CMD_SETTINGS, "~Settings..."},
          {CMD_TOOLBAR_TOGGLE, kHideToolbarText},
          {CMD_INFOBAR_TOGGLE, kHideInfobarText},
          {CMD_MACROS, "~Macros...\tCtrl+F"},
          {CMD_SAVESETUP, "~Save Setup \tCtrl+S"}}},
        {MENU_WINDOW,
         "~Window",
         {{CMD_TILE, "~Tile \tCtrl+I"}, {CMD_CASCADE, "~Cascade \tCtrl+C"}, {CMD_CLOSEALL, "Close ~All"}, {0, ""}}},
        {MENU_FASTPATH, "Fast~path", {{CMD_FASTPATH_DIALOG, "Fast~path Entries..."}, {0, ""}}},
        {MENU_HELP,
         "~Help",
         {{CMD_HELP_FOR_HELP, "~Help for help..."},
          {CMD_HELP_EXTENDED, "~Extended help... \tF1"},
          {CMD_HELP_KEYS, "~Keys help..."},
          {CMD_HELP_INDEX, "Help ~index..."},
          {CMD_PRODUCT_INFO, "~Product Information..."},
          {CMD_SUPPORT_INFO, "~Support Information..."}}},
    };
    return menu;
}

const std::vector<AcceleratorSpec>& MainAccelerators()
{
    // A key shown in a menu text works through its row here: "~Tile \tCtrl+I" goes with {"Ctrl+I",
    // CMD_TILE}, and both must change together. No key occurs twice, so a new row needs a free
    // one. Ctrl+1 to Ctrl+9 give 2008 plus the digit, so Ctrl+5 sends 2013.
    static const std::vector<AcceleratorSpec> table{
        {"Ctrl+B", CMD_CHANGE_ATTRIBUTES}, {"Ctrl+C", CMD_CASCADE},     {"Ctrl+D", CMD_SORT_DATE},
        {"Ctrl+E", CMD_FIND},              {"Ctrl+F", CMD_MACROS},      {"Ctrl+I", CMD_TILE},
        {"Ctrl+K", CMD_CREATE_DIRECTORY},  {"Ctrl+N", CMD_SORT_NAME},   {"Ctrl+P", CMD_FASTPATH_DIALOG},
        {"Ctrl+Q", CMD_VIEW_FILE},         {"Ctrl+S", CMD_SAVESETUP},   {"Ctrl+T", CMD_SORT_EXTENSION},
        {"Ctrl+V", CMD_LABEL},             {"Ctrl+Z", CMD_SORT_SIZE},   {"Ctrl+1", 2009},
        {"Ctrl+2", 2010},                  {"Ctrl+3", 2011},            {"Ctrl+4", 2012},
        {"Ctrl+5", 2013},                  {"Ctrl+6", 2014},            {"Ctrl+7", 2015},
        {"Ctrl+8", 2016},                  {"Ctrl+9", 2017},            {"Ctrl+/", CMD_SELECT_ALL},
        {"Ctrl+\\", CMD_DESELECT_ALL},     {"Alt+F12", CMD_MINIMIZE},   {"Esc", CMD_ABORT},
        {"Tab", CMD_NEXT_WINDOW},          {"F2", CMD_CREATE_OBJECT},   {"F3", CMD_EXIT},
        {"F5", CMD_REFRESH},               {"F7", CMD_MOVE},            {"F8", CMD_COPY},
        {"F9", CMD_RENAME},                {"F11", CMD_PRINT},          {"F12", CMD_COMMAND},
    };
    return table;
}

}  // namespace vdl
