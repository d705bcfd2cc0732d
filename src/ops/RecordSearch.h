// Finding a record again after work off the GUI thread: the container may have removed (and
// freed) it meanwhile.
#pragma once
#include <string>

namespace ui {
class Container;
struct ItemRecord;
}  // namespace ui

namespace ops {

// Whether `record` is still one of the container's records (at any level) and has `path`.
// `record` is only compared until it is found, so it may be a freed one.
bool HoldsRecord(const ui::Container* container, const ui::ItemRecord* record, const std::string& path);

}  // namespace ops
