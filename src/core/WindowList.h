// The open child windows, newest first. The oldest node belongs to the Drives and Directory
// window, which is created first and is never removed.
#pragma once
#include "core/WindowRecord.h"

#include <list>
#include <string>
#include <utility>
#include <vector>

namespace core {

struct WindowListNode {
    std::string name;  // search specification, "Directory Window" or "Empty Window"
    WindowRecord* record = nullptr;
};

inline constexpr const char* kDirectoryWindowName = "Directory Window";
inline constexpr const char* kEmptyWindowName = "Empty Window";

class WindowList {
public:
    // Links a new node in front of the head and stores it in the record's ListNode.
    WindowListNode* AddWindow(const std::string& name, WindowRecord* record);

    // Unlinks the record's node unless it is the oldest one. On success the node's older
    // neighbour is returned through olderNeighbour (it becomes the current window).
    bool RemoveWindow(const WindowRecord* record, WindowRecord** olderNeighbour = nullptr);

    // n-th node from the head (0-based), or nullptr.
    WindowListNode* nodeAt(size_t n);
    size_t size() const { return nodes_.size(); }
    bool empty() const { return nodes_.empty(); }
    WindowListNode* head() { return nodes_.empty() ? nullptr : &nodes_.front(); }
    WindowListNode* oldest() { return nodes_.empty() ? nullptr : &nodes_.back(); }

    // Newest to oldest.
    std::vector<WindowListNode*> newestFirst();
    // Oldest to newest: the order the save procedure writes window blocks in.
    std::vector<WindowListNode*> oldestFirst();

    // Next Window's ring: the node to activate next, advancing toward older nodes; after the
    // oldest the next call starts at the head again.
    WindowListNode* nextInRing();

    void clear();

private:
    std::list<WindowListNode> nodes_;
    std::list<WindowListNode>::iterator ring_;
    bool ringValid_ = false;
};

// The Window menu entries: ids 2335.. for at most 19 nodes, "%d.%s" with the name shortened
// to 32 characters.
std::vector<std::pair<int, std::string>> BuildWindowMenuEntries(WindowList& list);

// The windows a file-class window `self` can be compared with, newest first: every other
// window with a file container (not the Drives and Directory window, not a viewer), at most
// the 20 the Compare ids 2335..2354 can name.
std::vector<WindowListNode*> CompareCandidates(WindowList& list, const WindowRecord* self);
// The Compare submenu's entries for them: ids from 2335, "%d.%s" shortened to 32 characters.
std::vector<std::pair<int, std::string>> BuildCompareMenuEntries(WindowList& list, const WindowRecord* self);

}  // namespace core
