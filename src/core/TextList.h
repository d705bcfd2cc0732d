// The remembered text lists (fastpath directories, filter patterns): kept in ascending byte
// order, at most kMaxTextListEntries entries.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace core {

inline constexpr std::size_t kMaxTextListEntries = 18;

class TextList {
public:
    // Inserts before the first entry that is greater than or equal to text (byte order), so
    // an equal text goes before its twin. Refuses (false) when the list is full.
    bool InsertSorted(std::string text);
    // Removes the entry at index; false when there is none.
    bool RemoveListEntry(std::size_t index);

    bool full() const { return entries_.size() >= kMaxTextListEntries; }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const std::string& operator[](std::size_t index) const { return entries_[index]; }
    const std::vector<std::string>& entries() const { return entries_; }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<std::string> entries_;
};

}  // namespace core
