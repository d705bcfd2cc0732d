// Filling, clearing, laying out and summarising the container of a file window.
#pragma once
#include "core/WindowRecord.h"
#include "platform/DirectorySearch.h"
#include "ui/ContainerModel.h"
#include "ui/ContainerCommands.h"
#include "ui/ItemRecord.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Container;
}

namespace files {

class FileWindow;

struct ListingCounts {
    uint64_t directories = 0;
    uint64_t files = 0;
    uint64_t bytes = 0;
    ListingCounts& operator+=(const ListingCounts& o)
    {
        directories += o.directories;
        files += o.files;
        bytes += o.bytes;
        return *this;
    }
};

// The counts line a listing writes: "1 Dir(s)  2 File(s)   3 bytes occupied". The up entry is
// not counted.
std::string ListingSummaryText(const ListingCounts& counts);
// The line of a selection summary: "... File(s) Selected   ..." for a selection, "... File(s) ..."
// for the whole container (also when it holds no file).
std::string SelectionSummaryText(const ListingCounts& counts, bool selection);

// "dir/mask" -> "dir/"; "/" stays "/".
std::string SpecDirectory(const std::string& spec);
// directory + "/" (unless it ends with one) + mask.
std::string MakeSpec(const std::string& directory, const std::string& mask);

// Column ids of a window's ColumnLayout; file windows use its first six positions.
inline constexpr uint16_t kIconColumn = 1;
using core::kEmptyColumn;
inline constexpr size_t kFileWindowColumns = 6;

// Icons are loaded only while the window's details layout holds the Icon column (id 1).
bool WantsIcons(const core::WindowRecord& record);

// One batch of a listing as the reading side hands it over.
struct ListingBatch {
    std::vector<std::unique_ptr<ui::ItemRecord>> records;
    ListingCounts counts;
    // Files of `records` whose type had no icon looked up yet, by MIME type name: the theme
    // is the GUI thread's, so ResolveListingIcons gives them theirs there.
    QHash<QString, std::vector<ui::ItemRecord*>> iconsToResolve;
    // Mount points whose file systems did not answer at once: their records say so and are
    // replaced when they answer (ShowWhenAnswered).
    std::vector<platform::PendingEntry> pending;
};

// Reads the directory of `spec` into records (any thread: no widget and no icon theme is
// touched; file icons not cached yet are left to ResolveListingIcons). `sink` gets batches of
// at most `deliverEvery` records, in directory order; `stop` (may be empty) ends the reading
// early. Returns 0, or the return code of a search that could not start.
int ReadListing(const std::string& spec, uint32_t searchAttributes, bool icons, size_t deliverEvery,
                const std::function<void(ListingBatch&&)>& sink, const std::function<bool()>& stop = {});

// GUI thread: the icons the reading side left to look up, one theme lookup per type.
void ResolveListingIcons(ListingBatch& batch);

// ListDirectory's answer when the file system did not answer at once: the window is filled
// when it does, or shown as not ready once the read stands still for the drive time limit.
inline constexpr int kListingContinues = -1;

// The listing into a window asked for on the GUI thread: clears the container, fills it, sorts,
// deselects, focuses and writes the counts line. The directory is read on a thread of its own;
// the records are shown here and now when it answers within a few milliseconds (the search's
// return code is returned), later otherwise (kListingContinues). A read whose system call
// does not return within the drive time limit shows what it had read and "not ready". Until the
// listing has shown what it read the window is not ready (FileWindow::listingEnded); Abort in it
// stops the listing.
int ListDirectory(FileWindow* window, const std::string& spec);
// The same through the service thread (SM_LISTDIR): records are read and sorted there and
// inserted here in one call, so a huge directory never holds up the program; a read that runs
// long is then waited for here, as ListDirectory's, and the service thread goes on with the
// next request; a stuck read ends as ListDirectory's does. False when it was not queued. A
// listing into the window begun later (either way) supersedes it.
bool PostListDirectory(FileWindow* window, const std::string& spec);

// The window's sort as BeginListing installed it, for sorting records on any thread.
struct ListingOrder {
    ui::ContainerModel::LevelOrder order;
    uint64_t generation = 0;
    ui::ContainerModel::Adoption adoption;
};
// Sorts one listing's records by `order` and works out what inserting them needs; any thread.
ui::ContainerModel::PreparedBatch SortListing(std::vector<std::unique_ptr<ui::ItemRecord>>& records,
                                              const ListingOrder& order);

// The parts of a listing on the GUI thread, in this order; PostListDirectory calls them.
// BeginListing empties the container and installs the window's sort; InsertListing takes the
// records sorted by what it returned.
ListingOrder BeginListing(FileWindow* window, const std::string& spec);
void InsertListing(FileWindow* window, std::vector<std::unique_ptr<ui::ItemRecord>>&& records, const ListingOrder& order,
                   ui::ContainerModel::PreparedBatch&& prepared);
void FinishListing(FileWindow* window, int searchResult, const ListingCounts& counts);

void ClearContainer(ui::Container* container);

// The details columns from the ColumnLayout of the container's window, in position order.
bool BuildDetailColumns(ui::Container* container);


// The selected records' counts, or all unfiltered records' when none is selected; the up
// entry is never counted.
ListingCounts CountSelection(ui::Container* container, bool* hasSelection = nullptr);

// where = 1: the status line of the container's window; otherwise control 5402 of that window.
void ShowSelectionSummary(ui::Container* container, int where);

}  // namespace files
