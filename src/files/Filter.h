// The pattern filter of file windows: a record stays visible when the window's wildcard
// pattern, applied to its name as a wildcard copy target would be, gives the name back.
#pragma once
#include "ui/Container.h"
#include "ui/ItemRecord.h"

#include <string>

namespace files {

// True (visible) for no record. Directories and the up entry are filtered like files, so
// "*.txt" hides them.
bool FilterByPattern(const ui::ItemRecord* record, const std::string& pattern);

// The container filter for the pattern (copied).
ui::Container::Filter PatternFilter(std::string pattern);

}  // namespace files
