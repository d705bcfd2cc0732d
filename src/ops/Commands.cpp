#include "ops/Commands.h"

#include "core/CommandRegistry.h"
#include "core/WindowRecord.h"
#include "ops/ChangeAttributes.h"
#include "ops/CreateDirectoryCommand.h"
#include "ops/DragAndDrop.h"
#include "ops/FileOperation.h"
#include "ops/RenameCommand.h"
#include "ops/Walker.h"
#include "shell/ChildWindow.h"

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
        std::vector<OperationItem> items = SnapshotItems(target.chain);
        if (!items.empty() && operationCode != OP_DELETE) {
            target.record->Operation = RecordOperation(operationCode);
            target.record->OperationAborted = false;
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
        const char* name;
    } requests[] = {{CMD_MOVE, OP_MOVE, "Move"}, {CMD_COPY, OP_COPY, "Copy"}, {CMD_DELETE, OP_DELETE, "Delete"}};
    for (const auto& r : requests) {
        registry.add({r.id, 0, listings, CommandVia::Own, ID_FILEBOX, 0, false, Request(r.operation), r.name});
        registry.add({r.id, 0, {WK_TREE}, CommandVia::Tree, ID_DIRSBOX, 0, false, Request(r.operation), r.name});
    }
    // Abort reaches the windows while a request runs (they refuse every other command then).
    registry.add({CMD_ABORT, 0, {WK_FILE, WK_FIND, WK_ARCHIVE, WK_DELETED, WK_EAS, WK_TREE}, CommandVia::Window, 0, 0,
                  false, [](core::CommandTarget& target) {
                      if (target.record) target.record->OperationAborted = true;
                      AbortFileOperation();
                  }});
    // The main window's Esc and the info bar's Stop reach the running request whichever window
    // is current.
    registry.add({CMD_ABORT, 0, {core::WK_MAIN}, CommandVia::Main, 0, 0, false,
                  [](core::CommandTarget&) { AbortFileOperation(); }});
}

}  // namespace ops
