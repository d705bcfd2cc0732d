#include "core/WindowReadiness.h"

#include "resources/ContextMenus.h"

#include <algorithm>
#include <array>

namespace core {

bool WindowRefuses(int command, const WindowRecord& record)
{
    if (!WindowNotReady(record)) return false;
    // Everything else reads or changes what the running work is filling in: the selection of
    // a half-read directory, its sort and filter, a second listing.
    static constexpr std::array kTakenWhileNotReady{
        vdl::CMD_ABORT,          vdl::CMD_VIEW_TEXT,      vdl::CMD_VIEW_ICON,    vdl::CMD_VIEW_DETAILS,
        vdl::CMD_TREE_VIEW_TEXT, vdl::CMD_TREE_VIEW_ICON, vdl::CMD_MINIMIZE,     vdl::CMD_HELP_FOR_HELP,
        vdl::CMD_HELP_EXTENDED,  vdl::CMD_HELP_KEYS,      vdl::CMD_HELP_INDEX,   vdl::CMD_PRODUCT_INFO,
    };
    return std::find(kTakenWhileNotReady.begin(), kTakenWhileNotReady.end(), command) == kTakenWhileNotReady.end();
}

}  // namespace core
