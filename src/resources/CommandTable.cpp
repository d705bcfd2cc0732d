/*
 * Holds the command records in one list and answers what menus and key tables ask of it: which
 * record an id means in a given kind of window, what text and key a menu item shows, and which
 * keys a window binds. The list is built at the first call and only read afterwards, so pointers
 * to its records stay good while the program runs. An id may have several records: those with
 * kinds serve the windows they name, the one without is the general record. The lookup by id falls
 * back to the general record, the collection of keys does not.
 */
#include "resources/CommandTable.h"

#include "resources/CommandIds.h"
#include "resources/ContextMenus.h"
#include "resources/MainMenu.h"
#include "resources/VDL.h"

#include <algorithm>

namespace vdl {

// Joins text and key with a space and a tab. A record with key "F7" and no shownKey gives
// "~Move... \tF7"; Extended Help has no key but shownKey "F1" and gives "~Extended help... \tF1".
std::string CommandRecord::menuText() const
{
    // A null shownKey and an empty one differ: null falls back to the bound key, "" hides it.
    // Fastpath binds Ctrl+P, yet its "" makes the menu show the text alone.
    const char* shown = shownKey ? shownKey : key;
    // Without a key the tab is left out as well. Records without a text, such as the id ranges,
    // give an empty string here, so their menu entries need a text from elsewhere.
    return *shown ? std::string(text) + " \t" + shown : std::string(text);
}

// The list is a function-local static, so it exists as soon as anyone asks for it, even during the
// start-up of other static objects, and it is built once.
const std::vector<CommandRecord>& CommandTable()
{
    // Designated initializers must follow the order of the fields in CommandRecord: id, last,
    // name, text, key, shownKey, help, kinds. Fields left out keep their defaults. A second record
    // for an id needs kinds, since of two general records the lookup takes the first and the other
    // would not be found.
    static const std::vector<CommandRecord> table{
        // The main menu.
        {.id = CMD_EXIT, .name = "Exit", .text = "Exit", .key = "F3", .help = CMD_EXIT},
        {.id = CMD_COMMAND, .name = "Command", .text = "C~ommand...", .key = "F12"},
        {.id = CMD_MACRO_FIRST, .last = CMD_MACRO_LAST, .name = "Macros"},
        {.id = CMD_SETTINGS, .name = "Settings", .text = "~Settings..."},
        {.id = CMD_TOOLBAR_TOGGLE, .name = "Toolbar", .text = kHideToolbarText},
        {.id = CMD_INFOBAR_TOGGLE, .name = "Infobar", .text = kHideInfobarText},
        {.id = CMD_MACROS, .name = "Macros", .text = "~Macros...", .key = "Ctrl+F"},
        {.id = CMD_SAVESETUP, .name = "Save Setup", .text = "~Save Setup", .key = "Ctrl+S", .help = CMD_SAVESETUP},
        {.id = CMD_TILE, .name = "Tile", .text = "~Tile", .key = "Ctrl+I", .help = CMD_TILE},
        {.id = CMD_CASCADE, .name = "Cascade", .text = "~Cascade", .key = "Ctrl+C", .help = CMD_CASCADE},
        {.id = CMD_CLOSEALL, .name = "Close All", .text = "Close ~All", .help = CMD_CLOSEALL},
        {.id = CMD_WINDOW_FIRST, .last = CMD_WINDOW_COMMAND_LAST, .name = "Window"},
        {.id = CMD_FASTPATH_DIALOG, .name = "Fastpath", .text = "Fast~path Entries...", .key = "Ctrl+P", .shownKey = ""},
        {.id = CMD_FASTPATH_FIRST, .last = CMD_FASTPATH_LAST, .name = "Fastpath Entry"},
        {.id = CMD_HELP_FOR_HELP, .name = "Help for Help", .text = "~Help for help..."},
        // F1 is the help's own key: the menu shows it, no accelerator binds it.
        {.id = CMD_HELP_EXTENDED, .name = "Extended Help", .text = "~Extended help...", .shownKey = "F1"},
        {.id = CMD_HELP_KEYS, .name = "Keys Help", .text = "~Keys help...", .help = HELP_KEYS},
        {.id = CMD_HELP_INDEX, .name = "Help Index", .text = "Help ~index..."},
        {.id = CMD_PRODUCT_INFO, .name = "Product Information", .text = "~Product Information..."},
        {.id = CMD_SUPPORT_INFO, .name = "Support Information", .text = "~Support Information...", .help = HELP_SUPPORT_INFO},
        {.id = CMD_INFORMATION, .name = "Information", .help = HELP_OVERVIEW},

        // The main window's keys.
        {.id = CMD_CLOCK_TOGGLE, .name = "Clock"},
        {.id = CMD_MINIMIZE, .name = "Minimize", .key = "Alt+F12"},
        {.id = CMD_ABORT, .name = "Abort", .key = "Esc"},
        {.id = CMD_NEXT_WINDOW, .name = "Next Window", .key = "Tab"},
        {.id = CMD_FIND, .name = "Find", .key = "Ctrl+E"},
        {.id = CMD_REFRESH, .name = "Refresh", .key = "F5"},
        {.id = CMD_CHANGE_MAIN_FONT, .name = "Change Font"},

        // The items of the containers' menus.
        {.id = CMD_MOVE, .name = "Move", .text = "~Move...", .key = "F7"},
        {.id = CMD_COPY, .name = "Copy", .text = "~Copy...", .key = "F8"},
        {.id = CMD_DELETE, .name = "Delete", .text = "~Delete..."},
        {.id = CMD_DELETE, .name = "Delete", .text = "~Delete File", .kinds = {WK_ARCHIVE}},
        {.id = CMD_RENAME, .name = "Rename", .text = "~Rename", .key = "F9"},
        {.id = CMD_RENAME, .name = "Rename", .text = "~Edit Value", .kinds = {WK_EAS}},
        {.id = CMD_CLONE, .name = "Clone", .text = "C~lone"},
        {.id = CMD_CREATE_DIRECTORY, .name = "Create Directory", .text = "Create ~Directory...", .key = "Ctrl+K"},
        {.id = CMD_CHANGE_ATTRIBUTES, .name = "Change Attributes", .text = "Change A~ttributes...", .key = "Ctrl+B"},
        {.id = CMD_EXTENDED_ATTRIBUTES, .name = "Extended Attributes", .text = "E~xtended Attributes..."},
        {.id = CMD_DELETE_EA, .name = "Extended Attributes", .text = "~Delete"},
        {.id = CMD_CREATE_OBJECT, .name = "Create Object", .text = "Create ~Object...", .key = "F2"},
        {.id = CMD_PRINT, .name = "Print File", .text = "~Print File", .key = "F11"},
        {.id = CMD_PRINT, .name = "Print File", .text = "~Print File", .kinds = {WK_ARCHIVE}},
        {.id = CMD_VIEW_FILE, .name = "View File", .text = "Vie~w File...", .key = "Ctrl+Q"},
        {.id = CMD_VIEW_FILE, .name = "View File", .text = "Vie~w File...", .kinds = {WK_ARCHIVE}},
        {.id = CMD_ARCHIVE_VIEW, .name = "Archive View", .text = "Archive ~View"},
        {.id = CMD_ARCHIVE, .name = "Archive", .text = "~Archive..."},
        // 2211 and 2212 also ask a file or find window to archive its items (they have no text).
        {.id = CMD_EXTRACT_OLD_SELECT, .last = CMD_EXTRACT_NONE_DEFAULT, .name = "Extract"},
        {.id = CMD_COPY_TO_CLIPBOARD, .name = "Copy to Clipboard", .text = "Copy to Clip~board"},
        {.id = CMD_FIND_DUPLICATE, .name = "Find Duplicate", .text = "~Find Duplicate..."},
        {.id = CMD_GO_TO_DIRECTORY, .name = "Go to Directory", .text = "~Go to Directory..."},
        {.id = CMD_OPEN_SETTINGS, .name = "Open", .text = "~Settings..."},
        {.id = CMD_OPEN_DEFAULT, .name = "Open", .text = "~Default"},
        {.id = CMD_RECOVER, .name = "Recover File", .text = "~Recover File"},
        {.id = CMD_RECOVER, .name = "Recover", .text = "~Recover", .kinds = {WK_DELETED}},
        {.id = CMD_REMOVE_FILE, .name = "Remove File", .text = "Re~move File"},
        {.id = CMD_VIEW_TEXT, .name = "Text View", .text = "~Text"},
        {.id = CMD_VIEW_ICON, .name = "Icon View", .text = "~Icon"},
        {.id = CMD_VIEW_DETAILS, .name = "Details View", .text = "~Details"},
        {.id = CMD_TREE_VIEW_TEXT, .name = "Tree Text View", .text = "~Text"},
        {.id = CMD_TREE_VIEW_ICON, .name = "Tree Icon View", .text = "~Icon"},
        {.id = CMD_SORT_NAME, .name = "Sort by Name", .text = "~Name", .key = "Ctrl+N"},
        {.id = CMD_SORT_EXTENSION, .name = "Sort by Extension", .text = "~Extension", .key = "Ctrl+T"},
        {.id = CMD_SORT_DATE, .name = "Sort by Date", .text = "~Date", .key = "Ctrl+D"},
        {.id = CMD_SORT_SIZE, .name = "Sort by Size", .text = "Si~ze", .key = "Ctrl+Z"},
        {.id = CMD_SORT_ASCENDING, .name = "Ascending", .text = "~Ascending"},
        {.id = CMD_SORT_DESCENDING, .name = "Descending", .text = "~Descending"},
        {.id = CMD_DIRECTORIES_FIRST, .name = "Directories First", .text = "Directory ~First"},
        {.id = CMD_DIRECTORIES_LAST, .name = "Directories Last", .text = "Directory ~Last"},
        {.id = CMD_USE_FILTER, .name = "Use Filter", .text = "~Use Current Filter"},
        {.id = CMD_FILTER, .name = "Filter", .text = "~Set Current Filter..."},
        {.id = CMD_RESET_FILTER, .name = "Reset Filter", .text = "~Reset Filter"},
        {.id = CMD_SELECT_BY_FILTER, .name = "Select by Filter", .text = "~Use Current Filter"},
        {.id = CMD_SET_SELECT_BY_FILTER, .name = "Set Select Filter", .text = "~Set Current Filter..."},
        {.id = CMD_SELECT_ALL, .name = "Select All", .text = "Select ~All Files", .key = "Ctrl+/"},
        {.id = CMD_DESELECT_ALL, .name = "Deselect All", .text = "D~eselect All", .key = "Ctrl+\\"},
        // The F5 the menus show is the main window's Refresh, which reaches the window as this.
        {.id = CMD_REFRESH_FILES, .name = "Refresh", .text = "~Refresh", .shownKey = "F5"},
        {.id = CMD_REFRESH_FILES, .name = "Refresh", .text = "~Refresh", .kinds = {WK_ARCHIVE, WK_EAS}},
        {.id = CMD_REFRESH_TREE, .name = "Refresh Tree", .text = "~Refresh"},
        {.id = CMD_REFRESH_DRIVES, .name = "Refresh Drives", .text = "~Refresh"},
        {.id = CMD_COMPARE_FIRST, .last = CMD_WINDOW_COMMAND_LAST, .name = "Compare", .kinds = {WK_FILE, WK_FIND}},
        {.id = SUB_ADD_FILE_COLUMN + 1, .last = SUB_ADD_FILE_COLUMN + kFileColumnItems, .name = "Add Column"},
        {.id = SUB_REMOVE_FILE_COLUMN + 1, .last = SUB_REMOVE_FILE_COLUMN + kFileColumnItems, .name = "Remove Column"},
        {.id = SUB_ADD_DRIVE_COLUMN + 1, .last = SUB_ADD_DRIVE_COLUMN + kDriveColumnItems, .name = "Add Drive Column"},
        {.id = SUB_REMOVE_DRIVE_COLUMN + 1, .last = SUB_REMOVE_DRIVE_COLUMN + kDriveColumnItems, .name = "Remove Drive Column"},

        // The drive row.
        {.id = CMD_DRIVES_FIND, .name = "Find", .text = "~Find...", .kinds = {WK_TREE}},
        // Ctrl+V is the main window's; the drive row's menu does not show it.
        {.id = CMD_LABEL, .name = "Label", .text = "~Label...", .key = "Ctrl+V", .shownKey = ""},
        {.id = CMD_CHECK_DISK, .name = "Check Disk", .text = "Chec~k Disk..."},
        {.id = CMD_COPY_DISKETTE, .name = "Copy Diskette", .text = "~Copy Diskette..."},
        {.id = CMD_QUICK_FORMAT, .name = "Quick Format Diskette", .text = "~Quick Format Diskette"},
        {.id = CMD_FORMAT_DISKETTE, .name = "Format Diskette", .text = "~Format Diskette..."},

        // The file viewer's menu and keys.
        {.id = CMD_EXIT, .name = "Exit", .text = "E~xit", .key = "F3", .kinds = {WK_VIEWER}},
        {.id = CMD_VIEWER_SEARCH, .name = "Find", .text = "~Find...", .key = "Ctrl+F", .kinds = {WK_VIEWER}},
        {.id = CMD_VIEWER_FIND_NEXT, .name = "Find Next", .text = "Find ~Next", .key = "Ctrl+N", .kinds = {WK_VIEWER}},
        {.id = CMD_VIEWER_FILE_FIRST, .last = CMD_VIEWER_FILE_LAST, .name = "View Entry", .kinds = {WK_VIEWER}},
    };
    // Callers get the list itself, not a copy; FindCommand relies on this when it returns the
    // address of a record.
    return table;
}

// One pass decides: a record that names `kind` wins at once, wherever it stands, and a general one
// is kept as a fallback. CMD_DELETE for WK_ARCHIVE passes "~Delete..." and returns "~Delete File";
// for WK_EAS no record names the window, so "~Delete..." comes back.
const CommandRecord* FindCommand(int id, WindowKind kind)
{
    // Stays null when the id has no record, or has just records for other windows: 311 with the
    // default kind ends that way.
    const CommandRecord* general = nullptr;
    for (const CommandRecord& record : CommandTable()) {
        // Ranges count too, so the id may lie inside a record: 2340 is covered by Window and by
        // Compare, and for WK_FILE the Compare record is returned.
        if (!record.covers(id)) continue;
        // The first general record is kept and the search goes on, because a record that names the
        // window may stand further down the list.
        if (record.kinds.empty()) general = general ? general : &record;
        else if (std::find(record.kinds.begin(), record.kinds.end(), kind) != record.kinds.end()) return &record;
    }
    // Reached when no record names the window. Callers have to expect nullptr for an id outside
    // the table.
    return general;
}

// Collects keys in table order. For WK_VIEWER these are F3, Ctrl+F and Ctrl+N, from the records
// that name the viewer. A kind whose records bind no key, such as WK_ARCHIVE, gets an empty list.
std::vector<AcceleratorSpec> AcceleratorsOf(WindowKind kind)
{
    std::vector<AcceleratorSpec> keys;
    for (const CommandRecord& record : CommandTable()) {
        // Unlike FindCommand there is no fallback to general records. The main window binds Ctrl+F
        // to Macros and Ctrl+N to Sort by Name while the viewer uses both for searching, so mixing
        // the two sets would bind a key twice.
        const bool serves = kind == WK_NONE ? record.kinds.empty()
                                            : std::find(record.kinds.begin(), record.kinds.end(), kind) != record.kinds.end();
        // The bound key counts here, not shownKey: Label binds Ctrl+V although no menu shows it,
        // and the F1 of Extended Help is shown but not bound. The key may be empty but not null,
        // since its first character is read. A range record with a key would bind its first id
        // alone; the ranges in the table have none.
        if (serves && *record.key) keys.push_back({record.key, record.id});
    }
    return keys;
}

}  // namespace vdl
