// The comparison behind Compare: which entries of one listing differ from another's, on plain
// values taken from the two windows, so that it runs away from the windows.
#pragma once
#include <QString>
#include <cstdint>
#include <vector>

namespace viewer {

// One entry of a window as Compare sees it.
struct CompareEntry {
    QString text;           // the shown text: a directory's carries its "/"
    int64_t modified = 0;   // last write, seconds since the epoch (ui::NoModificationTime: none)
    bool filtered = false;  // hidden by the window's filter: neither selected nor a partner
    bool upEntry = false;   // the ".." entry, never selected
};

// Whether two write times show the same local date and time, to the second.
bool SameDateAndTime(int64_t a, int64_t b);

struct CompareDifferences {
    std::vector<uint32_t> first, second;  // indices into each side's entries, in order
};

// For each side, the unfiltered entries the other side lacks (no unfiltered entry with exactly
// the same text) or whose partner there (the first such entry) shows another date or time.
// The up entry is never taken; sizes and attributes play no part.
CompareDifferences MarkDifferences(const std::vector<CompareEntry>& first, const std::vector<CompareEntry>& second);

}  // namespace viewer
