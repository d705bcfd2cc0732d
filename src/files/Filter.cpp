#include "files/Filter.h"

#include "platform/Wildcard.h"

namespace files {

bool FilterByPattern(const ui::ItemRecord* record, const std::string& pattern)
{
    if (!record) return true;
    // The match tries every place a '*' can stop, so "*ab*" keeps "xabyaz", which comparing
    // the pattern's edit of the name with the name would hide.
    return platform::WildcardMatch(pattern, record->FileName);
}

ui::Container::Filter PatternFilter(std::string pattern)
{
    return [pattern = std::move(pattern)](const ui::ItemRecord& r) { return FilterByPattern(&r, pattern); };
}

}  // namespace files
