#include "ops/DragAndDrop.h"

#include "ops/DropRules.h"
#include "ops/FileOperation.h"
#include "ops/Walker.h"
#include "platform/Drives.h"
#include "platform/PathText.h"
#include "shell/ChildWindow.h"
#include "shell/DragAndDrop.h"
#include "shell/OperationMessages.h"
#include "ui/Container.h"
#include "ui/ContainerMime.h"
#include "ui/ItemRecord.h"

#include <QMimeData>
#include <QPointer>
#include <unordered_map>

namespace ops {
namespace {

DriveLister& Lister()
{
    static DriveLister lister;
    return lister;
}

// The directory a drop on `target` goes to: a directory record itself (tree nodes and drives
// are directories), else the file window's directory; empty when there is none.
std::string DropDirectory(shell::ChildWindow& window, const ui::ItemRecord* target)
{
    if (target && target->isDirectory() && !target->isUpDir()) return target->fullPath();
    if (window.kind() == vdl::WK_TREE) return {};
    return window.record().WindowPath;
}

Qt::DropAction AnswerFor(DropAnswer answer)
{
    switch (answer) {
    case DropAnswer::Copy: return Qt::CopyAction;
    case DropAnswer::Move: return Qt::MoveAction;
    default: return Qt::IgnoreAction;
    }
}

Qt::DropAction DragOver(shell::ChildWindow& window, ui::Container& container, ui::ItemRecord* target,
                        const QMimeData& mime, Qt::DropAction proposed, Qt::KeyboardModifiers modifiers)
{
    // Asked on every pointer move: the first path is all the answer looks at.
    const std::vector<std::string> paths = ui::DroppedPaths(&mime, 1);
    DragOverRequest request;
    request.targetKind = window.kind();
    request.overRecord = target != nullptr;
    request.carriesFiles = !paths.empty();
    request.modifiers = modifiers;
    request.linkRequested = proposed == Qt::LinkAction;
    if (target) {
        request.targetName = target->FileName;
        // Records of this program are known by their ids, other programs' items by their paths.
        if (const auto payload = ui::DecodeDragRecords(&mime))
            request.overFirstItem = payload->container == uintptr_t(&container) && !payload->records.empty() &&
                                    payload->records.front() == uintptr_t(target);
        else
            request.overFirstItem = !paths.empty() && paths.front() == target->fullPath();
    }
    if (!paths.empty()) {
        const std::vector<platform::Drive> listed = Lister() ? Lister()() : std::vector<platform::Drive>{};
        request.sourceRemovable = OnRemovableDrive(listed, paths.front());
        request.targetRemovable = OnRemovableDrive(listed, DropDirectory(window, target));
    }
    return AnswerFor(AnswerDragOver(request));
}

void ShowRefusal(QWidget* owner, const std::string& path, DropRefusal why)
{
    shell::OperationMessage box;
    box.text = path + (why == DropRefusal::IntoItself ? " cannot be dropped into itself."
                                                      : " is already in this directory.");
    box.title = "Vandrel";
    box.icon = ui::MessageBox::Icon::Warning;
    shell::ShowMessage(owner, box);
}

void Drop(shell::ChildWindow& window, ui::Container& container, ui::ItemRecord* target, const QMimeData& mime,
          Qt::DropAction action)
{
    // Only copy and move do anything; a link request leaves everything as it is.
    const int operation = action == Qt::CopyAction ? OP_COPY : action == Qt::MoveAction ? OP_MOVE : 0;
    if (operation == 0) return;
    std::vector<std::string> paths = ui::DroppedPaths(&mime);
    // "dir/." and "dir/.." name a directory under a name it does not have.
    std::erase_if(paths, [](const std::string& p) {
        const std::string last = platform::LastComponent(p);
        return last == "." || last == "..";
    });
    const std::string directory = DropDirectory(window, target);
    if (paths.empty() || directory.empty()) return;
    for (const std::string& p : paths)
        if (const DropRefusal why = RefuseDrop(p, directory); why != DropRefusal::None) {
            ShowRefusal(&window, p, why);
            return;
        }

    const std::optional<ui::DragRecords> payload = ui::DecodeDragRecords(&mime);
    ui::Container* from = payload ? ui::Container::fromDragRecords(*payload) : nullptr;
    // A tree node's own file window is listed again after a copy into it.
    std::unordered_map<std::string, QPointer<QObject>> fileWindows;
    if (from)
        for (const ui::ItemRecord* r : from->resolveDragRecords(*payload))
            fileWindows.emplace(r->fullPath(), r->extraOrEmpty().FileWindow);

    RequestSpec spec;
    spec.source = shell::WindowOfContainer(from);
    spec.owner = &window;
    spec.operationCode = operation;
    spec.destination = platform::WithTrailingSlash(directory);
    spec.onService = true;
    spec.typesUnknown = true;
    spec.confirmReplaceAlways = from == &container;
    for (std::string& p : paths) {
        OperationItem item;
        if (auto it = fileWindows.find(p); it != fileWindows.end()) item.fileWindow = it->second;
        item.path = std::move(p);
        spec.items.push_back(std::move(item));
    }
    StartRequest(std::move(spec));
}

}  // namespace

void InstallDragAndDrop() { shell::SetDragAndDropHandlers({DragOver, Drop}); }

void SetDriveLister(DriveLister lister) { Lister() = std::move(lister); }

}  // namespace ops
