#include "core/TextList.h"

#include <algorithm>

namespace core {

bool TextList::InsertSorted(std::string text)
{
    if (full()) return false;
    // std::string compares as unsigned bytes, the order the lists are kept in.
    auto at = std::lower_bound(entries_.begin(), entries_.end(), text);
    entries_.insert(at, std::move(text));
    return true;
}

bool TextList::RemoveListEntry(std::size_t index)
{
    if (index >= entries_.size()) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

}  // namespace core
