#include "resources/MainMenu.h"

#include "resources/CommandIds.h"
#include "resources/CommandTable.h"
#include "resources/VDL.h"

namespace vdl {

namespace {

// A command of the menu bar, with the text and key of its record.
MenuItemSpec Item(int id) { return {id, FindCommand(id)->menuText()}; }

}  // namespace

// The entries built when a menu opens (macros, windows, fastpath entries) are not listed here.
const std::vector<SubmenuSpec>& MainMenu()
{
    static const std::vector<SubmenuSpec> menu{
        {MENU_FILE, "~File", {Item(CMD_EXIT), Item(CMD_COMMAND)}},
        {MENU_SETUP,
         "~Setup",
         {Item(CMD_SETTINGS), Item(CMD_TOOLBAR_TOGGLE), Item(CMD_INFOBAR_TOGGLE), Item(CMD_MACROS), Item(CMD_SAVESETUP)}},
        {MENU_WINDOW, "~Window", {Item(CMD_TILE), Item(CMD_CASCADE), Item(CMD_CLOSEALL), {0, ""}}},
        {MENU_FASTPATH, "Fast~path", {Item(CMD_FASTPATH_DIALOG), {0, ""}}},
        {MENU_HELP,
         "~Help",
         {Item(CMD_HELP_FOR_HELP), Item(CMD_HELP_EXTENDED), Item(CMD_HELP_KEYS), Item(CMD_HELP_INDEX),
          Item(CMD_PRODUCT_INFO), Item(CMD_SUPPORT_INFO)}},
    };
    return menu;
}

const std::vector<AcceleratorSpec>& MainAccelerators()
{
    static const std::vector<AcceleratorSpec> table = [] {
        std::vector<AcceleratorSpec> keys = AcceleratorsOf(WK_NONE);
        // Ctrl+1 .. Ctrl+9 run the first nine macros.
        static const char* const macroKeys[] = {"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5",
                                                "Ctrl+6", "Ctrl+7", "Ctrl+8", "Ctrl+9"};
        for (int n = 0; n < 9; ++n) keys.push_back({macroKeys[n], CMD_MACRO_FIRST + n});
        return keys;
    }();
    return table;
}

}  // namespace vdl
