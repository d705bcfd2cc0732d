// How a file or find window follows what the program changes in directories: it puts the
// entries added or changed in its directory into its container, takes out those removed,
// renames those renamed, and closes when its directory is gone. Find windows follow the
// entries they found wherever they are.
#pragma once
#include "core/DirectoryChanges.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {
struct DirEntry;
}
namespace ui {
class Container;
struct ItemRecord;
}

namespace files {

class FileWindow;

// Whether the window lists the entries added to `directory` (a directory without a trailing
// '/'): an open file window of it under the setup's DefaultMask.
bool ShowsDirectory(const FileWindow& window, const std::string& directory);

// GUI thread: the window follows a batch of changes; the records it puts in arrive in one
// insertion (one into a window of 100,000 records costs as much as a batch of them).
void FollowChanges(FileWindow& window, std::span<const core::DirectoryChange> changes);

// The record `entry` of `directory` has in a listing, with its icon when `icons`.
std::unique_ptr<ui::ItemRecord> RecordOfEntry(const std::string& directory, platform::DirEntry entry, bool icons);

// GUI thread, RefreshEntry: the records take the place of those with their full paths at the
// top level of `container` (a container that keeps a sort takes a batch in one pass).
void InsertRefreshed(ui::Container* container, std::vector<std::unique_ptr<ui::ItemRecord>>&& records);

}  // namespace files
