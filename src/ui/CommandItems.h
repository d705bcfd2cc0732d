// The items a command carries: the ui's item records, which the command target of core holds
// without knowing their type.
#pragma once
#include "core/CommandRegistry.h"

#include <vector>

class QWidget;

namespace ui {

struct ItemRecord;

// Empty when the command carries no items.
const std::vector<ItemRecord*>& ItemsOf(const core::CommandTarget& target);
core::CommandTarget MakeTarget(int id, QWidget* client, core::WindowRecord* record, std::vector<ItemRecord*> items);
// The window that runs the command, as the owner of the dialogs it opens.
QWidget* ClientWidget(const core::CommandTarget& target);

}  // namespace ui
