// Bulk selection and the pattern filter of a file container, and the commands that use them.
#pragma once
#include <functional>
#include <string>

namespace core {
struct WindowRecord;
}

namespace shell {
class ChildWindow;
}  // namespace shell

namespace ui {
class Container;
}

namespace files {

// Selects every file that is not filtered out; directories (the up entry too) lose their
// selection; filtered files keep theirs.
void SelectAllFiles(ui::Container* container);
void DeselectAll(ui::Container* container);
// Adds the unfiltered records whose name matches `pattern` to the selection, directories
// included; the up entry is never selected.
void SelectByFilter(ui::Container* container, const std::string& pattern);
// Hides the records whose name does not match `pattern`.
void UseFilter(ui::Container* container, const std::string& pattern);
void ResetFilter(ui::Container* container);

// The filter and selection commands of a file-class window: Use/Set/Reset Filter (1015, 3507,
// 1016), Select All Files (3510), Deselect All (3511), Select by Filter Use/Set (5993, 5994).
// `summary` refreshes the counts afterwards (ShowSelectionSummary). False for other ids.
bool HandleFilterCommand(shell::ChildWindow* client, ui::Container* container, core::WindowRecord& record, int id,
                         const std::function<void(ui::Container*, int)>& summary);

}  // namespace files
