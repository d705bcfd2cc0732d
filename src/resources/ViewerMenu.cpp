/*
 * Holds the file viewer's menu items and shortcut keys as static tables, built on first call and
 * returned by reference. Ctrl+F, Ctrl+N and F3 stand in both tables, so a changed shortcut must be
 * edited twice.
 */
#include "resources/ViewerMenu.h"

#include "resources/VDL.h"

namespace vdl {

const std::vector<MenuItemSpec>& ViewerMenu()
{
    static const std::vector<MenuItemSpec> items{{CMD_EXIT, "E~xit \tF3"},
                                                 {CMD_SETTINGS, "~Settings..."},
                                                 {CMD_VIEWER_SEARCH, "~Find... \tCtrl+F"},
                                                 {CMD_VIEWER_FIND_NEXT, "Find ~Next \tCtrl+N"}};
    return items;
}

const std::vector<AcceleratorSpec>& ViewerAccelerators()
{
    static const std::vector<AcceleratorSpec> keys{
        {"Ctrl+F", CMD_VIEWER_SEARCH}, {"Ctrl+N", CMD_VIEWER_FIND_NEXT}, {"F3", CMD_EXIT}};
    return keys;
}

}  // namespace vdl
