/*
 * Decides drag and drop questions from the request's fields, path text and a given drive list,
 * without touching the disk; in the drag-over answer the first rule that applies wins, so the
 * order matters.
 */
#include "ops/DropRules.h"

#include "ops/Walker.h"
#include "platform/Drives.h"
#include "platform/PathText.h"

namespace ops {

DropAnswer AnswerDragOver(const DragOverRequest& r)
{
    switch (r.targetKind) {
    case vdl::WK_FIND:
    case vdl::WK_DELETED:
    case vdl::WK_EAS: return DropAnswer::NeverDrop;
    default: break;
    }
    if (r.overRecord && r.overFirstItem) return DropAnswer::NoDrop;
    if (r.targetKind == vdl::WK_TREE && !r.overRecord) return DropAnswer::NoDrop;
    if (r.targetKind == vdl::WK_FILE && r.overRecord && !r.targetName.empty() && r.targetName.front() == '.')
        return DropAnswer::NoDrop;
    if (!r.carriesFiles) return DropAnswer::NeverDrop;
    if (r.targetKind != vdl::WK_FILE && r.targetKind != vdl::WK_TREE) return DropAnswer::NoDrop;
    const bool control = r.modifiers.testFlag(Qt::ControlModifier);
    const bool shift = r.modifiers.testFlag(Qt::ShiftModifier);
    // Tested before the single keys, or Ctrl+Shift would be answered as a plain Ctrl copy.
    if (r.linkRequested || (control && shift) || r.modifiers.testFlag(Qt::AltModifier)) return DropAnswer::NoDrop;
    if (control) return DropAnswer::Copy;
    if (shift) return DropAnswer::Move;
    return r.sourceRemovable || r.targetRemovable ? DropAnswer::Copy : DropAnswer::Move;
}

DropRefusal RefuseDrop(const std::string& source, const std::string& targetDirectory)
{
    const std::string item = platform::StripTrailingSlashes(source);
    const std::string target = platform::StripTrailingSlashes(targetDirectory);
    // Dropping "/a" on "/a/b" or on "/a" stops here; dropping "/a/b" on "/a" is caught by the
    // parent test below.
    if (InsideOrSame(target, item)) return DropRefusal::IntoItself;
    if (platform::ParentDirectory(item) == target) return DropRefusal::OntoItself;
    return DropRefusal::None;
}

bool OnRemovableDrive(const std::vector<platform::Drive>& drives, const std::string& path)
{
    const int number = platform::DriveNumberOfPathText(drives, path);
    // Number 0 is not accepted as a match, so such a path counts as not removable.
    for (const platform::Drive& d : drives)
        if (d.number == number && number != 0) return d.kind == platform::DRIVE_REMOVABLE;
    return false;
}

}  // namespace ops
