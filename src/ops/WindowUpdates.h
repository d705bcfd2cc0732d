// How the windows follow a copy, move or delete: the open file window of a directory, and a
// fresh record for one path in a container. The record is read on the worker (a directory
// read may block on a slow mount) and put into the container on the GUI thread.
#pragma once
#include "files/Listing.h"

#include <memory>
#include <string>

namespace files {
class FileWindow;
}
namespace ui {
class Container;
struct ItemRecord;
}

namespace ops {

// GUI thread: the open file window that shows `directory` under the setup's DefaultMask
// (its search specification compared exactly), or nullptr.
files::FileWindow* FindFileWindow(const std::string& directory);

// Any thread: the record `path` would have in a listing, with its icon when `icons` (types
// not cached yet get theirs in InsertRefreshed). Empty when the path does not exist.
files::ListingBatch ReadEntryRecord(const std::string& path, bool icons);

// GUI thread, RefreshEntry: removes every record of `container` whose full path is the
// batch's path, then inserts the batch's record under `parent` (nullptr: the top level),
// first or where the container's sort puts it, with `displayText` when given (then read-only for in-place editing). Returns the
// record, nullptr when the batch is empty.
ui::ItemRecord* InsertRefreshed(ui::Container* container, ui::ItemRecord* parent, files::ListingBatch&& batch,
                                const std::string& displayText = {});

// GUI thread: the same for many records at the top level in one insertion (a container that
// keeps a sort takes a batch in one pass, a record at a time in one pass each).
void InsertRefreshedAll(ui::Container* container, std::vector<std::unique_ptr<ui::ItemRecord>>&& records);

}  // namespace ops
