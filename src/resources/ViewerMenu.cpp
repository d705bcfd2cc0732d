/*
 * Builds the viewer's menu items and accelerators from the command table on first use; later calls
 * return the same static vectors.
 */
#include "resources/ViewerMenu.h"

#include "resources/CommandIds.h"
#include "resources/CommandTable.h"

namespace vdl {

const std::vector<MenuItemSpec>& ViewerMenu()
{
    static const std::vector<MenuItemSpec> items = [] {
        std::vector<MenuItemSpec> menu;
        // An id added here needs a WK_VIEWER record, since the result is dereferenced.
        for (int id : {CMD_EXIT, CMD_SETTINGS, CMD_VIEWER_SEARCH, CMD_VIEWER_FIND_NEXT})
            menu.push_back({id, FindCommand(id, WK_VIEWER)->menuText()});
        return menu;
    }();
    return items;
}

const std::vector<AcceleratorSpec>& ViewerAccelerators()
{
    static const std::vector<AcceleratorSpec> keys = AcceleratorsOf(WK_VIEWER);
    return keys;
}

}  // namespace vdl
