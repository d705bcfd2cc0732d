/*
 * Registers a single handler for a whole range of command ids, for file and find windows alike.
 */
#include "viewer/CompareCommands.h"

#include "viewer/Compare.h"
#include "files/FileWindow.h"
#include "core/CommandRegistry.h"
#include "resources/ContextMenus.h"

namespace viewer {

void RegisterCompareCommands(core::CommandRegistry& registry)
{
    registry.add({.id = vdl::CMD_COMPARE_FIRST, .last = vdl::CMD_WINDOW_COMMAND_LAST, .kinds = {vdl::WK_FILE, vdl::WK_FIND},
                  .handler = core::OnClient<files::FileWindow>([](files::FileWindow& window, core::CommandTarget& target) {
                      // The first id gives index 0, the next 1; an index past the candidates does
                      // nothing.
                      CompareWithCandidate(window, size_t(target.id - vdl::CMD_COMPARE_FIRST));
                  })});
}

}  // namespace viewer
