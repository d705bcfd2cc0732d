/*
 * Walks the container's record tree depth first on an explicit stack, comparing addresses before
 * anything is read through the given pointer.
 */
#include "ops/RecordSearch.h"

#include "ui/Container.h"
#include "ui/ItemRecord.h"

#include <vector>

namespace ops {

bool HoldsRecord(const ui::Container* container, const ui::ItemRecord* record, const std::string& path)
{
    if (!container || !record) return false;
    std::vector<const ui::ItemRecord*> stack;
    for (const ui::ItemRecord* r : container->records()) stack.push_back(r);
    while (!stack.empty()) {
        const ui::ItemRecord* r = stack.back();
        stack.pop_back();
        // A newer record may occupy a freed one's address, so the path must match too.
        if (r == record) return r->fullPath() == path;
        for (const auto& child : r->children()) stack.push_back(child.get());
    }
    return false;
}

}  // namespace ops
