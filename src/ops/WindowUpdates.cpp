#include "ops/WindowUpdates.h"
#include "ui/WindowText.h"

#include "core/Program.h"
#include "core/WindowList.h"
#include "files/FileWindow.h"
#include "platform/FileAttributes.h"
#include "ui/Container.h"
#include "ui/ItemRecord.h"

#include <QFile>

namespace ops {

files::FileWindow* FindFileWindow(const std::string& directory)
{
    core::Program& program = core::TheProgram();
    const std::string spec = files::MakeSpec(directory, program.setup.DefaultMask);
    for (core::WindowListNode* node : program.windows.newestFirst()) {
        if (!node->record || node->record->WindowKind != vdl::WK_FILE) continue;
        auto* window = qobject_cast<files::FileWindow*>(node->record->Client.data());
        if (window && window->spec() == spec) return window;
    }
    return nullptr;
}

files::ListingBatch ReadEntryRecord(const std::string& path, bool icons)
{
    files::ListingBatch found;
    files::ReadListing(path, platform::FILE_ARCHIVED | platform::FILE_SYSTEM | platform::FILE_HIDDEN, icons, 1,
                       [&](files::ListingBatch&& batch) {
                           for (auto& r : batch.records)
                               if (r->fullPath() == path && found.records.empty()) {
                                   found.counts = batch.counts;
                                   for (auto it = batch.iconsToResolve.cbegin(); it != batch.iconsToResolve.cend(); ++it)
                                       for (ui::ItemRecord* w : it.value())
                                           if (w == r.get()) found.iconsToResolve[it.key()].push_back(w);
                                   found.records.push_back(std::move(r));
                               }
                       });
    return found;
}

ui::ItemRecord* InsertRefreshed(ui::Container* container, ui::ItemRecord* parent, files::ListingBatch&& batch,
                                const std::string& displayText)
{
    if (!container || batch.records.empty()) return nullptr;
    files::ResolveListingIcons(batch);
    const std::string path = batch.records.front()->fullPath();
    container->removeRecords(container->model()->findByPath(parent, path));
    std::unique_ptr<ui::ItemRecord> record = std::move(batch.records.front());
    if (!displayText.empty()) {
        record->setDisplayText(ui::DecodedName(displayText));
        record->Attr |= ui::Emphasis::ReadOnlyText;
    }
    if (parent) record->ParentRecord = parent;
    return container->insertRecord(std::move(record), parent, ui::Container::Position::First);
}

}  // namespace ops
