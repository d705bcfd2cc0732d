#include "core/WindowList.h"

#include "core/TextHelpers.h"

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
    auto last = std::prev(nodes_.end());
    for (auto it = nodes_.begin(); it != last; ++it) {
        if (it->record != record) continue;
        auto older = std::next(it);
        if (olderNeighbour) *olderNeighbour = older->record;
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
    ++ring_;
    if (ring_ == nodes_.end()) ringValid_ = false;
    return node;
}

void WindowList::clear()
{
    nodes_.clear();
    ringValid_ = false;
}

std::vector<std::pair<int, std::string>> BuildWindowMenuEntries(WindowList& list)
{
    std::vector<std::pair<int, std::string>> entries;
    auto nodes = list.newestFirst();
    for (int id = vdl::CMD_WINDOW_FIRST; id <= vdl::CMD_WINDOW_LAST; ++id) {
        size_t index = static_cast<size_t>(id - vdl::CMD_WINDOW_FIRST);
        if (index >= nodes.size()) break;
        std::string text = std::to_string(index + 1) + "." + nodes[index]->name;
        entries.emplace_back(id, AbbreviatePath(text, 32));
    }
    return entries;
}

}  // namespace core
