#include "ops/RenameCommand.h"

#include "core/CommandRegistry.h"
#include "resources/CommandIds.h"
#include "resources/VDL.h"
#include "ui/CommandItems.h"
#include "core/Program.h"
#include "core/ServiceThread.h"
#include "core/WindowList.h"
#include "core/WindowRecord.h"
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "files/Sorting.h"
#include "ops/RecordSearch.h"
#include "ops/Rename.h"
#include "platform/FileService.h"
#include "platform/PathText.h"
#include "platform/ReturnCodes.h"
#include "resources/ContextMenus.h"
#include "shell/InfoBar.h"
#include "shell/OperationMessages.h"
#include "ui/Container.h"
#include "ui/ItemRecord.h"
#include "ui/WindowText.h"

#include <QFile>
#include <QPointer>

namespace ops {

namespace {

constexpr const char* kEditsFollowed = "vdlEntryEditsFollowed";

// What one ended edit asks for, taken from the record on the GUI thread.
struct EditRequest {
    bool clone = false;
    bool shownAsPath = false;
    bool directory = false;
    std::string from;
    std::string newBytes;  // the new text
    EditTarget target;
};

// The bytes the record's shown text stands for.
std::string ShownBytes(const ui::ItemRecord& record)
{
    const QString shown = record.displayText();
    const std::string path = record.fullPath();
    for (const std::string& candidate : {record.FileName, record.FileName + '/', path, platform::WithTrailingSlash(path)})
        if (ui::ShownName(candidate) == shown) return candidate;
    return QFile::encodeName(shown).toStdString();
}

void Deliver(QPointer<shell::ChildWindow> window, QPointer<ui::Container> container, ui::ItemRecord* record,
             const EditRequest& request, int rc)
{
    const std::string& to = request.target.path;
    // The windows that follow changes see it also when this one has gone meanwhile.
    if (rc == platform::NO_ERROR) {
        const core::DirectoryChanges& changes = core::TheProgram().directoryChanges;
        if (request.clone) changes.publish(core::DirectoryChange::added(to, request.directory));
        else changes.publish(core::DirectoryChange::moved(request.from, to, request.directory));
    }
    if (!window || !container) return;
    if (rc != platform::NO_ERROR) {
        shell::ShowOperationMessage(window, rc == platform::ERROR_FILE_EXISTS ? shell::MSG_NAME_EXISTS : shell::MSG_IO_ERROR,
                                    to, rc);
        return;
    }
    shell::SetInfoBarMessage(ui::ShownName(EditResultMessage(request.clone ? "CLONED " : "RENAMED ", request.from, to)));
    auto* files = qobject_cast<files::FileWindow*>(window.data());
    // The listing shows where a path typed into the window took the entry.
    if (files && !request.clone && request.target.refreshWindow) files::PostListDirectory(files, files->spec());
    // The record shows the path as it was typed.
    if (!request.clone && request.shownAsPath && HoldsRecord(container, record, to)) {
        record->setDisplayText(ui::ShownName(request.newBytes));
        container->invalidate(record);
    }
}

// The container's reallocate-text hook: the record keeps its text here; the rename or clone
// runs on the service thread and its outcome reaches the record on delivery.
bool ApplyEdit(shell::ChildWindow& window, ui::Container& container, ui::ItemRecord& record, const QString& text)
{
    if (const ui::ColumnSpec* column = container.editedColumn(); column && column->field == ui::ColumnField::AttrText)
        return AttributeTextAccepted(text);
    EditRequest request;
    request.clone = window.record().OperationCode == vdl::CMD_CLONE;
    request.shownAsPath = record.displayText().startsWith(u'/');
    request.directory = record.isDirectory();
    request.from = record.fullPath();
    request.newBytes = EditedBytes(ShownBytes(record), text);
    const std::optional<EditTarget> target =
        EditTargetPath(request.from, request.directory, request.shownAsPath, request.newBytes);
    core::Program& program = core::TheProgram();
    if (!target || target->path == request.from || request.from.empty() || !program.service) return false;
    request.target = *target;
    QPointer<shell::ChildWindow> guard(&window);
    QPointer<ui::Container> shownIn(&container);
    ui::ItemRecord* edited = &record;  // compared only, until found again
    // A rename is the drop's move within one drive; it keeps the windows busy likewise.
    program.service->post(
        vdl::SM_DROP, &window,
        [request](core::ServiceContext&) {
            return request.clone ? platform::CloneFile(request.from, request.target.path)
                                 : platform::RenameEntry(request.from, request.target.path);
        },
        [guard, shownIn, edited, request](int rc) { Deliver(guard, shownIn, edited, request, rc); });
    return false;
}

// The hook and the clearing of the clone mark, installed once per container.
void FollowEdits(shell::ChildWindow& window, ui::Container& container)
{
    if (container.property(kEditsFollowed).toBool()) return;
    container.setProperty(kEditsFollowed, true);
    QPointer<shell::ChildWindow> guard(&window);
    ui::Container* edited = &container;
    container.setReallocateTextHook([guard, edited](ui::ItemRecord& record, const QString& text) {
        return guard && ApplyEdit(*guard, *edited, record, text);
    });
    QObject::connect(&container, &ui::Container::endEdit, &container, [guard] {
        if (guard && guard->record().OperationCode == vdl::CMD_CLONE) guard->record().OperationCode = 0;
    });
}

// Opens the editor on the first item of the chain in the container's first shown column.
void OpenEdit(shell::ChildWindow& window, ui::Container* container, const std::vector<ui::ItemRecord*>& chain, bool clone)
{
    if (!container || chain.empty()) return;
    FollowEdits(window, *container);
    if (clone) window.record().OperationCode = vdl::CMD_CLONE;
    if (!container->editRecord(chain.front()) && clone) window.record().OperationCode = 0;
}

}  // namespace

void RegisterRenameAndClone(core::CommandRegistry& registry)
{
    using namespace vdl;
    registry.add({.id = CMD_RENAME, .kinds = {WK_FILE}, .via = core::CommandVia::Own, .selectionContainer = ID_FILEBOX,
                  .handler = core::OnClient<files::FileWindow>([](files::FileWindow& w, core::CommandTarget& t) {
                      OpenEdit(w, w.container(), ui::ItemsOf(t), false);
                  })});
    registry.add({.id = CMD_CLONE, .kinds = {WK_FILE},
                  .handler = core::OnClient<files::FileWindow>([](files::FileWindow& w, core::CommandTarget& t) {
                      OpenEdit(w, w.container(), ui::ItemsOf(t), true);
                  })});
    registry.add({.id = CMD_RENAME, .kinds = {WK_TREE}, .via = core::CommandVia::Tree, .selectionContainer = ID_DIRSBOX,
                  .handler = core::OnClient<shell::ChildWindow>([](shell::ChildWindow& d, core::CommandTarget& t) {
                      // The tree's own container holds the chain's node.
                      const std::vector<ui::ItemRecord*> chain = ui::ItemsOf(t);
                      if (!chain.empty() && chain.front()) OpenEdit(d, chain.front()->Container, chain, false);
                  })});
}

}  // namespace ops
