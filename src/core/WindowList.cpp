/*
 * Keeps the open windows newest first and turns them into numbered menu entries. The nodes live in
 * a std::list, so a node pointer handed out stays valid until that node itself is erased, whatever
 * is added or removed around it. A cursor with a validity flag walks the Next Window ring. Both
 * menu builders number a newest-first snapshot, which the compare menu filters first.
 */
#include "core/WindowList.h"

#include "core/TextHelpers.h"
#include "resources/ContextMenus.h"

#include <iterator>

namespace core {

WindowListNode* WindowList::AddWindow(const std::string& name, WindowRecord* record)
{
    nodes_.push_front(WindowListNode{name, record});
    WindowListNode* node = &nodes_.front();
    if (record) record->ListNode = node;
    return node;
}

bool WindowList::RemoveWindow(const WindowRecord* record, WindowRecord** olderNeighbour)
{
    if (nodes_.size() < 2) return false;
    // Stopping before the last node protects the oldest window and guarantees that std::next(it)
    // below is a real node.
    auto last = std::prev(nodes_.end());
    for (auto it = nodes_.begin(); it != last; ++it) {
        if (it->record != record) continue;
        auto older = std::next(it);
        if (olderNeighbour) *olderNeighbour = older->record;
        // Erasing the node would leave ring_ dangling; dropping the flag makes the next call start
        // at the head.
        if (ringValid_ && ring_ == it) ringValid_ = false;
        if (it->record) it->record->ListNode = nullptr;
        nodes_.erase(it);
        return true;
    }
    return false;
}

WindowListNode* WindowList::nodeAt(size_t n)
{
    if (n >= nodes_.size()) return nullptr;
    return &*std::next(nodes_.begin(), static_cast<long>(n));
}

std::vector<WindowListNode*> WindowList::newestFirst()
{
    std::vector<WindowListNode*> out;
    for (auto& node : nodes_) out.push_back(&node);
    return out;
}

std::vector<WindowListNode*> WindowList::oldestFirst()
{
    std::vector<WindowListNode*> out;
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) out.push_back(&*it);
    return out;
}

WindowListNode* WindowList::nextInRing()
{
    if (nodes_.empty()) return nullptr;
    if (!ringValid_) {
        ring_ = nodes_.begin();
        ringValid_ = true;
    }
    WindowListNode* node = &*ring_;
    // Advancing before returning means the returned node can be removed without resetting the
    // ring.
    ++ring_;
    if (ring_ == nodes_.end()) ringValid_ = false;
    return node;
}

void WindowList::clear()
{
    nodes_.clear();
    ringValid_ = false;
}

namespace {

// "%d.%s" entries with ids first..last for the nodes in order.
std::vector<std::pair<int, std::string>> NumberedWindowEntries(const std::vector<WindowListNode*>& nodes, int first,
                                                               int last)
{
    std::vector<std::pair<int, std::string>> entries;
    for (int id = first; id <= last; ++id) {
        size_t index = static_cast<size_t>(id - first);
        if (index >= nodes.size()) break;
        // The number is added before shortening, so it counts toward the limit. With first 2335,
        // id 2337 gives index 2 and "3." before the name.
        std::string text = std::to_string(index + 1) + "." + nodes[index]->name;
        entries.emplace_back(id, AbbreviateWindowName(text, 32));
    }
    return entries;
}

}  // namespace

std::vector<std::pair<int, std::string>> BuildWindowMenuEntries(WindowList& list)
{
    return NumberedWindowEntries(list.newestFirst(), vdl::CMD_WINDOW_FIRST, vdl::CMD_WINDOW_LAST);
}

std::vector<WindowListNode*> CompareCandidates(WindowList& list, const WindowRecord* self)
{
    // Both end ids are usable, hence the + 1: 2354 - 2335 + 1 = 20.
    constexpr size_t kCompareIds = vdl::CMD_WINDOW_COMMAND_LAST - vdl::CMD_COMPARE_FIRST + 1;
    std::vector<WindowListNode*> candidates;
    for (WindowListNode* node : list.newestFirst()) {
        if (candidates.size() == kCompareIds) break;
        const WindowRecord* r = node->record;
        if (!r || r == self) continue;
        switch (r->WindowKind) {
        case vdl::WK_FILE:
        case vdl::WK_FIND:
        case vdl::WK_ARCHIVE:
        case vdl::WK_DELETED:
        case vdl::WK_EAS: candidates.push_back(node); break;
        default: break;
        }
    }
    return candidates;
}

std::vector<std::pair<int, std::string>> BuildCompareMenuEntries(WindowList& list, const WindowRecord* self)
{
    // An id stands for the candidate at id - CMD_COMPARE_FIRST, which holds only while the window
    // list is unchanged.
    return NumberedWindowEntries(CompareCandidates(list, self), vdl::CMD_COMPARE_FIRST, vdl::CMD_WINDOW_COMMAND_LAST);
}

}  // namespace core
