/*
 * Brings the records a file or find window already shows up to date with a batch of directory
 * changes, instead of reading the directory again for each one. FollowChanges picks the path by
 * window kind: a file window matches changes against its one directory, a find window against the
 * full path of each record. Added entries of a file window become records through RecordOfEntry
 * and wait, so that InsertRefreshed can put them in together; removals and renames act on the
 * container at once. Where a change lacks the details to do this, the file window posts a fresh
 * listing instead.
 */
#include "files/FollowChanges.h"

#include "core/Program.h"
#include "core/WindowList.h"
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "files/Sorting.h"
#include "platform/DirEntry.h"
#include "platform/PathText.h"
#include "ui/Container.h"
#include "ui/ContainerModel.h"
#include "ui/FileIcons.h"
#include "ui/ItemRecord.h"
#include "ui/StockIcons.h"
#include "ui/WindowText.h"

#include <QMdiSubWindow>
#include <unordered_set>

namespace files {

namespace {

using Change = core::DirectoryChange;
using Kind = core::DirectoryChange::Kind;

// The record shows the entry's new name (or path, where it showed the path) and path.
void Rename(ui::ItemRecord& record, const std::string& to)
{
    // Read before the name and path are replaced, because it decides which form the new text
    // takes.
    const bool shownAsPath = record.displayText().startsWith(u'/');
    record.FileName = platform::LastComponent(to);
    record.setFullPath(to);
    if (shownAsPath) record.setDisplayText(ui::ShownName(to));
    else if (record.hasExtra()) record.setDisplayText(QString());  // the name's text again
}

// The close is queued to the event loop, so the window and its container outlive the caller that
// is still working on them.
void Close(FileWindow& window)
{
    if (QMdiSubWindow* frame = window.frame()) QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
}

// The records at `path`, and with `branch` those inside it too.
std::vector<ui::ItemRecord*> RecordsAt(ui::Container& container, const std::string& path, bool branch)
{
    if (!branch) return container.model()->findByPath(nullptr, path);
    std::vector<ui::ItemRecord*> found;
    // A move of `path` onto itself serves as the test: it gives a value just for the records at
    // `path` or inside it.
    for (ui::ItemRecord* r : container.records())
        if (platform::PathAfterMove(r->fullPath(), path, path)) found.push_back(r);
    return found;
}

// A file window: the entries of its own directory; the directory itself moved or gone.
void FollowInFileWindow(FileWindow& window, std::span<const Change> changes)
{
    ui::Container& container = *window.container();
    const std::string directory = platform::StripTrailingSlashes(window.record().WindowPath);
    if (directory.empty()) return;
    const bool icons = WantsIcons(window.record());
    const bool shows = ShowsDirectory(window, directory);
    std::vector<std::unique_ptr<ui::ItemRecord>> added;
    std::unordered_set<std::string> addedPaths;
    bool changed = false, renamed = false, listAgain = false;
    // Records waiting for the insertion go in before a later change of the same path.
    const auto insertWaiting = [&] {
        if (added.empty()) return;
        InsertRefreshed(&container, std::move(added));
        // InsertRefreshed moves the records out but leaves the vector's emptied pointers behind;
        // without the clear the next insertion would read through them.
        added.clear();
        addedPaths.clear();
        changed = true;
    };
    const auto remove = [&](const std::string& path) {
        if (const std::vector<ui::ItemRecord*> gone = container.model()->findByPath(nullptr, path); !gone.empty()) {
            container.removeRecords(gone);
            changed = true;
        }
    };
    for (const Change& c : changes) {
        // The loss of the directory can arrive in two forms: as Gone for the directory itself, or
        // as the removal of an entry in its parent. Either ends the batch, and the records still
        // waiting are dropped with it.
        if ((c.kind == Kind::Gone && c.directory == directory) ||
            (c.kind == Kind::Removed && c.isDirectory && c.path() == directory)) {
            Close(window);
            return;
        }
        if (c.kind == Kind::Renamed && c.isDirectory) {
            // Also covers a renamed ancestor: with the window on /a/b/c, a rename of /a/b to /a/x
            // gives /a/x/c. The rest of the batch is skipped, since the posted listing reads the
            // directory afresh.
            if (const std::optional<std::string> moved = platform::PathAfterMove(directory, c.path(), c.newPath())) {
                window.record().WindowPath = *moved;
                if (window.record().ListNode) window.record().ListNode->name = window.spec();
                PostListDirectory(&window, window.spec());
                return;
            }
        }
        // An entry that came from another directory is listed with the rest.
        if (c.kind == Kind::Renamed && c.newDirectory == directory && c.directory != directory) listAgain = listAgain || shows;
        // Comes after the tests above because they concern changes reported for other directories,
        // such as the parent.
        if (c.directory != directory) continue;
        // For Added x followed by Removed x, the removal would otherwise find no record, and the
        // waiting x would then be inserted although it is gone.
        if (addedPaths.contains(c.path())) insertWaiting();
        switch (c.kind) {
        case Kind::Added:
            // Under another mask a new entry might not belong in the list, so it is left out;
            // changes to records already shown are still followed.
            if (!shows) break;
            if (!c.entry) {
                listAgain = true;
                break;
            }
            addedPaths.insert(c.path());
            added.push_back(RecordOfEntry(directory, *c.entry, icons));
            break;
        case Kind::Changed:
            for (ui::ItemRecord* r : container.model()->findByPath(nullptr, c.path())) {
                // Without the entry's new data the record can't be updated, but a new listing is
                // needed only when the window shows that path at all.
                if (!c.entry) {
                    listAgain = true;
                    break;
                }
                r->setEntry(platform::DirEntry(*c.entry));
                container.invalidate(r);
                changed = true;
            }
            break;
        case Kind::Removed: remove(c.path()); break;
        case Kind::Renamed:
            if (c.newDirectory != directory) {
                remove(c.path());  // it left this directory
                break;
            }
            for (ui::ItemRecord* r : container.model()->findByPath(nullptr, c.path())) {
                // Must run before Rename: afterwards the search for the new path would find the
                // renamed record itself and remove it.
                container.removeRecords(container.model()->findByPath(nullptr, c.newPath()));  // replaced
                Rename(*r, c.newPath());
                container.invalidate(r);
                changed = renamed = true;
            }
            break;
        case Kind::Gone: break;
        }
    }
    // Done before `changed` is tested, because the insertion sets it.
    insertWaiting();
    if (listAgain) {
        // The listing clears the container and writes its own summary, so sorting and counting
        // here would be wasted.
        PostListDirectory(&window, window.spec());
        return;
    }
    if (!changed) return;
    // Inserted records take their places by the sort; a renamed one is moved to its new place.
    if (renamed) ApplySort(&container, window.record());
    // The 1 sends the summary to the window's status text rather than to its entry field.
    ShowSelectionSummary(&container, 1);
}

// A find window: the entries it found, in whatever directory, and those inside a directory
// that moved or went.
void FollowInFindWindow(FileWindow& window, std::span<const Change> changes)
{
    ui::Container& container = *window.container();
    bool changed = false;
    for (const Change& c : changes) {
        const std::string path = c.kind == Kind::Gone ? c.directory : c.path();
        switch (c.kind) {
        case Kind::Removed:
        case Kind::Gone:
            if (const std::vector<ui::ItemRecord*> gone = RecordsAt(container, path, c.isDirectory); !gone.empty()) {
                container.removeRecords(gone);
                changed = true;
            }
            break;
        case Kind::Renamed:
            for (ui::ItemRecord* r : RecordsAt(container, path, c.isDirectory)) {
                // Records inside a renamed directory keep the rest of their path: /a/b/f becomes
                // /a/x/f when /a/b becomes /a/x. The result is dereferenced unchecked because
                // RecordsAt returned only records at or, for a directory, inside `path`.
                Rename(*r, *platform::PathAfterMove(r->fullPath(), path, c.newPath()));
                container.invalidate(r);
                changed = true;
            }
            break;
        case Kind::Changed:
            // Without new data the record stays as it was found; a find window does not search
            // again.
            if (!c.entry) break;
            for (ui::ItemRecord* r : container.model()->findByPath(nullptr, path)) {
                r->setEntry(platform::DirEntry(*c.entry));
                container.invalidate(r);
                changed = true;
            }
            break;
        case Kind::Added: break;  // a search shows what it found then
        }
    }
    if (changed) ShowSelectionSummary(&container, 1);
}

}  // namespace

bool ShowsDirectory(const FileWindow& window, const std::string& directory)
{
    return window.kind() == vdl::WK_FILE && window.record().ListNode && window.spec() == MakeSpec(directory, core::TheProgram().setup.DefaultMask);
}

void FollowChanges(FileWindow& window, std::span<const core::DirectoryChange> changes)
{
    // A window that was closed and waits for its deletion shows nothing any more.
    if (!window.record().ListNode) return;
    if (window.kind() == vdl::WK_FILE) FollowInFileWindow(window, changes);
    else if (window.kind() == vdl::WK_FIND) FollowInFindWindow(window, changes);
}

std::unique_ptr<ui::ItemRecord> RecordOfEntry(const std::string& directory, platform::DirEntry entry, bool icons)
{
    // The trailing slash gives the same directory form that ReadListing passes, which keeps
    // everything up to the last '/'.
    std::unique_ptr<ui::ItemRecord> record =
        ui::MakeFileRecord(ui::ListingDirectory(platform::WithTrailingSlash(directory)), std::move(entry));
    if (icons && record->isDirectory()) {
        record->Icon = ui::StockIcons::get().FolderIcon;
    } else if (icons) {
        const QString type = ui::FileIcons::mimeTypeName(record->fullPath());
        record->Icon = ui::FileIcons::cachedIcon(type);
        // A type missing from the cache is resolved on the spot, whereas ReadListing leaves it to
        // ResolveListingIcons on the GUI thread.
        if (record->Icon.isNull()) record->Icon = ui::FileIcons::iconForMimeType(type);
    }
    return record;
}

void InsertRefreshed(ui::Container* container, std::vector<std::unique_ptr<ui::ItemRecord>>&& records)
{
    if (!container || records.empty()) return;
    // A file written twice in one batch is shown once, as it is now.
    std::unordered_set<std::string> seen;
    // Filled from the back, so the last record of a path wins: x, y, x' gives x', y. The older x
    // stays in `records` for the caller to clear.
    std::vector<std::unique_ptr<ui::ItemRecord>> latest;
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (seen.insert((*it)->fullPath()).second) latest.push_back(std::move(*it));
    // The old records go first; after the insertion the same search would find the new ones too.
    for (const auto& record : latest) container->removeRecords(container->model()->findByPath(nullptr, record->fullPath()));
    container->insertRecords(std::move(latest), nullptr, ui::Container::Position::First);
}

}  // namespace files
