// Commands that every window with a container gives it alike: the views, the details columns,
// emptying a branch, the clipboard.
#pragma once
#include <vector>

namespace ui {

class Container;
struct ItemRecord;

void ClearChildren(Container* container, ItemRecord* record);
// A branch about to be read again: its file counts start from nothing and its children go.
void ResetBranch(Container* container, ItemRecord* record);
void RemoveDetailColumns(Container* container);

void SetTextView(Container* container);
void SetIconView(Container* container);
void SetDetailsView(Container* container);
// Where the details view's split bar stands before the user moves it, for the container's font.
int DefaultSplitBarPosition(const Container* container);

// The full paths of the chain as text (one per line, LF, the names' own bytes, those with
// control characters quoted as a terminal shows them) and as text/uri-list.
void CopyNamesToClipboard(const std::vector<ItemRecord*>& chain);

}  // namespace ui
