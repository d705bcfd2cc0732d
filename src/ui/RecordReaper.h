// Frees records away from the GUI thread: a million records take the better part of a second
// to free, which a Refresh or a closing window would otherwise spend with the GUI held up.
#pragma once
#include "ui/ItemRecord.h"

#include <memory>
#include <vector>

namespace ui {

// GUI thread. Takes the records (which nothing may point to any more) and frees them on a
// worker thread; small batches are freed at once.
void FreeRecordsLater(std::vector<std::unique_ptr<ItemRecord>>&& records);
// Returns when every record handed over before the call is freed. Also run when the
// application object goes and at exit, so no record outlives the program's Qt objects.
void WaitForFreedRecords();

}  // namespace ui
