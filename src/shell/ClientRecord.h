// A window's record as its client keeps it: the core record and the selection state, which
// points at the ui's item records.
#pragma once
#include "core/WindowRecord.h"

#include <vector>

namespace ui {
struct ItemRecord;
}

namespace shell {

struct ClientRecord : core::WindowRecord {
    std::vector<ui::ItemRecord*> SelectionChain;
    // A file window's directory in the tree, while the tree shows it.
    ui::ItemRecord* TreeRecord = nullptr;
};

// The client's record when `record` is one (the records of windows are; a bare core record is not).
inline ClientRecord* ClientRecordOf(core::WindowRecord* record) { return dynamic_cast<ClientRecord*>(record); }

}  // namespace shell
