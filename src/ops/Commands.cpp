#include "ops/Commands.h"

#include "core/CommandRegistry.h"
#include "core/WindowRecord.h"
#include "ops/ChangeAttributes.h"
#include "ops/CreateDirectoryCommand.h"
#include "ops/DragAndDrop.h"
#include "ops/FileOperation.h"
#include "ops/RenameCommand.h"
#include "ops/Walker.h"
#include "resources/CommandIds.h"
#include "resources/VDL.h"
#include "shell/ChildWindow.h"
#include "ui/CommandItems.h"

namespace ops {
namespace {

using core::CommandVia;
using Kinds = std::vector<vdl::WindowKind>;

// Move, Copy and Delete on the items the command carries; Move and Copy ask for the
// destination first.
core::CommandHandler Request(int operationCode)
{
    return [operationCode](core::CommandTarget& target) {
        auto* window = qobject_cast<shell::ChildWindow*>(target.client);
        if (!window || !target.record) return;
        // Paths, not records: a listing may replace the records while the destination is chosen.
        std::vector<OperationItem> items = SnapshotItems(ui::ItemsOf(target));
        if (!items.empty() && operationCode != OP_DELETE) {
            target.record->OperationCode = operationCode;
            if (!ChooseDestination(window, *target.record, operationCode)) return;
        }
        StartFileOperation(*window, operationCode, std::move(items));
    };
}

}  // namespace

void RegisterCommands(core::CommandRegistry& registry)
{
    RegisterCreateDirectory(registry);
    RegisterChangeAttributes(registry);
    RegisterRenameAndClone(registry);
    InstallDragAndDrop();
    using namespace vdl;
    const Kinds listings{WK_FILE, WK_FIND};
    const struct {
        int id;
        int operation;
    } requests[] = {{CMD_MOVE, OP_MOVE}, {CMD_COPY, OP_COPY}, {CMD_DELETE, OP_DELETE}};
    for (const auto& r : requests) {
        registry.add({.id = r.id, .kinds = listings, .via = CommandVia::Own, .selectionContainer = ID_FILEBOX, .handler = Request(r.operation)});
        registry.add({.id = r.id, .kinds = {WK_TREE}, .via = CommandVia::Tree, .selectionContainer = ID_DIRSBOX, .handler = Request(r.operation)});
    }
    // Abort reaches the windows while a request runs (they refuse every other command then).
    registry.add({.id = CMD_ABORT, .kinds = {WK_FILE, WK_FIND, WK_ARCHIVE, WK_DELETED, WK_EAS, WK_TREE},
                  .handler = [](core::CommandTarget& target) {
                      if (target.record) target.record->OperationCode = OP_ABORT;
                      AbortFileOperation();
                  }});
    // The main window's Esc and the info bar's Stop reach the running request whichever window
    // is current.
    registry.add({.id = CMD_ABORT, .kinds = {core::WK_MAIN}, .via = CommandVia::Main,
                  .handler = [](core::CommandTarget&) { AbortFileOperation(); }});
}

}  // namespace ops
