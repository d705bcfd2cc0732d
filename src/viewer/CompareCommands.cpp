/*
 * Routes the whole id range of Compare in file and find windows to one handler, which turns the id
 * into a candidate's position.
 */
#include "viewer/CompareCommands.h"

#include "viewer/Compare.h"
#include "files/FileWindow.h"
#include "core/CommandRegistry.h"
#include "resources/ContextMenus.h"

namespace viewer {

void RegisterCompareCommands(core::CommandRegistry& registry)
{
    const core::CommandRegistrar add{registry};
    add(vdl::CMD_COMPARE_FIRST, vdl::CMD_WINDOW_COMMAND_LAST, {vdl::WK_FILE, vdl::WK_FIND}, core::CommandVia::Window,
        core::OnClient<files::FileWindow>([](files::FileWindow& window, core::CommandTarget& target) {
            // The first id gives candidate 0, the one after it 1.
            CompareWithCandidate(window, size_t(target.id - vdl::CMD_COMPARE_FIRST));
        }),
        "Compare");
}

}  // namespace viewer
