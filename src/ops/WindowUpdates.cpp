/*
 * Brings one changed path into a container in two halves: ReadEntryRecord does the disk access and
 * returns a batch of at most one record, then InsertRefreshed swaps it for whatever the container
 * held under that path. The batch travels between the two and also lists records whose icon type
 * is still open.
 */
#include "ops/WindowUpdates.h"
#include "ui/WindowText.h"

#include "core/Program.h"
#include "core/WindowList.h"
#include "files/FileWindow.h"
#include "platform/DirectorySearch.h"
#include "platform/FileAttributes.h"
#include "platform/PathText.h"
#include "platform/ReturnCodes.h"
#include "ui/Container.h"
#include "ui/FileIcons.h"
#include "ui/ItemRecord.h"
#include "ui/StockIcons.h"

#include <QFile>

namespace ops {

files::FileWindow* FindFileWindow(const std::string& directory)
{
    core::Program& program = core::TheProgram();
    // The mask is part of the comparison, so a window on the same directory under another mask is
    // not a match.
    const std::string spec = files::MakeSpec(directory, program.setup.DefaultMask);
    for (core::WindowListNode* node : program.windows.newestFirst()) {
        if (!node->record || node->record->WindowKind != vdl::WK_FILE) continue;
        // The cast gives nullptr for a null client or one of another class, and such nodes are
        // passed over.
        auto* window = qobject_cast<files::FileWindow*>(node->record->Client.data());
        if (window && window->spec() == spec) return window;
    }
    return nullptr;
}

// The one entry alone: a listing of the directory would read all its entries for each file a
// request finishes there.
files::ListingBatch ReadEntryRecord(const std::string& path, bool icons)
{
    files::ListingBatch found;
    platform::DirEntry entry;
    // Hidden, system and directory entries are found only when the mask admits them; without these
    // bits such a path would come back as an empty batch.
    const uint32_t mask = platform::FILE_ARCHIVED | platform::FILE_SYSTEM | platform::FILE_HIDDEN | platform::FILE_DIRECTORY;
    if (platform::ReadDirectoryEntry(path, mask, entry) != platform::NO_ERROR) return found;
    // Taken before the entry is moved into the record, because the icon choice and the counts
    // still need it.
    const bool directory = entry.isDirectory();
    std::unique_ptr<ui::ItemRecord> record =
        ui::MakeFileRecord(ui::ListingDirectory(platform::WithTrailingSlash(platform::ParentDirectory(path))), std::move(entry));
    if (icons && directory) {
        record->Icon = ui::StockIcons::get().FolderIcon;
    } else if (icons) {
        const QString type = ui::FileIcons::mimeTypeName(record->fullPath());
        record->Icon = ui::FileIcons::cachedIcon(type);
        // A raw pointer to the heap record: it stays good when the unique_ptr moves into the batch
        // below.
        if (record->Icon.isNull()) found.iconsToResolve[type].push_back(record.get());
    }
    ++(directory ? found.counts.directories : found.counts.files);
    found.counts.bytes += record->Size;
    found.records.push_back(std::move(record));
    return found;
}

void InsertRefreshedAll(ui::Container* container, std::vector<std::unique_ptr<ui::ItemRecord>>&& records)
{
    // Icons are taken as they come; unlike InsertRefreshed, nothing here resolves open types.
    if (!container || records.empty()) return;
    for (const auto& record : records) container->removeRecords(container->model()->findByPath(nullptr, record->fullPath()));
    container->insertRecords(std::move(records), nullptr, ui::Container::Position::First);
}

ui::ItemRecord* InsertRefreshed(ui::Container* container, ui::ItemRecord* parent, files::ListingBatch&& batch,
                                const std::string& displayText)
{
    if (!container || batch.records.empty()) return nullptr;
    // Must run while the batch still owns its record, since the open icon types point at it.
    files::ResolveListingIcons(batch);
    const std::string path = batch.records.front()->fullPath();
    container->removeRecords(container->model()->findByPath(parent, path));
    std::unique_ptr<ui::ItemRecord> record = std::move(batch.records.front());
    if (!displayText.empty()) {
        record->setDisplayText(ui::ShownName(displayText));
        record->Attr |= ui::Emphasis::ReadOnlyText;
    }
    if (parent) record->ParentRecord = parent;
    return container->insertRecord(std::move(record), parent, ui::Container::Position::First);
}

}  // namespace ops
