/*
 * Wraps a command's item records in the type-erased slot of the command target and unwraps them
 * again.
 */
#include "ui/CommandItems.h"

#include <QWidget>

namespace ui {

const std::vector<ItemRecord*>& ItemsOf(const core::CommandTarget& target)
{
    static const std::vector<ItemRecord*> none;
    // A pointer any_cast gives null on another type instead of throwing.
    const auto* items = std::any_cast<std::vector<ItemRecord*>>(&target.items);
    return items ? *items : none;
}

core::CommandTarget MakeTarget(int id, QWidget* client, core::WindowRecord* record, std::vector<ItemRecord*> items)
{
    return {.id = id, .client = client, .record = record, .items = std::move(items)};
}

QWidget* ClientWidget(const core::CommandTarget& target) { return qobject_cast<QWidget*>(target.client); }

}  // namespace ui
