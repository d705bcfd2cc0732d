// The order of file, directory and drive records: the four comparators of a window's sort
// settings, and installing them on a container.
#pragma once
#include "core/WindowRecord.h"
#include "ui/Container.h"
#include "ui/ItemRecord.h"

namespace files {

// Sort settings (core::WindowRecord) values.
namespace SortKeys {
constexpr int Name = 0;
constexpr int Date = 2;
constexpr int Size = 4;
constexpr int Extension = 8;
}  // namespace SortKeys
constexpr int kSortDescending = 2;
constexpr int kDirectoriesLast = 2;
constexpr int kCaseSensitive = 2;

// Negative, zero or positive. "<UP_DIR>" comes first, then directories before or after files
// (DirectoryPlacement); within a group the key decides, ascending or descending, by bytes or
// with every character mapped to upper case (CaseSensitiveSort; platform::UpperCase).
int CompareByName(const ui::ItemRecord& a, const ui::ItemRecord& b, const core::WindowRecord& settings);
// The extension runs from the last dot of the name; a leading dot starts no extension
// (".bashrc" has none). Equal extensions: the names without extension decide.
int CompareByExtension(const ui::ItemRecord& a, const ui::ItemRecord& b, const core::WindowRecord& settings);
// Year, month, day, hours, minutes, seconds; ascending puts the older first.
int CompareByDate(const ui::ItemRecord& a, const ui::ItemRecord& b, const core::WindowRecord& settings);
// 64-bit sizes; ascending puts the smaller first.
int CompareBySize(const ui::ItemRecord& a, const ui::ItemRecord& b, const core::WindowRecord& settings);

using RecordComparator = int (*)(const ui::ItemRecord&, const ui::ItemRecord&, const core::WindowRecord&);
// The comparator of a file window's SortKey (unknown keys sort by name).
RecordComparator ComparatorFor(int sortKey);
// The tree knows only name and date.
RecordComparator TreeComparatorFor(int sortKey);

// Sorts the container stably by the record's sort settings (copied: later changes to the
// record take effect at the next call) and installs the order for later insertions.
void ApplySort(ui::Container* container, const core::WindowRecord& record);
// The same for the tree container.
void ApplyTreeSort(ui::Container* container, const core::WindowRecord& record);

}  // namespace files
